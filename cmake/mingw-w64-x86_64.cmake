# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix thread model).
# The tests run the results under Wine through scripts/wine-prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Every program links the Universal C Runtime, not msvcrt.dll, which Debian's
# GCC links with no option to choose: so a copy of its specs, -lmsvcrt made
# -lucrt, once per build tree and shared with CMake's compiler checks. With
# __MSVCRT_VERSION__ 0x0E00 the headers declare ucrt's functions.
if(NOT DEFINED UCRT_SPECS)
    set(UCRT_SPECS ${CMAKE_BINARY_DIR}/ucrt.specs)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES UCRT_SPECS)
if(NOT EXISTS ${UCRT_SPECS})
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpspecs OUTPUT_VARIABLE compiler_specs COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "-lmsvcrt" "-lucrt" ucrt_specs "${compiler_specs}")
    file(WRITE ${UCRT_SPECS} "${ucrt_specs}")
endif()
# The flags reach the compiler through the build tool and a shell, so the
# path is double-quoted; what quotes do not protect stops here, not in the
# compiler.
string(REGEX MATCH "[\"$`]" unquotable "${UCRT_SPECS}")
if(unquotable)
    message(FATAL_ERROR "The build folder ${CMAKE_BINARY_DIR} holds the character ${unquotable}, which the compiler's "
                        "command line cannot carry. Clone or build secstatus in a folder without it.")
endif()
set(CMAKE_C_FLAGS_INIT "\"-specs=${UCRT_SPECS}\" -D__MSVCRT_VERSION__=0x0E00")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
# Debian's libwinpthread, which GoogleTest and the stand-in bring in, calls
# msvcrt's _setjmp, which ucrt names __intrinsic_setjmp. Only they link with
# the alias: it adds an import to any program.
set(UCRT_WINPTHREAD_LINK_OPTIONS -Wl,--defsym,_setjmp=__intrinsic_setjmp)
