# Embedded resources (BinaryData): the UI font and its licence text, the about text and the
# licence notices.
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

# The about text: the maker's name, web address and e-mail address are settings of the build (the
# last two in the top-level CMakeLists.txt, which gives them to the plug-in's factory too).
set(WEK_MAKER_NAME "DORVANE" CACHE STRING "The maker's name as the about page credits it")
set(WEK_FEEDBACK_LANGUAGES "ENGLISH" CACHE STRING "The languages feedback is answered in, as the about page names them")
string(TOUPPER "${WEK_MAKER_EMAIL}" WEK_MAKER_EMAIL_SHOWN)
set(WEK_ABOUT_FILE "${WEK_RESOURCE_DIR}/about.md")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/resources/about.md.in" "${WEK_ABOUT_FILE}" @ONLY NEWLINE_STYLE UNIX)

# The licence notices, assembled when the plug-in is built from what its link line really holds:
# the framework the build compiles, every library file the plug-in target links, directly or through
# the targets it links (each traced to its distribution package's copyright file, or for a library
# built outside the distribution to the notice its install prefix carries), the framework's own
# copies of libraries and the ARA SDK where the build compiles them, the font's licence from its
# package, the notices kept in resources/notices, and the GPL's text. A linked library without a
# notice fails the build.
find_program(WEK_PYTHON3 python3 REQUIRED)
set(WEK_LINKED_LIBRARIES_FILE "${WEK_RESOURCE_DIR}/linked-libraries.txt")

