#!/bin/sh
# Builds secstatus.exe again from a copy of the source, in a build folder the
# test names, and checks that it gives the very bytes of this build:
#   reproducible.sh SOURCE_DIR BUILD_DIR BUILT_EXE COPY_DIR [CMAKE_OPTION...]
# The copy's source goes to COPY_DIR/source and its build to COPY_DIR/build,
# configured with the CMAKE_OPTIONs: this build's generator, toolchain and
# build type.
set -eu
source=$1
build=$2
built=$3
copy=$4
shift 4
# A stopped run may have left the copy; it goes on every exit.
rm -rf "$copy"
trap 'rm -rf "$copy"' EXIT
trap 'exit 1' HUP INT PIPE TERM

. "$(dirname "$0")/steps.sh"
log="$copy/step.log"
mkdir -p "$copy/source"
step "copy the source to $copy" copy_source "$source" "$copy/source"
step "configure the copy in $copy" cmake -S "$copy/source" -B "$copy/build" "$@" -DBUILD_TESTING=OFF
# As many jobs as CMAKE_BUILD_PARALLEL_LEVEL says, or one a processor: a bare
# --parallel would give make an unbounded -j, whatever the variable says.
step "build the copy in $copy" cmake --build "$copy/build" --target secstatus \
    --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

again="$copy/build/${built#"$build"/}"
if [ ! -f "$again" ]; then
    echo "the copy's build made no $again" >&2
    exit 1
fi
if ! cmp "$built" "$again"; then
    echo "the build in $copy differs from $built" >&2
    exit 1
fi
echo "secstatus.exe: the same $(wc -c <"$built") bytes in $copy"
