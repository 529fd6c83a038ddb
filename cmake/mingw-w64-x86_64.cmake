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

# Every program links the Universal C Runtime (ucrtbase through the
# api-ms-win-crt-* sets), the C runtime Windows supports for applications;
# msvcrt.dll is a system component. Debian's GCC links msvcrt.dll by default
# and has no option to choose, so a copy of its own specs with -lmsvcrt
# replaced by -lucrt is made here and passed when compiling and linking.
# __MSVCRT_VERSION__ 0x0E00 makes the headers declare the Universal C
# Runtime's functions rather than msvcrt's. Debian's static libwinpthread
# still calls msvcrt's _setjmp; the programs that pull it in get an alias in
# tests/CMakeLists.txt, since an alias here would add an import to every
# program, the tool included.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpspecs OUTPUT_VARIABLE compiler_specs COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "-lmsvcrt" "-lucrt" ucrt_specs "${compiler_specs}")
file(WRITE ${CMAKE_BINARY_DIR}/ucrt.specs "${ucrt_specs}")
# The flags are one string that reaches the compiler through make and a shell,
# so the path is double-quoted: spaces, apostrophes and any UTF-8 pass. The
# few characters that would still be read inside those quotes stop the
# configuration here, rather than as a cryptic failure of the compiler.
string(REGEX MATCH "[\"$`]" unquotable "${CMAKE_BINARY_DIR}")
if(unquotable)
    message(FATAL_ERROR "The build folder ${CMAKE_BINARY_DIR} holds the character ${unquotable}, which the compiler's "
                        "command line cannot carry. Clone or build secstatus in a folder without it.")
endif()
set(CMAKE_C_FLAGS_INIT "\"-specs=${CMAKE_BINARY_DIR}/ucrt.specs\" -D__MSVCRT_VERSION__=0x0E00")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
