# JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping (a small std::vector) in every
# process call: a heap allocation on the audio thread (JUCE 7.0.6 reads it by reference). The
# installed JUCE stays as it is: the wrapper's translation unit alone finds a copy of that one
# header, with the mapping read by reference, ahead of the installed modules. Another JUCE version,
# or a header that no longer has that line, builds as it is.

set(wek_vst3_common "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
set(wek_copied_line "            const auto mapping = map[busIndex];")
set(wek_fixed_line "            const auto& mapping = map[busIndex];")

if(JUCE_VERSION VERSION_EQUAL 7.0.5 AND EXISTS "${wek_vst3_common}")
    file(READ "${wek_vst3_common}" wek_vst3_common_text)
    string(FIND "${wek_vst3_common_text}" "${wek_copied_line}" wek_copy_at)
    if(wek_copy_at GREATER -1)
        string(REPLACE "${wek_copied_line}" "${wek_fixed_line}" wek_vst3_common_text "${wek_vst3_common_text}")
        set(wek_overlay "${CMAKE_CURRENT_BINARY_DIR}/juce-overlay")
        set(wek_overlay_header "${wek_overlay}/juce_audio_processors/format_types/juce_VST3Common.h")
        set(wek_previous "")
        if(EXISTS "${wek_overlay_header}")
            file(READ "${wek_overlay_header}" wek_previous)
        endif()
        if(NOT wek_previous STREQUAL wek_vst3_common_text)
            file(WRITE "${wek_overlay_header}" "${wek_vst3_common_text}")
        endif()
        target_include_directories(WEK_VST3 BEFORE PRIVATE "${wek_overlay}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${wek_vst3_common}")
    else()
        message(WARNING "JUCE's VST3 wrapper no longer copies the bus mapping as expected: no overlay")
    endif()
endif()
