#pragma once

#include "offline/AnalysisResult.h"
#include "offline/LvlsConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace wek::offline
{
/** [worker thread] Feeds one block of a source, already at the analysis rate, into the engine of
    the result's page: the whole-analysis mean spectrum (spectrum page without a map), the
    correlation processor's current pass, or the level meter integrating over the whole run.

    Block: one or two channels (one is read as left = right) of up to 4096 samples, free of
    non-finite samples; rate in Hz. An engine is fed only when the rate is above 0 and the result
    holds it. The first block an engine receives (its rate field in the result still at 0) prepares
    it for the rate and records the rate; later blocks are taken to share it.

    Allocates nothing once each engine has been prepared; the preparation of the level meter
    allocates once per run. The spectrum, the correlation and the level meter's whole-run figures
    do not depend on how the sources are cut into blocks; the meter's momentary and short-term
    maxima are read at the end of each block, as in realtime use. */
void processBlock (AnalysisResult& result, const juce::AudioBuffer<float>& block, double rate, bool feedSpectrum,
                   bool feedCorrelation, bool feedLevels, const LvlsConfig& lvlsConfig);

/** [any thread] The options of the offline level meter for a run's level settings: peaks and RMS
    also for the metrics, and always integrating over the whole run. */
wek::lvls::LvlsProcessor::ProcessingOptions offlineLevelOptions (const LvlsConfig& lvlsConfig) noexcept;

/** Largest block the offline level meter is prepared for, in samples. */
constexpr int offlineLevelsBlockSize = 32768;
} // namespace wek::offline
