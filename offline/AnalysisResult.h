#pragma once

#include "engines/CorrProcessor.h"
#include "engines/LvlsProcessor.h"
#include "engines/ScopEnvelope.h"
#include "engines/SpecProcessor.h"
#include "offline/SpectrogramMap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace wek::offline
{
/** Everything one offline analysis produced: the state of exactly one analyzer page (scope
    envelopes, a spectrum processor with an optional spectrogram map, a correlation processor or a
    level meter), the analysed time span and the generation with its origin bits.

    The analysis creates and fills it on one worker thread; once returned it is shared read-only
    (shared_ptr<const AnalysisResult>) by the worker's cache and the views, and nothing in it changes
    again, which is what makes lock-free reading from the message thread safe. */
struct AnalysisResult
{
    /** Four envelopes in the order left, right, mid (L + R) / 2, side (L - R) / 2. */
    using EnvelopeSet = std::array<wek::scop::Envelope, 4>;

    /** Bands of the scope: at most five crossovers, so six bands. */
    static constexpr std::size_t maximumBands = 6;
    /** Origin bit of the editor renderer's and the editor view's workers. */
    static constexpr std::uint64_t editorOriginBit = 1ull << 63;
    /** Origin bit of the processor's host-file worker. */
    static constexpr std::uint64_t hostFileOriginBit = 1ull << 62;

    /** Per-column envelopes of crossover bands 0..5, in the crossover's band order. */
    std::array<EnvelopeSet, maximumBands> bandEnvelopes;
    /** Per-column envelopes of the whole signal after slope compensation. */
    EnvelopeSet widebandEnvelopes;
    /** Number of bands, 1..6: min(crossover count, 5) + 1. */
    std::uint64_t bandCount = 0;
    /** Start of the analysed timeline (earliest source start), in s. */
    double timelineStart = 0.0;
    /** Length of the analysed timeline, in s; never negative. */
    double timelineDuration = 0.0;
    /** The request generation handed to the analysis, with the origin bits. */
    std::uint64_t generation = 0;

    /** Spectrum page only; null otherwise. */
    std::shared_ptr<wek::spec::SpecProcessor> spec;
    /** Rate the spectrum processor was fed at, in Hz; 0 until the first block reached it. */
    double specSampleRate = 0.0;
    /** Spectrum FFT size, in samples. */
    std::uint32_t specFftSize = 2048;
    /** Spectrum frame overlap fraction. */
    float specOverlap = 0.75f;
    /** Spectrogram-map time overlap. */
    float mapTimeOverlap = 0.0f;
    /** Spectrum page with a requested map only; null otherwise. */
    std::shared_ptr<SpectrogramMap> map;

    /** Correlation page only; null otherwise. */
    std::shared_ptr<wek::corr::CorrProcessor> corr;
    /** Rate the correlation processor was fed at, in Hz; 0 until the first block. */
    double corrSampleRate = 0.0;
    /** Correlation FFT size, in samples. */
    std::uint32_t corrFftSize = 2048;
    /** Correlation frame overlap fraction. */
    float corrOverlap = 0.75f;
    /** Correlation measure, 0..2. */
    std::int32_t corrMode = 0;

    /** Levels page only; null otherwise. */
    std::shared_ptr<wek::lvls::LvlsProcessor> lvls;
    /** Rate the meter was prepared for, in Hz; 0 until the first block. */
    double lvlsSampleRate = 0.0;

    /** The analysis found no region or host take to analyse; the result is complete but empty. */
    bool noSources = false;

    /** [any thread] The number of bands for a crossover count: min(count, 5) + 1. */
    static std::uint64_t bandCountFor (std::uint64_t crossoverCount) noexcept;

    /** [any thread] Bytes of storage that grow with the request: the spectrogram map and the
        envelope lists, by their capacity. The analyzers' own state is of a fixed size whatever
        the request (at most the largest FFT's bins) and is not counted. */
    std::size_t memoryBytes() const noexcept;

    /** [any thread] The request generation alone, without the origin bits. */
    static std::uint64_t withoutOriginBits (std::uint64_t generation) noexcept
    {
        return generation & ~(editorOriginBit | hostFileOriginBit);
    }
};

/** [worker thread] Sizes all 56 envelope lists of result to columns entries: minima at the largest
    float, maxima at its negative, so that every column starts empty. */
void initialiseEnvelopes (AnalysisResult& result, std::size_t columns);

/** [worker thread] Sets both values of every column that no sample reached (minimum above maximum)
    to 0, in all seven envelope sets, also the bands at or beyond bandCount. */
void finishEnvelopes (AnalysisResult& result) noexcept;
} // namespace wek::offline
