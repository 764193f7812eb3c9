#pragma once

#include "engines/LinkwitzRileyCrossover.h"
#include "engines/SlopeCompensator.h"
#include "offline/AnalysisResult.h"

#include <cstdint>

namespace wek::offline
{
/** [worker thread] Sets up the filters of one scope source, made fresh for every source so that no
    source inherits the ringing of the one before: the compensator runs unthreaded at the source's
    rate with its kernel for `slopeDbPerOctave` designed at once (in effect from the first sample);
    the crossover runs at the same rate (at least 20.04 Hz, so that 0.499 x rate reaches 10 Hz) with
    min (crossoverCount, 5) active crossovers at `frequencies` (Hz) and cleared states.
    Allocates (the compensator's kernel and buffers). */
void prepareScopFilters (wek::dsp::LinkwitzRileyCrossover& crossover, wek::scop::SlopeCompensator& compensator,
                         double sampleRate, const wek::dsp::LinkwitzRileyCrossover::Frequencies& frequencies,
                         std::uint64_t crossoverCount, float slopeDbPerOctave);

/** [worker thread] Adds one stereo sample of a source to column `column` of the result's scope
    envelopes (sized before by initialiseEnvelopes): a non-finite input counts as 0; the sample
    passes the slope compensator, widens the wideband left, right, mid and side envelopes, then
    splits in the crossover and widens the envelopes of bands 0 to bandCount - 1. A column at or
    beyond the envelopes' length is ignored. Allocates nothing. */
void accumulateScopSample (AnalysisResult& result, wek::dsp::LinkwitzRileyCrossover& crossover,
                           wek::scop::SlopeCompensator& compensator, std::uint64_t column, float left, float right) noexcept;

/** [worker thread] accumulateScopSample for `count` stereo samples in turn, with the same results
    to the bit: sample i goes to column columns[i]. The crossover runs over pieces of samples
    (LinkwitzRileyCrossover::processBlock), and each run of samples that share a column widens the
    envelopes once with its extremes. Allocates nothing. */
void accumulateScopBlock (AnalysisResult& result, wek::dsp::LinkwitzRileyCrossover& crossover, wek::scop::SlopeCompensator& compensator,
                          const std::uint64_t* columns, const float* left, const float* right, int count) noexcept;
} // namespace wek::offline
