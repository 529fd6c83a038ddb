#!/bin/sh
# The verifier as it stands against an earlier release, made before the
# toolchain list, the record's lines and the zip's folder changed:
#   verify-earlier-release.sh SOURCE_DIR WORK_DIR RELEASE_WORK_DIR
# In a repository of the source, the first commit writes the record as the
# first releases did ("SHA-256 of secstatus.exe:"), without zip in its
# toolchain, and puts its zip in build/windows, as 29941f9 did; the second
# commit is the source as it stands. Its verify-release must say that the
# first release is what the first commit builds, every line "matches".
set -eu
source=$1
work=$2
release_work=$3
. "$(dirname "$0")/steps.sh"
work=$(new_folder "$work")
log="$work/step.log"

repository="$work/repository"
mkdir "$repository"
step "copy the source" copy_source "$source" "$repository"
earlier() {
    sed -i 's/"SHA-256 of secstatus.exe before signing:"/"SHA-256 of secstatus.exe:"/' "$repository/scripts/record.sh"
    sed -i 's/ mingw-w64-x86-64-dev zip"$/ mingw-w64-x86-64-dev"/' "$repository/scripts/record.sh"
    sed -i 's,^release="$PWD/build/release"$,release="$PWD/build/windows",' "$repository/scripts/release"
    sed -i 's,^publish="$release/publish"$,publish=$release,' "$repository/scripts/release"
    grep -q 'echo "SHA-256 of secstatus.exe:"' "$repository/scripts/record.sh" &&
        grep -q ' mingw-w64-x86-64-dev"$' "$repository/scripts/record.sh" &&
        grep -q '^release="$PWD/build/windows"$' "$repository/scripts/release" &&
        grep -q '^publish=$release$' "$repository/scripts/release"
}
step "make the earlier scripts" earlier
export GIT_AUTHOR_NAME=secstatus GIT_AUTHOR_EMAIL=secstatus@example.org GIT_AUTHOR_DATE=@1765000000
export GIT_COMMITTER_NAME=secstatus GIT_COMMITTER_EMAIL=secstatus@example.org GIT_COMMITTER_DATE=@1765000000
step "commit the earlier release's source" sh -c 'cd "$1" && git -c init.defaultBranch=main init -q &&
    git add -A && git commit -q -m "The earlier release"' sh "$repository"
first=$(git -C "$repository" rev-parse HEAD)
# The release checker the source's own build, when it has one (scripts/test
# makes it first): the repository holds the same files.
[ ! -f "$source/build/checker/CMakeCache.txt" ] || share_checker "$source" "$repository"
# The release test's compiler cache, which its first release filled from
# nothing: the earlier commit compiles the very sources of the source as it
# stands, and the subject here is the verdict.
share_cache "$release_work/compiler-cache" "$repository"
step "make the earlier release" "$repository/scripts/release"
set -- "$repository"/build/windows/secstatus-*-win64.zip
[ $# -eq 1 ] && [ -f "$1" ] || fail "the earlier release left no one zip in build/windows: $*"
name=$(basename "$1" .zip)
cp "$1" "$work/"
unzip -p "$work/$name.zip" BUILD.txt | grep -q '^SHA-256 of secstatus.exe:' || fail "the earlier record is not of its form"

export GIT_COMMITTER_DATE=@1766000000
step "copy the source as it stands" copy_source "$source" "$repository"
step "commit the source as it stands" sh -c 'cd "$1" && git add -A && git commit -q -m "As it stands"' sh "$repository"
step "verify the earlier release" "$repository/scripts/verify-release" "$work/$name.zip"
for line in "secstatus.exe (unsigned): matches" "README.txt: matches" "LICENSE: matches" "BUILD.txt: matches" \
    "the whole zip: matches" "$work/$name.zip is what commit $first (on branch main) builds here"; do
    grep -qxF -- "$line" "$log" || fail "the verdict on the earlier release lacks '$line': $(cat "$log")"
done
[ "$(grep -c 'differs' "$log")" -eq 0 ] || fail "the verdict on the earlier release found differences: $(cat "$log")"
echo "verify-release: the earlier release is what its commit builds"
