#include "offline/OfflineAccumulation.h"

#include <algorithm>

namespace wek::offline
{
namespace
{
/** Prepares an engine on the first block it receives: the rate field of the result is still 0. */
template <typename Prepare>
void prepareOnFirstBlock (double& rateField, double rate, Prepare&& prepare)
{
    if (! (rateField > 0.0))
    {
        rateField = rate;
        prepare();
    }
}

/** An FFT size field as the engines take it; the engines round it up to a size they support. */
int fftSizeArgument (std::uint32_t fftSize) noexcept
{
    return (int) std::min<std::uint32_t> (fftSize, 1u << 30);
}
} // namespace

wek::lvls::LvlsProcessor::ProcessingOptions offlineLevelOptions (const LvlsConfig& lvlsConfig) noexcept
{
    return { lvlsConfig.peakRms || lvlsConfig.metrics, lvlsConfig.loudness, lvlsConfig.metrics, true };
}

void processBlock (AnalysisResult& result, const juce::AudioBuffer<float>& block, double rate, bool feedSpectrum,
                   bool feedCorrelation, bool feedLevels, const LvlsConfig& lvlsConfig)
{
    // NaN fails this too.
    if (! (rate > 0.0))
        return;

    const auto empty = block.getNumChannels() < 1 || block.getNumSamples() < 1;

    if (feedSpectrum && result.spec != nullptr)
    {
        prepareOnFirstBlock (result.specSampleRate, rate, [&] { result.spec->prepare (rate); });
        if (! empty)
            result.spec->processOfflineMeanBlock (block, fftSizeArgument (result.specFftSize), result.specOverlap);
    }

    if (feedCorrelation && result.corr != nullptr)
    {
        prepareOnFirstBlock (result.corrSampleRate, rate, [&] { result.corr->prepare (rate); });
        if (! empty)
            result.corr->processOfflineBlock (block, fftSizeArgument (result.corrFftSize), result.corrOverlap,
                                              (wek::corr::CorrProcessor::Mode) std::clamp (result.corrMode, 0, 2));
    }

    if (feedLevels && result.lvls != nullptr)
    {
        prepareOnFirstBlock (result.lvlsSampleRate, rate, [&] { result.lvls->prepare (rate, offlineLevelsBlockSize); });
        if (! empty)
        {
            // A mono block reaches the meter as two equal channels, so that every filter of the
            // right channel (true-peak history among them) sees every block of the run, whatever
            // mix of mono and stereo sources the run reads. The view refers to the block's own
            // samples (the meter only reads them) and allocates nothing.
            if (block.getNumChannels() == 1)
            {
                auto* samples = const_cast<float*> (block.getReadPointer (0));
                float* const both[] = { samples, samples };
                const juce::AudioBuffer<float> stereo (both, 2, block.getNumSamples());
                result.lvls->processBlock (stereo, lvlsConfig.rmsWindowMs, lvlsConfig.peakHoldMs, false, offlineLevelOptions (lvlsConfig));
            }
            else
            {
                result.lvls->processBlock (block, lvlsConfig.rmsWindowMs, lvlsConfig.peakHoldMs, false, offlineLevelOptions (lvlsConfig));
            }
        }
    }
}
} // namespace wek::offline
