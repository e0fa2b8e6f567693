# Runs PROGRAM under wine64 in a wine prefix of its own that lives only for this run, headless and
# quiet, and fails when the program does. Creating the prefix is most of the time taken.
foreach(required WINE64 WINESERVER PROGRAM)
    if(NOT ${required})
        message(FATAL_ERROR "rununderwine.cmake: ${required} is not set")
    endif()
endforeach()

execute_process(COMMAND mktemp -d -t updater-wineprefix.XXXXXX
    OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "rununderwine.cmake: cannot create a temporary wine prefix")
endif()
set(prefix ${work}/prefix)
# Wine keeps its server's folder (wine-XXXXXX) in TMPDIR: here, so it goes with the prefix.
file(MAKE_DIRECTORY ${work}/temp)
set(ENV{TMPDIR} ${work}/temp)

set(ENV{WINEPREFIX} ${prefix})
set(ENV{WINEARCH} win64)
set(ENV{WINEDEBUG} -all)
# No .NET or HTML engine installs, and no debugger attaching to the child that crashes on purpose.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml,winedbg.exe=")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

string(TIMESTAMP started "%s")
execute_process(COMMAND ${WINE64} wineboot --init OUTPUT_QUIET ERROR_QUIET)
string(TIMESTAMP booted "%s")
execute_process(COMMAND ${WINE64} ${PROGRAM} RESULT_VARIABLE result)
string(TIMESTAMP ended "%s")
# The wine server outlives the program by a few seconds; stop it before its prefix goes.
execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
file(REMOVE_RECURSE ${work})

math(EXPR bootSeconds "${booted} - ${started}")
math(EXPR runSeconds "${ended} - ${booted}")
message(STATUS "wine prefix created in ${bootSeconds} s, test program ran in ${runSeconds} s")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "tst_platformwin.exe under wine ended with ${result}")
endif()
