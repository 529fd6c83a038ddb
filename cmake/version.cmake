# The version as the program names it, and the version resource's four
# numbers, for the version X.Y.Z in project() and SNAPSHOT, a snapshot's
# N+gCOMMIT (its commit's count of commits and first 12 hex digits), or "":
#   secstatus_version(X.Y.Z SNAPSHOT LABEL_VARIABLE NUMBERS_VARIABLE)
# or, for the tests, printed as "LABEL NUMBERS":
#   cmake -DVERSION=X.Y.Z -DSNAPSHOT=N+gCOMMIT -P version.cmake
# A tagged release is X.Y.Z, numbered X,Y,Z,0. A snapshot comes after the
# release X.Y.Z that project() names, so it is named, as version tools name
# one, for the next patch with a pre-release part, X.Y.(Z+1)-dev.N+gCOMMIT,
# which SemVer puts after X.Y.Z and before X.Y.(Z+1), as `sort -V` puts the
# zips' names; its numbers, X,Y,Z,N, sort the same way, N at most 65535 as a
# number there.
function(secstatus_version version snapshot label_variable numbers_variable)
    string(REPLACE "." ";" parts ${version})
    list(GET parts 0 major)
    list(GET parts 1 minor)
    list(GET parts 2 patch)
    if(snapshot STREQUAL "")
        set(${label_variable} ${version} PARENT_SCOPE)
        set(${numbers_variable} "${major},${minor},${patch},0" PARENT_SCOPE)
        return()
    endif()
    string(REPEAT "[0-9a-f]" 12 commit)
    if(NOT snapshot MATCHES "^([1-9][0-9]*)\\+g${commit}$")
        message(FATAL_ERROR "the snapshot ${snapshot} is not N+gCOMMIT: the count of its commit's history and its "
                            "first 12 hex digits")
    endif()
    set(count ${CMAKE_MATCH_1})
    if(patch EQUAL 65535)
        message(FATAL_ERROR "a snapshot after ${version} would be named for ${major}.${minor}.65536, which the version "
                            "resource cannot hold: set the next minor version in project()")
    endif()
    math(EXPR next "${patch} + 1")
    set(${label_variable} "${major}.${minor}.${next}-dev.${snapshot}" PARENT_SCOPE)
    if(count GREATER 65535)
        set(count 65535)
    endif()
    set(${numbers_variable} "${major},${minor},${patch},${count}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    secstatus_version("${VERSION}" "${SNAPSHOT}" label numbers)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${label} ${numbers}")
endif()
