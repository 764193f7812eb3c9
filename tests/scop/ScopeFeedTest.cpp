/*
 * Checks that, with the module parameter at 3, one processBlock writes the gained input into the
 * scope store with non-finite samples zeroed, and that releaseResources resets the write position
 * and advances the generation; with the module at 2 the store records only the sample rate.
 */
#include "ScopTestSupport.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Converts the plain value to the parameter's 0..1 range; an unknown id fails the test, but
// ASSERT_NE only returns from this helper.
void setPlain (PluginProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

TEST (ScopeFeed, TheScopePageWritesTheGainedSanitisedInputInChunks)
{
    auto processor = std::make_unique<PluginProcessor>();
    setPlain (*processor, "module", 3.0f);
    setPlain (*processor, "scop/cross-count", 0.0f);
    setPlain (*processor, "unit/compensation", 6.0f);
    processor->prepareToPlay (48000.0, 256);
    // Read after prepareToPlay, so processing must leave it unchanged and releaseResources must
    // raise it by exactly one.
    const auto generation = processor->scopeStore.getScopeGeneration();

    // 1000 samples against a 256-sample work buffer: four chunks.
    const auto left = wek::test::scop::noise (1000, 121), right = wek::test::scop::noise (1000, 122);
    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.copyFrom (0, 0, left.data(), 1000);
    buffer.copyFrom (1, 0, right.data(), 1000);
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 11, std::numeric_limits<float>::infinity());
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    EXPECT_EQ (processor->scopeStore.getWritePosition(), 1000u);
    EXPECT_EQ (processor->scopeStore.getScopeGeneration(), generation);
    EXPECT_EQ (processor->scopeStore.getAppliedCrossoverCount(), 0u);

    wek::MultibandScop::SampleBatch batch;
    std::uint64_t position = 0;
    processor->scopeStore.copySince (batch, position);
    // 6 dB of compensation: 10^(6 × 0.05) = 10^0.3 ≈ 1.995. The value is computed in float so
    // ASSERT_EQ can demand bit-equal samples.
    const auto gain = std::pow (10.0f, 6.0f * 0.05f);
    for (std::size_t i = 0; i < 1000; ++i)
    {
        // Sample 10 of the left channel is NaN and sample 11 of the right is infinity; both must
        // read as 0.
        const auto l = i == 10 ? 0.0f : gain * left[i];
        const auto r = i == 11 ? 0.0f : gain * right[i];
        ASSERT_EQ (batch.vectors[12][i], l) << i;
        ASSERT_EQ (batch.vectors[13][i], r) << i;
        ASSERT_EQ (batch.vectors[0][i], l) << i;
    }

    processor->releaseResources();
    EXPECT_EQ (processor->scopeStore.getWritePosition(), 0u);
    EXPECT_EQ (processor->scopeStore.getScopeGeneration(), generation + 1);
}

TEST (ScopeFeed, OtherPagesLeaveTheStoreStill)
{
    auto processor = std::make_unique<PluginProcessor>();
    setPlain (*processor, "module", 2.0f);
    processor->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (processor->scopeStore.getWritePosition(), 0u);
    // The store keeps the prepared rate even though no samples were written.
    EXPECT_EQ (processor->scopeStore.getSampleRate(), 44100.0);
}
