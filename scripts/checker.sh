# Sourced by the scripts that run the release checker: scripts/release,
# scripts/sign and scripts/verify-release.

# build_checker PROJECT_ROOT: builds PROJECT_ROOT/build/checker/release-check
# with the checker preset, quietly and with none of the caller's
# environment, and sets `checker` to it. Two scripts of one checkout may
# build it at once (a release and a verification): the second waits for the
# first, on a lock on the folder. On failure the build's last lines go to
# standard error and it returns 1.
build_checker() {
    mkdir -p "$1/build/checker"
    (
        cd "$1" && exec 8<build/checker && flock 8 || exit 1
        # A current checker is only read, so a user who cannot write its
        # folder may share it.
        ! checker_is_current 2>/dev/null || exit 0
        {
            : >build/checker/building
            # Afresh where the presets changed since: CMake drops a cache of
            # another compiler than the preset's, and the preset's
            # variables with it.
            { [ build/checker/CMakeCache.txt -nt CMakePresets.json ] ||
                env -i PATH=/usr/bin:/bin cmake --preset checker --fresh; } &&
                env -i PATH=/usr/bin:/bin cmake --build --preset checker --target release-check &&
                mv build/checker/building build/checker/built
        } >build/checker/build.log 2>&1 || {
            tail -n 20 build/checker/build.log >&2
            exit 1
        }
    ) || return 1
    checker="$(cd "$1" && pwd -P)/build/checker/release-check"
}
# Whether build/checker/release-check is current: no file of the sources
# that its build folder was made from is newer than the start of the last
# build here that ended well (build/checker/built). Not newer than the
# program: a file saved while a build ran, after its object was compiled,
# is older than the program linked after it, and a file that the program
# does not depend on (CMakeLists.txt's version, a unit test) never makes
# it newer. Make's own answer takes six CMake processes, and a release
# asks up to three times.
checker_is_current() {
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' build/checker/CMakeCache.txt 2>/dev/null) &&
        [ -n "$source" ] && [ -x build/checker/release-check ] && [ -f build/checker/built ] &&
        newer=$(find "$source/CMakeLists.txt" "$source/CMakePresets.json" "$source/checker" \
            -newer build/checker/built -print -quit) && [ -z "$newer" ]
}
