# Checks what the shipped executable is made of, with the cross binutils:
#   cmake -DEXECUTABLE=secstatus.exe -DOBJDUMP=x86_64-w64-mingw32-objdump -P check-executable.cmake
# A 64-bit PE that imports only DLLs every Windows has, with its manifest.
execute_process(COMMAND ${OBJDUMP} -p ${EXECUTABLE} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)

if(NOT headers MATCHES "file format pei-x86-64")
    message(FATAL_ERROR "${EXECUTABLE} is not a 64-bit Windows executable")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
string(REPLACE "DLL Name: " "" imports "${imports}")
string(TOLOWER "${imports}" imports)
list(SORT imports)
set(expected kernel32.dll msvcrt.dll ole32.dll oleaut32.dll)
if(NOT imports STREQUAL expected)
    message(FATAL_ERROR "${EXECUTABLE} imports ${imports}; expected only ${expected}")
endif()

file(STRINGS ${EXECUTABLE} manifest REGEX "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>")
if(NOT manifest)
    message(FATAL_ERROR "${EXECUTABLE} does not carry the asInvoker manifest")
endif()
# Windows 8, 8.1, and 10 and 11, so that Windows applies no compatibility shims.
foreach(os 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a)
    file(STRINGS ${EXECUTABLE} supported REGEX "<supportedOS Id=\"{${os}}\"/>")
    if(NOT supported)
        message(FATAL_ERROR "${EXECUTABLE} does not declare support for {${os}}")
    endif()
endforeach()
message(STATUS "${EXECUTABLE}: imports ${imports}; manifest asInvoker, Windows 8 to 11")
