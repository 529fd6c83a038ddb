#!/bin/sh
# The release as a maintainer makes it, in a repository of the source made
# in the test's folder:
#   release.sh SOURCE_DIR WORK_DIR NAME
# Two releases of its commit, made one after the other, in folders of
# different names, under different umasks and time zones, are the same zip.
# WORK_DIR keeps the release, which the package test checks.
set -eu
source=$1
work=$2
name=$3
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
fail() {
    echo "$*" >&2
    exit 1
}
# Runs a step with its output kept aside, shown when it fails.
step() {
    what=$1
    shift
    if ! "$@" >"$work/step.log" 2>&1; then
        tail -n 20 "$work/step.log" >&2
        fail "cannot $what"
    fi
}

# A repository of the source as it stands, history and build folders left
# out, with one commit of fixed author and time.
repository="$work/repository"
mkdir "$repository"
step "copy the source" sh -c 'tar -C "$1" --exclude=./.git --exclude-tag-all=CMakeCache.txt -cf - . |
                               tar -C "$2" -xf -' sh "$source" "$repository"
export GIT_AUTHOR_NAME=secstatus GIT_AUTHOR_EMAIL=secstatus@example.org GIT_AUTHOR_DATE=@1766000000
export GIT_COMMITTER_NAME=secstatus GIT_COMMITTER_EMAIL=secstatus@example.org GIT_COMMITTER_DATE=@1766000000
step "make a repository of the source" sh -c 'cd "$1" && git -c init.defaultBranch=main init -q &&
                                              git add -A && git commit -q -m "The source under test"' sh "$repository"
zip="$repository/build/windows/$name.zip"

# Reproducible: the same zip from another folder, later, with another umask
# and time zone.
step "make the release" "$repository/scripts/release"
mkdir "$work/unsigned"
cp "$zip" "$zip.sha256" "$work/unsigned/"
unzip -qq "$zip" secstatus.exe -d "$work/unsigned"
again="$work/it's a 副本"
step "clone the repository" git clone -q "$repository" "$again"
step "make the release again" sh -c 'umask 077 && TZ=CST-8 "$1/scripts/release"' sh "$again"
cmp "$zip" "$again/build/windows/$name.zip" || fail "the release made in $again differs"
echo "$name.zip: the same $(wc -c <"$zip") bytes in both folders"

