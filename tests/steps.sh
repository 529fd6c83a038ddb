# Sourced by the tests' shell scripts that build a copy of the source.

# fail MESSAGE...: the message on standard error, and the test ends.
fail() {
    echo "$*" >&2
    exit 1
}

# new_folder FOLDER: FOLDER emptied, or made, and its absolute name printed.
# A fresh run has none to remove.
new_folder() {
    [ ! -e "$1" ] || rm -rf "$1"
    mkdir -p "$1"
    (cd "$1" && pwd)
}

# step WHAT COMMAND...: runs a step with its output kept in the file that
# `log` names, shown when it fails.
step() {
    what=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 20 "$log" >&2
        echo "cannot $what" >&2
        exit 1
    fi
}

# copy_source SOURCE_DIR DEST_DIR: everything but the history and any build
# folder (one with a CMakeCache.txt), wherever it is.
copy_source() {
    tar -C "$1" --exclude=./.git --exclude-tag-all=CMakeCache.txt -cf - . | tar -C "$2" -xf -
}

# share_checker REPOSITORY CLONE...: each clone's build/checker a link to
# the release checker that REPOSITORY, the clones' origin, has built. Each
# script builds the checker where it runs, 10 s of processor time a clone
# that no two clones of one commit need; a build takes a lock on the folder,
# so the links' builds, each up to date, take turns.
share_checker() {
    built="$(cd "$1" && pwd -P)/build/checker"
    shift
    link_in_build checker "$built" "$@"
}
# share_cache CACHE CLONE...: each clone's build/compiler-cache a link to
# the folder CACHE, so that their releases share one compiler cache
# (scripts/release), 4 s of processor time a build.
share_cache() {
    mkdir -p "$1"
    shared_cache=$(cd "$1" && pwd -P)
    shift
    link_in_build compiler-cache "$shared_cache" "$@"
}
# link_in_build NAME TARGET CLONE...: each clone's build/NAME a link to
# TARGET. A link is no folder to git, whose ignored files a release checks
# by the tree's .gitignore files alone: build/.gitignore hides it, as a
# build folder's own hides it.
link_in_build() {
    link_name=$1 link_target=$2
    shift 2
    for clone in "$@"; do
        mkdir -p "$clone/build"
        echo '*' >"$clone/build/.gitignore"
        ln -s "$link_target" "$clone/build/$link_name"
    done
}
