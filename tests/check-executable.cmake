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
message(STATUS "${EXECUTABLE}: imports ${imports}; manifest asInvoker")
