#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace wek::test::host
{
/** The built bundle, loaded the way a host loads it; null (with a test failure saying why) when it
    does not hold exactly one plug-in or the instance cannot be made. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBundle (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, WEK_BUNDLE_PATH);
    EXPECT_EQ (types.size(), 1) << WEK_BUNDLE_PATH;
    if (types.size() != 1)
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}
} // namespace wek::test::host
