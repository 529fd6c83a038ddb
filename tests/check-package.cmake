# Checks what an unsigned release holds, unpacked in a scratch folder:
#   cmake -DZIP=secstatus-X-win64.zip -DEXECUTABLE=secstatus.exe -DWORK=folder
#         -P check-package.cmake
# Exactly the executable as built, README.txt, LICENSE and BUILD.txt, which
# records the executable's checksum, and a true checksum beside the zip. The
# texts are for Windows users: CRLF line ends, and in README.txt nothing of
# how the tool is built, tested or measured.
file(REMOVE_RECURSE ${WORK})
cmake_path(GET ZIP FILENAME NAME)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" entries "${listing}")
list(SORT entries)
if(NOT entries STREQUAL "BUILD.txt;LICENSE;README.txt;secstatus.exe")
    message(FATAL_ERROR "${NAME} holds ${entries}")
endif()

file(READ ${ZIP}.sha256 recorded)
file(SHA256 ${ZIP} actual)
if(NOT recorded STREQUAL "${actual}  ${NAME}\n")
    message(FATAL_ERROR "${NAME}.sha256 reads '${recorded}', not the checksum ${actual}")
endif()

file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${WORK}/unpacked COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${WORK}/unpacked/secstatus.exe packed)
file(SHA256 ${EXECUTABLE} built)
if(NOT packed STREQUAL built)
    message(FATAL_ERROR "the packed secstatus.exe is not the one built")
endif()
file(READ ${WORK}/unpacked/BUILD.txt record)
if(NOT record MATCHES "SHA-256 of secstatus.exe[^\n]*:\n    ${built}\n")
    message(FATAL_ERROR "BUILD.txt does not record the checksum ${built} of secstatus.exe")
endif()

file(READ ${WORK}/unpacked/README.txt readme)
if(NOT readme MATCHES "Sec\\. Software Status:")
    message(FATAL_ERROR "README.txt lacks the sample report")
endif()
# file(READ) drops CRs, so the line ends are read as bytes.
foreach(text README.txt LICENSE BUILD.txt)
    file(READ ${WORK}/unpacked/${text} bytes HEX)
    string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
    string(REPLACE "0d 0a " "" bytes "${bytes}")
    if(bytes MATCHES "(^| )0a ")
        message(FATAL_ERROR "${text} has a line end without CR")
    endif()
endforeach()
string(TOLOWER "${readme}" lower)
foreach(word wine tmpdir bench linux debian cmake)
    string(FIND "${lower}" ${word} at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "README.txt speaks of ${word}, which is for maintainers")
    endif()
endforeach()
message(STATUS "${NAME}: ${entries}; checksum ${actual}")
