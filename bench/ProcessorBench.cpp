/*
 * Times `PluginProcessor::processBlock` over one second of a stereo test signal, in 512-sample
 * blocks, for module values 0 to 3. `BM_CopyReference` performs the same block copies with no
 * processing, so each ratio shows what the processing adds.
 */
#include "BenchSupport.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// 48000 / 512 = 93.75 truncates to 93, plus 1 gives 94 blocks, or 48,128 samples, just over one
// second.
constexpr int blocksPerSecond = (int) (sampleRate / blockSize) + 1;

/** One second of a stereo test signal in blocks of 512. */
juce::AudioBuffer<float> makeSignal()
{
    juce::AudioBuffer<float> signal (2, blockSize * blocksPerSecond);
    // A fixed seed gives the same signal on every run.
    juce::Random random (7);
    for (int i = 0; i < signal.getNumSamples(); ++i)
    {
        const auto tone = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * i / sampleRate);
        signal.setSample (0, i, tone + 0.1f * (random.nextFloat() - 0.5f));
        // The right channel carries 0.8 of the tone and noise drawn separately from the left, so
        // the channels differ.
        signal.setSample (1, i, 0.8f * tone + 0.1f * (random.nextFloat() - 0.5f));
    }
    return signal;
}

void BM_ProcessBlock (benchmark::State& state)
{
    PluginProcessor processor;
    // The plain module value range(0) is converted to the parameter's 0 to 1 range before being
    // set, so 0 to 3 select the modules directly.
    processor.parameters.getParameter ("module")->setValueNotifyingHost (
        processor.parameters.getParameter ("module")->convertTo0to1 ((float) state.range (0)));
    // The module is chosen before prepareToPlay.
    processor.prepareToPlay (sampleRate, blockSize);
    const auto signal = makeSignal();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            block.copyFrom (0, 0, signal, 0, b * blockSize, blockSize);
            block.copyFrom (1, 0, signal, 1, b * blockSize, blockSize);
            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
    processor.releaseResources();
}
BENCHMARK (BM_ProcessBlock)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);

/** The reference: the same buffer traffic without any processing. */
void BM_CopyReference (benchmark::State& state)
{
    const auto signal = makeSignal();
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            block.copyFrom (0, 0, signal, 0, b * blockSize, blockSize);
            block.copyFrom (1, 0, signal, 1, b * blockSize, blockSize);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            // With nothing reading the copied block, this keeps the copies from being dropped as
            // dead stores.
            benchmark::ClobberMemory();
        }
}
BENCHMARK (BM_CopyReference)->Unit (benchmark::kMicrosecond);

WEK_BENCH_RATIO ("BM_ProcessBlock/0", "BM_CopyReference");
WEK_BENCH_RATIO ("BM_ProcessBlock/1", "BM_CopyReference");
WEK_BENCH_RATIO ("BM_ProcessBlock/2", "BM_CopyReference");
WEK_BENCH_RATIO ("BM_ProcessBlock/3", "BM_CopyReference");
} // namespace
