# Sourced by scripts/demo and scripts/bench from the project root: installs
# what is missing, builds everything and sets `build` to the build folder,
# which the preset chooses and CMake names in the last line it prints, and
# `standin` to the stand-in Security Center built there.
scripts/packages build windows wine
build=$(cmake --preset windows | sed -n 's/^-- Build files have been written to: //p')
[ -n "$build" ] || {
    echo "cmake did not say where it configured the build" >&2
    exit 1
}
# As many build jobs as CMAKE_BUILD_PARALLEL_LEVEL says, when it is set.
cmake --build --preset windows ${CMAKE_BUILD_PARALLEL_LEVEL:+--parallel "$CMAKE_BUILD_PARALLEL_LEVEL"} >/dev/null
standin="$build/tests/wscapi.dll"
