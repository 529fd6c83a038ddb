# Makes the release package in a scratch folder and checks what it holds:
#   cmake -DCPACK=cpack -DCONFIG=CPackConfig.cmake -DNAME=secstatus-X-win64
#         -DEXECUTABLE=secstatus.exe -DWORK=folder -P check-package.cmake
# Exactly the executable as built, README and LICENSE, and a true checksum.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${WORK} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(zip ${WORK}/${NAME}.zip)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" entries "${listing}")
list(SORT entries)
if(NOT entries STREQUAL "LICENSE;README.md;secstatus.exe")
    message(FATAL_ERROR "${NAME}.zip holds ${entries}")
endif()

file(READ ${zip}.sha256 recorded)
file(SHA256 ${zip} actual)
if(NOT recorded STREQUAL "${actual}  ${NAME}.zip\n")
    message(FATAL_ERROR "${NAME}.zip.sha256 reads '${recorded}', not the checksum ${actual}")
endif()

file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK}/unpacked COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${WORK}/unpacked/secstatus.exe packed)
file(SHA256 ${EXECUTABLE} built)
if(NOT packed STREQUAL built)
    message(FATAL_ERROR "the packed secstatus.exe is not the one built")
endif()
message(STATUS "${NAME}.zip: ${entries}; checksum ${actual}")
