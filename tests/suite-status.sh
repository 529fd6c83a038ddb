#!/bin/sh
# scripts/test's own status, on a project that stands in for this one: its
# checker and windows presets each configure, build and test nothing but a
# test that passes, or fails where the case says:
#   suite-status.sh SOURCE_DIR WORK_DIR
# Each case: where the stand-in fails, and scripts/test's status, 0 or not;
# a failure of the checker's part must also show that part's output.
set -eu
source=$1
work=$2
. "$(dirname "$0")/steps.sh"
work=$(new_folder "$work")
log="$work/step.log"
project="$work/it's a 副本"

mkdir -p "$project/scripts"
cp "$source/scripts/test" "$project/scripts/"
printf '#!/bin/sh\n' >"$project/scripts/packages"
chmod +x "$project/scripts/packages"
cat >"$project/CMakePresets.json" <<'EOF'
{
  "version": 6,
  "configurePresets": [
    { "name": "windows", "generator": "Ninja", "binaryDir": "${sourceDir}/build/windows" },
    { "name": "checker", "generator": "Ninja", "binaryDir": "${sourceDir}/build/checker",
      "cacheVariables": { "CHECKER": "ON" } }
  ],
  "buildPresets": [
    { "name": "windows", "configurePreset": "windows" },
    { "name": "checker", "configurePreset": "checker" }
  ],
  "testPresets": [
    { "name": "windows", "configurePreset": "windows", "output": { "outputOnFailure": true } },
    { "name": "checker", "configurePreset": "checker", "output": { "outputOnFailure": true } }
  ]
}
EOF
# The file `fails` names the part that fails: PRESET-configure,
# PRESET-build or PRESET-test.
cat >"$project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(stand-in LANGUAGES NONE)
if(CHECKER)
    set(preset checker)
else()
    set(preset windows)
endif()
file(READ ${CMAKE_SOURCE_DIR}/fails fails)
string(STRIP "${fails}" fails)
if(fails STREQUAL "${preset}-configure")
    message(FATAL_ERROR "the ${preset} stand-in's configuration fails")
endif()
set(build true)
if(fails STREQUAL "${preset}-build")
    set(build false)
endif()
add_custom_target(stand-in ALL COMMAND ${build})
enable_testing()
set(test true)
if(fails STREQUAL "${preset}-test")
    set(test false)
endif()
add_test(NAME ${preset}_stand_in COMMAND ${test})
EOF

suite() { # FAILS STATUS: STATUS 0 or "failed"
    rm -rf "$project/build"
    echo "$1" >"$project/fails"
    status=0
    "$project/scripts/test" >"$log" 2>&1 || status=$?
    if [ "$2" = 0 ]; then
        [ "$status" -eq 0 ] || fail "scripts/test with nothing failing ended with status $status: $(cat "$log")"
    else
        [ "$status" -ne 0 ] || fail "scripts/test ended with status 0 when $1 failed: $(cat "$log")"
    fi
    case $1 in checker-*)
        grep -q -e 'checker stand-in' -e checker_stand_in -e '^FAILED: .*/build/checker/' "$log" ||
            fail "scripts/test did not show the checker's output when $1 failed: $(cat "$log")"
        ;;
    esac
    echo "scripts/test, $1: status $status"
}
suite nothing 0
suite checker-configure failed
suite checker-build failed
suite checker-test failed
suite windows-configure failed
suite windows-build failed
suite windows-test failed

# How many jobs: CMake's own variables, when set, reach each build and each
# ctest, and with a build limit the checker's part ends before the Windows
# part starts; unset, the preset's builds and two tests more than there are
# processors, the parts side by side (so their lines are compared sorted).
# The cmake and ctest first in PATH write down their arguments.
shims="$work/shims"
mkdir "$shims"
for program in cmake ctest; do
    printf '#!/bin/sh\necho "%s $*" >>"$SHIMS_LOG"\nexec %s "$@"\n' "$program" "$(command -v "$program")" \
        >"$shims/$program"
    chmod +x "$shims/$program"
done
jobs() { # ORDER BUILD_LEVEL TEST_LEVEL: ORDER "in turn" or "sorted", a level "" for unset
    rm -rf "$project/build" "$work/commands"
    echo nothing >"$project/fails"
    env -u CMAKE_BUILD_PARALLEL_LEVEL -u CTEST_PARALLEL_LEVEL PATH="$shims:$PATH" SHIMS_LOG="$work/commands" \
        ${2:+CMAKE_BUILD_PARALLEL_LEVEL=$2} ${3:+CTEST_PARALLEL_LEVEL=$3} "$project/scripts/test" >"$log" 2>&1 ||
        fail "scripts/test with CMAKE_BUILD_PARALLEL_LEVEL '$2' and CTEST_PARALLEL_LEVEL '$3' failed: $(cat "$log")"
    tests=${3:-$(($(nproc) + 2))}
    for part in "checker --fresh" windows; do
        printf 'cmake --preset %s\ncmake --build --preset %s%s\nctest --preset %s -j %s\n' "$part" "${part% *}" \
            "${2:+ --parallel $2}" "${part% *}" "$tests"
    done >"$work/expected"
    if [ "$1" = sorted ]; then
        sort "$work/expected" -o "$work/expected"
        sort "$work/commands" -o "$work/commands"
    fi
    cmp -s "$work/expected" "$work/commands" ||
        fail "scripts/test with CMAKE_BUILD_PARALLEL_LEVEL '$2' and CTEST_PARALLEL_LEVEL '$3' ran, $1:
$(cat "$work/commands")
not:
$(cat "$work/expected")"
    echo "scripts/test, CMAKE_BUILD_PARALLEL_LEVEL '$2', CTEST_PARALLEL_LEVEL '$3': its commands $1"
}
jobs sorted "" ""
jobs sorted "" 3
jobs "in turn" 2 ""
jobs "in turn" 4 5
