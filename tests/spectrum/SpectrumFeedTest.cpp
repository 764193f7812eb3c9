/*
 * Drives the whole PluginProcessor through processBlock, with parameters set through its parameter
 * tree, and checks what reaches specProcessor. The checks cover FFT size, hop, view, map
 * oversampling and the averaging time. `play` feeds a half-scale sine centred on bin 64 of 4096 in
 * 256-sample blocks. A final test repeats the parameter changes under the realtime check.
 */
#include "processor/PluginProcessor.h"
#include "spectrum/SpecTestSignals.h"
#include "spectrum/RealtimeCheck.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Converts the plain value to the parameter's 0–1 range before notifying the host. ASSERT_NE only
// returns from this helper, so a missing id still fails the test.
void setParameter (PluginProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Runs `seconds` of a bin-centred 1 kHz-ish sine (bin 64 of 4096 at 48 kHz) through processBlock. */
void play (PluginProcessor& processor, double seconds)
{
    const auto sine = wek::test::binSine (64, 4096, 0.5);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // Static, so each call continues the sine's phase where the previous call stopped, even across
    // processors.
    static int position = 0;
    // The block count is truncated. For example, 0.2 s gives 9600 / 256 = 37 blocks.
    for (int b = 0; b < (int) (seconds * sampleRate / blockSize); ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            block.setSample (0, i, sine (position + i)), block.setSample (1, i, sine (position + i));
        position += blockSize;
        processor.processBlock (block, midi);
    }
}

std::unique_ptr<PluginProcessor> makeProcessor()
{
    auto processor = std::make_unique<PluginProcessor>();
    setParameter (*processor, "module", 0.0f);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

TEST (SpectrumFeed, ReadsTheViewAndTheSettingsOfTheSelectedView)
{
    auto processor = makeProcessor();
    setParameter (*processor, "spec/freq/fft-size", 0.0f);
    play (*processor, 0.2);
    EXPECT_EQ (processor->specProcessor.publishedLiveFftSize.load(), 512);
    // An FFT size of 512 with overlap 0.75 gives a hop of 512 × 0.25 = 128.
    EXPECT_EQ (processor->specProcessor.liveStream.getHop(), 128); // default overlap 0.75
    EXPECT_FALSE (processor->specProcessor.mapView.load());

    // In the map view "spec/freq/fft-size" reads the map's own copy.
    setParameter (*processor, "spec/map/fft-size", 3.0f);
    setParameter (*processor, "spec/map/time-overlap", 2.0f);
    setParameter (*processor, "spec/view", 1.0f);
    play (*processor, 0.3);
    EXPECT_TRUE (processor->specProcessor.mapView.load());
    EXPECT_EQ (processor->specProcessor.publishedMapFftSize.load(), 4096);
    EXPECT_EQ (processor->specProcessor.getMapTimeOversampling(), 4);
    EXPECT_EQ (processor->specProcessor.mapStream.getHop(), 4096 / 8 / 4);
    // A half-scale sine at bin 64 of 4096: -6.02 - 6.02 dB in the map rows.
    EXPECT_NEAR (processor->specProcessor.mapRows (wek::spec::left)[64].load(), -12.04, 0.01);
}

TEST (SpectrumFeed, AveragingTimeComesFromTheParameter)
{
    // A 20 ms average settles within 0.5 s to match the maximum within 0.01 dB. A 10 s average has
    // not settled by then.
    for (const auto [milliseconds, converged] : { std::pair { 20.0f, true }, std::pair { 10000.0f, false } })
    {
        auto processor = makeProcessor();
        setParameter (*processor, "spec/freq/fft-size", 3.0f);
        setParameter (*processor, "spec/freq/avg-time", milliseconds);
        play (*processor, 0.5);
        const auto live = processor->specProcessor.readPublishedLive();
        const auto average = live.publishedAverage (wek::spec::left)[64];
        const auto maximum = live.publishedMaximum (wek::spec::left)[64];
        // A half-amplitude sine reads -6.02 dB in the live maximum.
        EXPECT_NEAR (maximum, -6.02, 0.01);
        EXPECT_EQ (std::abs (average - maximum) < 0.01f, converged) << milliseconds;
    }
}

TEST (SpectrumFeed, ProcessBlockAllocatesNothingAcrossSizeAndViewChanges)
{
    auto processor = makeProcessor();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto noise = wek::test::whiteNoise (61);
    for (int i = 0; i < blockSize; ++i)
        block.setSample (0, i, noise (i)), block.setSample (1, i, noise (i + blockSize));

    for (int size = 0; size < 6; ++size)
        for (const auto view : { 0.0f, 1.0f })
        {
            setParameter (*processor, "spec/freq/fft-size", (float) size);
            setParameter (*processor, "spec/map/fft-size", (float) (5 - size));
            setParameter (*processor, "spec/map/time-overlap", (float) (size % 5));
            setParameter (*processor, "spec/view", view);
            // A reset request is set on even sizes and cleared on odd ones.
            processor->specProcessor.resetRequested = size % 2 == 0;
            wek::test::runRealtimeChecked ([&] { for (int b = 0; b < 40; ++b) processor->processBlock (block, midi); });
        }
    // The map view was active for half the runs, so rows must have been produced.
    EXPECT_GT (processor->specProcessor.mapRowCounter.load(), 10u);
}
} // namespace
