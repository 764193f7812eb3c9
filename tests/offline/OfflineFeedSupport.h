#pragma once

// Drives the offline block feed the way the analysis drivers do: sources in order, blocks of a
// chosen size, the engines' per-source restart between sources.

#include "offline/OfflineAccumulation.h"
#include "spectrum/SpecTestSignals.h"

#include <vector>

namespace wek::test
{
/** Which engine the feed serves. */
enum class Page
{
    spectrum,
    correlation,
    levels
};

/** A result holding the page's engine with the given FFT size and overlap (spectrum and
    correlation), correlation mode 0. */
inline wek::offline::AnalysisResult makeResult (Page page, std::uint32_t fftSize = 2048, float overlap = 0.75f, int corrMode = 0)
{
    wek::offline::AnalysisResult result;
    if (page == Page::spectrum)
    {
        result.spec = std::make_shared<wek::spec::SpecProcessor>();
        result.specFftSize = fftSize;
        result.specOverlap = overlap;
    }
    else if (page == Page::correlation)
    {
        result.corr = std::make_shared<wek::corr::CorrProcessor>();
        result.corrFftSize = fftSize;
        result.corrOverlap = overlap;
        result.corrMode = corrMode;
    }
    else
    {
        result.lvls = std::make_shared<wek::lvls::LvlsProcessor>();
    }
    return result;
}

/** Feeds every source in blocks of blockSize samples, restarting the engine between sources. */
inline void feedSources (wek::offline::AnalysisResult& result, const std::vector<juce::AudioBuffer<float>>& sources,
                         double rate, int blockSize, Page page, const wek::offline::LvlsConfig& config = {})
{
    for (std::size_t s = 0; s < sources.size(); ++s)
    {
        if (s > 0 && result.spec != nullptr)
            result.spec->restartOfflineStreams();
        if (s > 0 && result.corr != nullptr)
            result.corr->restartOfflineSource();
        forEachChunk (sources[s], blockSize, [&] (const juce::AudioBuffer<float>& chunk)
        {
            wek::offline::processBlock (result, chunk, rate, page == Page::spectrum, page == Page::correlation,
                                        page == Page::levels, config);
        });
    }
}

/** Copies n published values. */
inline std::vector<float> copyPublished (const std::atomic<float>* values, int n)
{
    std::vector<float> copy ((std::size_t) n);
    for (int i = 0; i < n; ++i)
        copy[(std::size_t) i] = values[i].load();
    return copy;
}

/** End positions of the frames a restarted stream cuts from a source of `length` samples: the
    first at the first multiple of hop that holds N samples, then every hop. */
inline std::vector<std::size_t> frameEnds (std::size_t length, int n, int hop)
{
    std::vector<std::size_t> ends;
    for (auto end = (std::size_t) hop * (std::size_t) ((n + hop - 1) / hop); end <= length; end += (std::size_t) hop)
        ends.push_back (end);
    return ends;
}
} // namespace wek::test
