#!/bin/sh
# Builds secstatus.exe from a copy of the source in another folder and checks
# that it gives the very bytes of this build:
#   reproducible.sh SOURCE_DIR BUILD_DIR BUILT_EXE COPY_DIR
# The copy is built in the same place within it as BUILD_DIR is within SOURCE_DIR.
set -eu
source=$1
build=${2#"$source"/}
built=$3
copy=$4
# A stopped run may have left the copy; it goes on every exit.
rm -rf "$copy"
trap 'rm -rf "$copy"' EXIT
trap 'exit 1' HUP INT PIPE TERM

mkdir -p "$copy"
tar -C "$source" --exclude="./$build" --exclude=./.git -cf - . | tar -C "$copy" -xf -
cd "$copy"
cmake --preset windows -DBUILD_TESTING=OFF >/dev/null
cmake --build --preset windows --target secstatus >/dev/null
if ! cmp "$built" "$build/${built#"$2"/}"; then
    echo "the build in $copy differs from $built" >&2
    exit 1
fi
echo "secstatus.exe: the same $(wc -c <"$built") bytes in $copy"
