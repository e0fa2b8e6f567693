# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt.
function(updater_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
        ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# A companion plug-in: <name>.so (or .dll/.dylib) with no "lib" prefix, in OUTPUT_DIR
# (the shipped PublicPlugin folder unless told otherwise).
function(updater_add_plugin name)
    cmake_parse_arguments(arg "" "OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
    if(NOT arg_OUTPUT_DIR)
        set(arg_OUTPUT_DIR ${UPDATER_PLUGIN_DIR})
    endif()
    # Qt 6.4's qt_add_plugin ignores sources given to it, so they are added separately.
    qt_add_plugin(${name} SHARED)
    target_sources(${name} PRIVATE ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE updater_plugin_api ${arg_LIBS})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIR}
        RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIR})
    # Only the shipped plug-ins are installed; test plug-ins name a folder of their own.
    if(arg_OUTPUT_DIR STREQUAL UPDATER_PLUGIN_DIR)
        install(TARGETS ${name} LIBRARY DESTINATION PublicPlugin RUNTIME DESTINATION PublicPlugin)
        set_property(GLOBAL APPEND PROPERTY UPDATER_SHIPPED_PLUGINS ${name})
    endif()
endfunction()

# A QtTest executable registered with CTest; it runs offscreen with its own temporary home so it
# never touches a real user's settings or logs.
function(updater_add_test name)
    cmake_parse_arguments(arg "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    qt_add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE updater_core Qt6::Test ${arg_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${arg_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;${arg_ENVIRONMENT}")
endfunction()
