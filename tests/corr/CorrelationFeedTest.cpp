/*
 * Drives the full plugin with anti-phase noise in 480-sample blocks at 48 kHz. It checks that the
 * correlation engine uses the FFT size and averaging time of whichever mode is selected. For each
 * mode, the mode's own parameters are set, 100 blocks are processed under the realtime check, and
 * the published size and one bin are compared.
 */
#include "processor/PluginProcessor.h"
#include "spectrum/SpecTestSignals.h"
#include "spectrum/RealtimeCheck.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr int blockSize = 480;

void setParameter (PluginProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    // Values are given in plain units and converted to the normalised 0..1 value that
    // setValueNotifyingHost takes.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

TEST (CorrelationFeed, ReadsTheSettingsOfTheSelectedModeAndStaysRealtimeSafe)
{
    auto processor = std::make_unique<PluginProcessor>();
    setParameter (*processor, "module", 1.0f);
    processor->prepareToPlay (48000.0, blockSize);

    // Anti-phase noise: PHASE and SIGNED read -1, FREQ reads 1.
    const auto signal = wek::test::makeStereo (100 * blockSize, wek::test::whiteNoise (71), wek::test::silence());
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    struct Case { int mode, sizeIndex; float expected; };
    for (const auto c : { Case { 0, 0, -1.0f }, Case { 1, 3, 1.0f }, Case { 2, 1, -1.0f }, Case { 0, 5, -1.0f } })
    {
        SCOPED_TRACE (c.mode);
        setParameter (*processor, "corr/mode", (float) c.mode);
        // "corr/phase/..." resolves to the copy of the selected mode.
        auto* size = processor->getActiveParameter ("corr/phase/fft-size");
        ASSERT_NE (size, nullptr);
        size->setValueNotifyingHost (size->convertTo0to1 ((float) c.sizeIndex));
        setParameter (*processor, processor->resolveParameterId ("corr/phase/avg-time"), 20.0f);

        const auto run = [&]
        {
            for (int b = 0; b < 100; ++b)
            {
                block.copyFrom (0, 0, signal, 0, b * blockSize, blockSize);
                // A ramp from -1 to -1 is a constant gain of -1, so the left samples are copied
                // negated into channel 1.
                block.copyFromWithRamp (1, 0, signal.getReadPointer (0, b * blockSize), blockSize, -1.0f, -1.0f);
                processor->processBlock (block, midi);
            }
        };
        wek::test::runRealtimeChecked (run);
        // supportedFftSizes maps the size index to the FFT length n.
        const auto n = wek::fft::StereoFftStream::supportedFftSizes[(size_t) c.sizeIndex];
        EXPECT_EQ (processor->corrProcessor.publishedFftSize.load(), n);
        // Bin n/8 sits at 48000 / n × n / 8 = 6000 Hz for every size, so the same frequency is
        // checked across sizes.
        EXPECT_NEAR (processor->corrProcessor.publishedAverage (c.mode)[n / 8].load(), c.expected, 1.0e-3);
    }
}
} // namespace
