# Fails when the program loads a library beyond the C and C++ runtimes, libsodium and libmd: the
# launcher runs the installer, so what it loads is kept to what every system has, and no Qt.
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf -d ${PROGRAM} failed")
endif()
set(allowed "libc|libm|libstdc\\+\\+|libgcc_s|libsodium|libmd")
# The sanitizers' run-time libraries, in a build made with them (scripts/sanitize.sh) only.
if(SANITIZED)
    string(APPEND allowed "|libasan|libubsan")
endif()
string(REGEX MATCHALL "NEEDED\\)[^\n]*" entries "${dynamic}")
foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".*\\[(.*)\\].*" "\\1" library "${entry}")
    message(STATUS "needs ${library}")
    if(NOT library MATCHES "^(${allowed})\\.so\\.[0-9]+$")
        message(FATAL_ERROR "${PROGRAM} loads ${library}")
    endif()
endforeach()
