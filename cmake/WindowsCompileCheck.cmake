# What the Windows compile check (scripts/checks/windows-syntax.sh) needs to compile our sources
# as the 64-bit Windows build would, written into <build>/windows-check/ by any build that is not
# itself a Windows one:
#   compiler        the command that compiles: this build's compiler launcher (ccache), if any,
#                   then the C++ compiler the MinGW-w64 toolchain file names, one a line;
#   <target>.sources the target's own sources a Windows build compiles (wek_core with the Windows
#                   side of the platform layer, which this build leaves out; WEK, the plug-in entry);
#   <target>.args   the language standard, compile definitions and include folders of the target,
#                   one argument a line: this build's own, less the framework's LINUX=1 and the
#                   build machine's system header folders (whose headers are Linux's), plus
#                   include/, which holds the one system header our sources take from a library
#                   the Windows build builds itself (FFTW's fftw3.h, the same file on both).
# Generated headers (BinaryData.h) come from this build's folders.

if(WIN32)
    return()
endif()

set(WEK_WINDOWS_CHECK_DIR "${CMAKE_BINARY_DIR}/windows-check")
set(WEK_WINDOWS_TOOLCHAIN "${CMAKE_CURRENT_SOURCE_DIR}/cmake/toolchains/mingw-w64-x86_64.cmake")

file(STRINGS "${WEK_WINDOWS_TOOLCHAIN}" wek_windows_compiler REGEX "^set\\(CMAKE_CXX_COMPILER ")
string(REGEX REPLACE "^set\\(CMAKE_CXX_COMPILER +([^ )]+)\\)$" "\\1" wek_windows_compiler "${wek_windows_compiler}")
if(NOT wek_windows_compiler)
    message(FATAL_ERROR "${WEK_WINDOWS_TOOLCHAIN} names no C++ compiler")
endif()
set(wek_windows_command ${CMAKE_CXX_COMPILER_LAUNCHER} ${wek_windows_compiler})
list(JOIN wek_windows_command "\n" wek_windows_command)
file(CONFIGURE OUTPUT "${WEK_WINDOWS_CHECK_DIR}/compiler" CONTENT "${wek_windows_command}\n" @ONLY)

find_path(WEK_FFTW_HEADER_DIR fftw3.h HINTS ${WEK_FFTW_INCLUDE_DIRS} REQUIRED)
file(MAKE_DIRECTORY "${WEK_WINDOWS_CHECK_DIR}/include")
file(CREATE_LINK "${WEK_FFTW_HEADER_DIR}/fftw3.h" "${WEK_WINDOWS_CHECK_DIR}/include/fftw3.h" COPY_ON_ERROR SYMBOLIC)

# Runs once the whole project is configured, so that every cmake/ part's change to the targets'
# sources (the ARA build's) and the plug-in's own entry are seen.
function(wek_write_windows_check)
    set(standard "${CMAKE_CXX${CMAKE_CXX_STANDARD}_EXTENSION_COMPILE_OPTION}")
    if(NOT CMAKE_CXX_EXTENSIONS AND DEFINED CMAKE_CXX_EXTENSIONS)
        set(standard "${CMAKE_CXX${CMAKE_CXX_STANDARD}_STANDARD_COMPILE_OPTION}")
    endif()
    set(system_headers "^/usr/(local/)?include(/|$)")
    foreach(target wek_core WEK)
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(own)
        foreach(source IN LISTS sources)
            if(source MATCHES "\\$<" OR NOT source MATCHES "\\.cpp$")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE)
            cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${source}" NORMALIZE in_source_tree)
            cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${source}" NORMALIZE in_build_tree)
            if(in_source_tree AND NOT in_build_tree)
                list(APPEND own "${source}")
            endif()
        endforeach()
        if(target STREQUAL "wek_core")
            list(APPEND own ${WEK_WINDOWS_SOURCES})
        endif()
        list(REMOVE_DUPLICATES own)
        list(SORT own)
        list(JOIN own "\n" text)
        file(CONFIGURE OUTPUT "${WEK_WINDOWS_CHECK_DIR}/${target}.sources" CONTENT "${text}\n" @ONLY)

        set(definitions "$<FILTER:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,EXCLUDE,^LINUX=1$>")
        set(includes "$<FILTER:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,EXCLUDE,${system_headers}>")
        file(GENERATE OUTPUT "${WEK_WINDOWS_CHECK_DIR}/${target}.args"
            CONTENT "${standard}\n-D$<JOIN:${definitions},\n-D>\n-I$<JOIN:$<REMOVE_DUPLICATES:${includes}>,\n-I>\n-I${WEK_WINDOWS_CHECK_DIR}/include\n")
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL wek_write_windows_check)
