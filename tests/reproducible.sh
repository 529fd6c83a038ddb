#!/bin/sh
# Builds secstatus.exe from two copies of the source in folders of different
# names, one with a space, an apostrophe and letters outside ASCII, and
# checks that both give the very bytes of this build:
#   reproducible.sh SOURCE_DIR BUILT_EXE WORK_DIR
set -eu
source=$1
built=$2
work=$3
# A stopped run may have left its copies; they go on every exit.
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT PIPE TERM

for copy in one "it's a 副本"; do
    mkdir -p "$work/$copy"
    tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/$copy" -xf -
    (cd "$work/$copy" && cmake --preset windows -DBUILD_TESTING=OFF >/dev/null &&
        cmake --build build/windows --target secstatus >/dev/null)
    if ! cmp "$built" "$work/$copy/build/windows/secstatus.exe"; then
        echo "a build in $copy differs from $built" >&2
        exit 1
    fi
done
echo "secstatus.exe: the same $(wc -c <"$built") bytes from three folders"
