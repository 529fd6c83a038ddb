#!/bin/sh
# scripts/checker.sh's build_checker, on a project of one program that
# stands in for the checker (the checker preset, checker/main.cpp, which
# prints its word), in a folder whose name holds a space, an apostrophe and
# letters outside ASCII:
#   checker-build.sh SOURCE_DIR WORK_DIR
# - a source saved while a build ran, after its object was compiled and
#   before the program was linked (as an editor saves it): the next call
#   builds it, as make would, rather than keep the program linked after it;
# - a change to CMakeLists.txt that the program does not depend on (a new
#   version): the call after the one that built it builds nothing;
# - a build folder of another compiler than the preset's, an earlier
#   one's: the next call builds with the preset's, its variables kept.
set -eu
source=$1
work=$2
. "$(dirname "$0")/steps.sh"
work=$(new_folder "$work")
log="$work/step.log"
project="$work/it's a 副本"

mkdir -p "$project/scripts" "$project/checker"
cp "$source/scripts/checker.sh" "$project/scripts/"
cat >"$project/CMakePresets.json" <<'EOF'
{
  "version": 6,
  "configurePresets": [
    { "name": "checker", "generator": "Unix Makefiles", "binaryDir": "${sourceDir}/build/checker",
      "cacheVariables": { "CMAKE_CXX_COMPILER": "c++", "STAND_IN": "ON" } }
  ],
  "buildPresets": [{ "name": "checker", "configurePreset": "checker" }]
}
EOF
# The save while a build runs: between the compile and the link, when the
# file `save` asks for it.
cat >"$project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(stand-in VERSION 1.0.0 LANGUAGES CXX)
if(NOT STAND_IN)
    message(FATAL_ERROR "configured without the preset's variables")
endif()
add_executable(release-check checker/main.cpp)
set_target_properties(release-check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_custom_command(TARGET release-check PRE_LINK COMMAND sh ${CMAKE_SOURCE_DIR}/save-while-building.sh VERBATIM)
EOF
printf '%s\n' 'cd "$(dirname "$0")" && [ ! -e save ] || { sed -i "s/$(cat save)/" checker/main.cpp && rm save; }' \
    >"$project/save-while-building.sh"
word() { # WORD: the program's source, printing WORD
    printf '#include <cstdio>\nint main() { std::puts("%s"); }\n' "$1" >"$project/checker/main.cpp"
}
# build_checker as the scripts call it, and the word its program prints.
built_word() {
    (cd "$project" && . scripts/checker.sh && build_checker "$project" && "$checker")
}

word one
step "build the stand-in" built_word
[ "$(cat "$log")" = one ] || fail "the stand-in's first build prints $(cat "$log")"

word two
echo 'two/three' >"$project/save"
step "build the stand-in, saved while it builds" built_word
[ ! -e "$project/save" ] || fail "the stand-in's build did not save its source while it ran"
grep -q three "$project/checker/main.cpp" || fail "the save while the build ran changed nothing"
step "build the stand-in again" built_word
[ "$(cat "$log")" = three ] ||
    fail "build_checker kept a program older than its source, saved while the build ran: it prints $(cat "$log")"

sed -i 's/VERSION 1.0.0/VERSION 1.0.1/' "$project/CMakeLists.txt"
step "build the stand-in of a new version" built_word
# A build ends by renaming its new marker to `built`, a file of a new inode.
marker=$(stat -c %i "$project/build/checker/built")
step "build the stand-in of a new version again" built_word
[ "$(stat -c %i "$project/build/checker/built")" = "$marker" ] ||
    fail "build_checker built again, with nothing changed since its last build: $(cat "$project/build/checker/build.log")"

# CMake drops the cache of another compiler, the preset's variables with it.
sed -i 's/"c++"/"clang++"/' "$project/CMakePresets.json"
step "build the stand-in with another compiler" built_word
grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*/clang++$' "$project/build/checker/CMakeCache.txt" ||
    fail "build_checker kept the earlier compiler: $(grep '^CMAKE_CXX_COMPILER:' "$project/build/checker/CMakeCache.txt")"
echo "build_checker: builds what changed since its last build, and nothing else, with the preset's compiler"
