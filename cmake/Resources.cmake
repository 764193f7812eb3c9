# Embedded resources (BinaryData): the UI font and its licence text.
#
# The font is not kept in the repository. It comes from the npm registry, pinned by version and
# digest: the package ships the face as per-script WOFF2 subsets, which resources/merge_ui_font.py
# merges into the one TrueType file the interface embeds. The fetch runs when the build tree is
# configured (juce_add_binary_data needs the files to exist then) and only when the merged font is
# not already in the build tree. WEK_UI_FONT_TARBALL may name an already downloaded package file.

set(WEK_UI_FONT_PACKAGE "@fontsource/iosevka-charon-mono")
set(WEK_UI_FONT_VERSION "5.3.0")
set(WEK_UI_FONT_SHA512
    "7687820d17bdfc81e71c8d2c37b20b04f457e69e4d8836b3922ac114fc338c6b008a704c912876768d6580650eea04035bc353b36c750171a7e619b6e339c6f0")
set(WEK_UI_FONT_TARBALL "" CACHE FILEPATH "Local copy of the UI font package tarball (npm pack output)")

set(WEK_RESOURCE_DIR "${CMAKE_BINARY_DIR}/resources")
set(WEK_UI_FONT_FILE "${WEK_RESOURCE_DIR}/IosevkaCharonMono-Bold.ttf")
set(WEK_UI_FONT_LICENCE_FILE "${WEK_RESOURCE_DIR}/IosevkaCharonMono-OFL.txt")
set(WEK_UI_FONT_MERGE_SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/resources/merge_ui_font.py")
set(WEK_UI_FONT_STAMP "${WEK_RESOURCE_DIR}/ui-font.stamp")
file(SHA256 "${WEK_UI_FONT_MERGE_SCRIPT}" wek_font_script_hash)
set(WEK_UI_FONT_STAMP_TEXT "${WEK_UI_FONT_PACKAGE}@${WEK_UI_FONT_VERSION} ${WEK_UI_FONT_SHA512} ${wek_font_script_hash}")

# Debian's fontTools belongs to the system interpreter, which need not be the first python3 on
# the PATH: take the first candidate that can import what the merge needs.
function(wek_find_font_python out)
    find_program(path_python3 python3)
    foreach(candidate /usr/bin/python3 ${path_python3})
        if(EXISTS "${candidate}")
            execute_process(COMMAND "${candidate}" -c "import fontTools.merge, fontTools.ttLib.woff2, brotli"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
            if(result EQUAL 0)
                set(${out} "${candidate}" PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
    message(FATAL_ERROR "No python3 with fontTools and brotli found (install python3-fonttools python3-brotli)")
endfunction()

set(wek_font_stamp_current "")
if(EXISTS "${WEK_UI_FONT_STAMP}")
    file(READ "${WEK_UI_FONT_STAMP}" wek_font_stamp_current)
endif()

if(NOT EXISTS "${WEK_UI_FONT_FILE}" OR NOT EXISTS "${WEK_UI_FONT_LICENCE_FILE}"
   OR NOT wek_font_stamp_current STREQUAL WEK_UI_FONT_STAMP_TEXT)
    file(MAKE_DIRECTORY "${WEK_RESOURCE_DIR}")
    wek_find_font_python(WEK_FONT_PYTHON)

    if(WEK_UI_FONT_TARBALL)
        set(wek_font_tarball "${WEK_UI_FONT_TARBALL}")
    else()
        find_program(WEK_NPM npm)
        if(NOT WEK_NPM)
            message(FATAL_ERROR "npm is needed to fetch the UI font package")
        endif()
        set(wek_font_fetch_dir "${WEK_RESOURCE_DIR}/npm")
        file(REMOVE_RECURSE "${wek_font_fetch_dir}")
        file(MAKE_DIRECTORY "${wek_font_fetch_dir}")
        message(STATUS "Fetching ${WEK_UI_FONT_PACKAGE}@${WEK_UI_FONT_VERSION}")
        execute_process(COMMAND "${WEK_NPM}" pack "${WEK_UI_FONT_PACKAGE}@${WEK_UI_FONT_VERSION}" --silent
            WORKING_DIRECTORY "${wek_font_fetch_dir}"
            RESULT_VARIABLE result OUTPUT_VARIABLE packed ERROR_VARIABLE errors)
        string(STRIP "${packed}" packed)
        if(NOT result EQUAL 0 OR NOT EXISTS "${wek_font_fetch_dir}/${packed}")
            message(FATAL_ERROR "npm pack ${WEK_UI_FONT_PACKAGE}@${WEK_UI_FONT_VERSION} failed: ${errors}")
        endif()
        set(wek_font_tarball "${wek_font_fetch_dir}/${packed}")
    endif()

    execute_process(COMMAND "${WEK_FONT_PYTHON}" "${WEK_UI_FONT_MERGE_SCRIPT}" "${wek_font_tarball}"
            "${WEK_UI_FONT_SHA512}" "${WEK_UI_FONT_FILE}" "${WEK_UI_FONT_LICENCE_FILE}"
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        file(REMOVE "${WEK_UI_FONT_FILE}" "${WEK_UI_FONT_LICENCE_FILE}")
        message(FATAL_ERROR "Merging the UI font failed: ${errors}")
    endif()
    file(WRITE "${WEK_UI_FONT_STAMP}" "${WEK_UI_FONT_STAMP_TEXT}")
endif()

# A new merge script or a new pin configures again and so refetches.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${WEK_UI_FONT_MERGE_SCRIPT}")

juce_add_binary_data(wek_binary_data
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES "${WEK_UI_FONT_FILE}" "${WEK_UI_FONT_LICENCE_FILE}")

# juceaide's rule watches only its list of inputs; a re-merged font must be encoded again too.
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_wek_binary_data/JuceLibraryCode/BinaryData1.cpp"
    APPEND DEPENDS "${WEK_UI_FONT_FILE}" "${WEK_UI_FONT_LICENCE_FILE}")

target_link_libraries(wek_core PUBLIC wek_binary_data)
