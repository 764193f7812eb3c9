# Fails when a program folder includes a header from a folder above it. Run as a test:
#   cmake -DWEK_SOURCE_DIR=<source root> -P tests/IncludeFloors.cmake
# Each rule names a folder and the folders its sources and headers must not include; an exception
# names one file and the one header it may still include from such a folder.

cmake_minimum_required(VERSION 3.22)

set(rules
    "engines:processor,ui,editor,views,settings,offline,remote"
    "ui:editor,views,settings,offline,remote"
    "offline:editor,views,settings,remote"
    "processor:editor,views,settings")
# The processor creates the editor; that is its only reach into the editor.
set(exceptions "processor/PluginProcessor.cpp:editor/PluginEditor.h")

if(NOT WEK_SOURCE_DIR)
    message(FATAL_ERROR "WEK_SOURCE_DIR is not set")
endif()

set(violations)
foreach(rule IN LISTS rules)
    string(REPLACE ":" ";" parts "${rule}")
    list(GET parts 0 folder)
    list(GET parts 1 forbidden)
    string(REPLACE "," "|" forbidden "${forbidden}")
    file(GLOB_RECURSE files RELATIVE "${WEK_SOURCE_DIR}" "${WEK_SOURCE_DIR}/${folder}/*.cpp" "${WEK_SOURCE_DIR}/${folder}/*.h")
    if(NOT files)
        message(FATAL_ERROR "no sources found under ${WEK_SOURCE_DIR}/${folder}")
    endif()
    foreach(file IN LISTS files)
        file(STRINGS "${WEK_SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS includes)
            if(line MATCHES "include[ \t]*[\"<](\\.\\./)*((${forbidden})/[^\">]*)[\">]")
                set(header "${CMAKE_MATCH_2}")
                if(NOT "${file}:${header}" IN_LIST exceptions)
                    list(APPEND violations "${file} includes ${header}")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "includes that reach up to a higher folder:\n  ${text}")
endif()