# Writes the library files reachable from the plug-in's link, one a line. Runs when the whole
# project is configured, so that link lines added later (other cmake/ parts, the plug-in's own
# link to wek_core) are seen too.
function(wek_write_linked_libraries)
    set(queue WEK_VST3 WEK wek_core)
    set(seen)
    set(files)
    while(queue)
        list(POP_FRONT queue item)
        if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
            set(item "${CMAKE_MATCH_1}")
        endif()
        if(item MATCHES "\\$<" OR item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${item}")
        if(TARGET "${item}")
            get_target_property(aliased "${item}" ALIASED_TARGET)
            if(aliased)
                list(APPEND queue "${aliased}")
                continue()
            endif()
            get_target_property(type "${item}" TYPE)
            set(properties INTERFACE_LINK_LIBRARIES)
            if(NOT type STREQUAL "INTERFACE_LIBRARY")
                list(APPEND properties LINK_LIBRARIES)
            endif()
            foreach(property IN LISTS properties)
                get_target_property(linked "${item}" ${property})
                if(linked)
                    list(APPEND queue ${linked})
                endif()
            endforeach()
            get_target_property(imported "${item}" IMPORTED)
            if(imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(location "${item}" LOCATION)
                if(location)
                    list(APPEND files "${location}")
                endif()
            endif()
        elseif(IS_ABSOLUTE "${item}" AND EXISTS "${item}")
            list(APPEND files "${item}")
        elseif(item MATCHES "^[A-Za-z0-9_+.-]+$" AND NOT item MATCHES "^-")
            # A library by bare name (Debian's framework links zlib as "z"). The C library's own
            # parts and the system's OpenGL driver are part of the platform, not of the plug-in.
            set(bare "${item}")
            if(NOT bare MATCHES "^(c|m|dl|rt|pthread|GL|stdc\\+\\+|gcc_s)$")
                find_library(wek_library_${bare} NAMES ${bare} NO_CACHE)
                if(wek_library_${bare})
                    list(APPEND files "${wek_library_${bare}}")
                endif()
            endif()
        endif()
    endwhile()
    # MinGW links its thread library (winpthreads, behind std::thread and std::mutex) statically
    # into the module with -static, without naming it on any target's link line.
    if(MINGW)
        find_library(wek_library_winpthread NAMES libwinpthread.a winpthread NO_CACHE)
        if(NOT wek_library_winpthread)
            message(FATAL_ERROR "MinGW's winpthread library was not found: its notice cannot be assembled")
        endif()
        list(APPEND files "${wek_library_winpthread}")
    endif()
    list(REMOVE_DUPLICATES files)
    list(JOIN files "\n" text)
    file(CONFIGURE OUTPUT "${WEK_LINKED_LIBRARIES_FILE}" CONTENT "${text}\n" @ONLY)
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL wek_write_linked_libraries)

if(WEK_JUCE_SOURCE_DIR)
    set(wek_framework_modules "${WEK_JUCE_SOURCE_DIR}/modules")
else()
    set(wek_framework_modules "${JUCE_MODULES_DIR}")
endif()
set(WEK_LICENCES_FILE "${WEK_RESOURCE_DIR}/licenses.md")
set(WEK_LICENCE_SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/resources/assemble_licenses.py")
set(WEK_SHADER_NOTICE "${CMAKE_CURRENT_SOURCE_DIR}/resources/notices/background-shader.txt")
# The GPL version 3 covers the plug-in as a whole, so its text ends every build's notices. Debian's
# base-files installs it; the Windows cross-build runs on Debian too and takes the same copy.
set(WEK_GPL_TEXT "/usr/share/common-licenses/GPL-3" CACHE FILEPATH "The text of the GNU GPL version 3 for the licence notices")
if(NOT EXISTS "${WEK_GPL_TEXT}")
    message(FATAL_ERROR "No text of the GNU GPL version 3 at ${WEK_GPL_TEXT} (Debian's base-files installs it; "
        "or set WEK_GPL_TEXT): the licence notices need it")
endif()
# What the build compiles in beside the link line: a JUCE source tree compiles its own FLAC, Ogg
# Vorbis, zlib, libpng and libjpeg (Debian's JUCE links the system's, which the link line shows),
# and an ARA build compiles the ARA SDK's library.
set(wek_licence_extras)
if(WEK_JUCE_SOURCE_DIR)
    list(APPEND wek_licence_extras --framework-copies)
endif()
if(WEK_ARA_SDK_DIR)
    list(APPEND wek_licence_extras --ara-sdk "${WEK_ARA_SDK_DIR}")
endif()
add_custom_command(OUTPUT "${WEK_LICENCES_FILE}"
    COMMAND "${WEK_PYTHON3}" "${WEK_LICENCE_SCRIPT}" "${WEK_LICENCES_FILE}" ${wek_licence_extras}
        --framework "${wek_framework_modules}" --libraries "${WEK_LINKED_LIBRARIES_FILE}"
        --font-licence "${WEK_UI_FONT_LICENCE_FILE}"
        --notice "Background animation shader (MIT License)=${WEK_SHADER_NOTICE}" --gpl "${WEK_GPL_TEXT}"
    DEPENDS "${WEK_LICENCE_SCRIPT}" "${WEK_LINKED_LIBRARIES_FILE}" "${WEK_UI_FONT_LICENCE_FILE}" "${WEK_SHADER_NOTICE}"
        "${WEK_GPL_TEXT}"
    COMMENT "Assembling the licence notices"
    VERBATIM)

# BinaryData: the four resources in this order, with lookups by name.
set(WEK_BINARY_DATA_DIR "${CMAKE_CURRENT_BINARY_DIR}/wek_binary_data")
set(WEK_EMBED_SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/resources/embed_resources.py")
add_custom_command(OUTPUT "${WEK_BINARY_DATA_DIR}/BinaryData.h" "${WEK_BINARY_DATA_DIR}/BinaryData.cpp"
    COMMAND "${WEK_PYTHON3}" "${WEK_EMBED_SCRIPT}" "${WEK_BINARY_DATA_DIR}"
        "IosevkaCharonMonoBold_ttf=${WEK_UI_FONT_FILE}"
        "IosevkaCharonMonoOFL_txt=${WEK_UI_FONT_LICENCE_FILE}"
        "about_md=${WEK_ABOUT_FILE}"
        "licenses_md=${WEK_LICENCES_FILE}"
    DEPENDS "${WEK_EMBED_SCRIPT}" "${WEK_UI_FONT_FILE}" "${WEK_UI_FONT_LICENCE_FILE}" "${WEK_ABOUT_FILE}" "${WEK_LICENCES_FILE}"
    COMMENT "Embedding the resources"
    VERBATIM)
add_library(wek_binary_data STATIC "${WEK_BINARY_DATA_DIR}/BinaryData.cpp")
target_include_directories(wek_binary_data PUBLIC "${WEK_BINARY_DATA_DIR}")

target_link_libraries(wek_core PUBLIC wek_binary_data)
