# The host-document layer (platform/ara). Its factory and archive IDs are the plug-in's in either
# build. With WEK_ARA_SDK_DIR the plug-in is an ARA effect on JUCE's own ARA classes and the
# in-memory stand-in (and its test host) leave the build; without it they stand in for them.

set_target_properties(WEK PROPERTIES
    JUCE_ARA_FACTORY_ID "\"com.dorvane.wek.factory.1\""
    JUCE_ARA_DOCUMENT_ARCHIVE_ID "\"com.dorvane.wek.archive.1\""
    JUCE_ARA_ANALYSIS_TYPES 0
    JUCE_ARA_TRANSFORMATION_FLAGS 0)

if(WEK_ARA_SDK_DIR)
    juce_set_ara_sdk_path("${WEK_ARA_SDK_DIR}")
    set_target_properties(WEK PROPERTIES JUCE_IS_ARA_EFFECT TRUE)
    # On the plug-in target, whose definitions wek_core and everything linking it take over, so
    # that the plug-in entry and the tests see the same side of the layer as the library.
    target_compile_definitions(WEK PUBLIC WEK_HAS_ARA_SDK=1)

    get_target_property(wek_core_sources wek_core SOURCES)
    list(FILTER wek_core_sources EXCLUDE REGEX "/platform/ara/(standin/|AraTestHost)")
    set_target_properties(wek_core PROPERTIES SOURCES "${wek_core_sources}")
else()
    target_compile_definitions(WEK PUBLIC WEK_HAS_ARA_SDK=0)
endif()
