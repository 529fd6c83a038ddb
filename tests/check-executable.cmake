cmake_minimum_required(VERSION 3.25)
# Checks what the shipped executable is made of, with the cross binutils:
#   cmake -DEXECUTABLE=secstatus.exe -DOBJDUMP=x86_64-w64-mingw32-objdump
#         [-DOTHERS=program;...] -P check-executable.cmake
# A 64-bit PE that imports only system DLLs and the Universal C Runtime, with
# its manifest. The OTHERS, the programs that test and measure it, must run on
# the same C runtime.

# The DLLs a program imports, in lower case and sorted.
function(imported_dlls program out)
    execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    if(NOT headers MATCHES "file format pei-x86-64")
        message(FATAL_ERROR "${program} is not a 64-bit Windows program")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${headers}")
    string(REPLACE "DLL Name: " "" dlls "${dlls}")
    string(TOLOWER "${dlls}" dlls)
    list(SORT dlls)
    set(${out} "${dlls}" PARENT_SCOPE)
endfunction()

# Splits the imports into the Universal C Runtime's api-ms-win-crt-* sets and
# the rest, and fails when a program has no C runtime set.
function(split_runtime program dlls rest_out)
    set(runtime ${dlls})
    list(FILTER runtime INCLUDE REGEX "^api-ms-win-crt-[a-z]+-l1-1-0\\.dll$")
    list(FILTER dlls EXCLUDE REGEX "^api-ms-win-crt-[a-z]+-l1-1-0\\.dll$")
    if(NOT "api-ms-win-crt-runtime-l1-1-0.dll" IN_LIST runtime)
        message(FATAL_ERROR "${program} does not link the Universal C Runtime; it imports ${dlls}")
    endif()
    set(${rest_out} "${dlls}" PARENT_SCOPE)
endfunction()

imported_dlls(${EXECUTABLE} imports)
split_runtime(${EXECUTABLE} "${imports}" system)
if(NOT system STREQUAL "kernel32.dll;ole32.dll;oleaut32.dll")
    message(FATAL_ERROR "${EXECUTABLE} imports ${imports}; expected only kernel32.dll, ole32.dll, oleaut32.dll "
                        "and the api-ms-win-crt-* sets")
endif()

foreach(program ${OTHERS})
    imported_dlls(${program} others)
    split_runtime(${program} "${others}" rest)
    list(FILTER rest INCLUDE REGEX "^(msvc|libgcc|libstdc|libwinpthread)")
    if(rest)
        message(FATAL_ERROR "${program} imports ${rest} besides the Universal C Runtime")
    endif()
    message(STATUS "${program}: on the Universal C Runtime")
endforeach()

file(STRINGS ${EXECUTABLE} manifest REGEX "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>")
if(NOT manifest)
    message(FATAL_ERROR "${EXECUTABLE} does not carry the asInvoker manifest")
endif()
# Windows 8.1, and 10 and 11, so that Windows applies no compatibility shims.
# Windows 8 is left out: the Universal C Runtime has no update for it.
file(STRINGS ${EXECUTABLE} supported REGEX "<supportedOS Id=")
string(REGEX MATCHALL "{[0-9a-f-]+}" supported "${supported}")
list(SORT supported)
if(NOT supported STREQUAL "{1f676c76-80e1-4239-95bb-83d0f6d0da78};{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")
    message(FATAL_ERROR "${EXECUTABLE} declares support for ${supported}, not for exactly Windows 8.1, 10 and 11")
endif()
message(STATUS "${EXECUTABLE}: imports ${imports}; manifest asInvoker, Windows 8.1 to 11")
