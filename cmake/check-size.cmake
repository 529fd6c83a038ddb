# Reports the size of the executable that ships and fails the build over budget:
#   cmake -DEXECUTABLE=secstatus.exe -DBUDGET=49152 -P check-size.cmake
file(SIZE ${EXECUTABLE} size)
get_filename_component(name ${EXECUTABLE} NAME)
if(size GREATER BUDGET)
    message(FATAL_ERROR "${name} is ${size} bytes, over its budget of ${BUDGET}")
endif()
message(STATUS "${name}: ${size} bytes of a ${BUDGET}-byte budget")
