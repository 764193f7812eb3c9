#pragma once

// The host-document layer with the ARA SDK: JUCE's own ARA plug-in classes.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>
