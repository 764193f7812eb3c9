#pragma once

#include "offline/SourceChoice.h"

#include <array>
#include <cstdint>
#include <vector>

namespace wek::offline
{
/** The settings and sources of one offline analysis. A plain value, copied and moved freely; the
    processor fills it from its parameters and a worker stamps it with a generation. */
struct AnalysisRequest
{
    /** Scope crossover frequencies, in Hz. */
    std::array<double, 5> crossoverFrequencies { 134.0, 523.0, 2093.0, 5000.0, 10000.0 };
    /** Number of active crossovers, 0..5. */
    std::uint64_t crossoverCount = 5;
    /** Scope tilt slope, in dB per octave. */
    float scopeSlope = 0.0f;
    /** Number of time columns of the result, at least 1. */
    std::uint64_t columns = 512;
    /** Spectrum FFT size, in samples. */
    std::uint32_t specFftSize = 2048;
    /** Spectrum frame overlap fraction, 0..1. */
    float specOverlap = 0.75f;
    /** Spectrogram-map time overlap, 1 - 1/n for the time-oversampling factor n. */
    float mapTimeOverlap = 0.0f;
    /** Build the spectrogram map (spectrum page only). */
    bool buildMap = false;
    /** Rows of the spectrogram map, at most 8193. */
    std::uint64_t mapRows = 2;
    /** Correlation FFT size, in samples. */
    std::uint32_t corrFftSize = 2048;
    /** Correlation frame overlap fraction, 0..1. */
    float corrOverlap = 0.75f;
    /** Correlation measure, 0..2. */
    std::int32_t corrMode = 0;
    /** Which take of an item is analysed: 1 or 2 (0 = not set). */
    std::int32_t takeSlot = 0;
    /** The analysable sources. */
    std::vector<SourceChoice> sources;
    /** Host takes are read through their files (host-file worker). */
    bool hostFile = false;
    /** Analyzer page: 0 spectrum, 1 correlation, 2 levels, 3 scope. */
    std::uint8_t module = 0;
    /** Levels: peak and RMS section shown. */
    bool peakRmsVisible = true;
    /** Levels: loudness section shown. */
    bool loudnessVisible = true;
    /** Levels: metrics section shown. */
    bool metricsVisible = true;
    /** RMS window, in ms. */
    float rmsWindowMs = 300.0f;
    /** Peak hold, in ms. */
    float peakHoldMs = 1000.0f;
    /** Revision of the ARA content the target analyses (a renderer's edit counter or the editor
        view's selection revision). */
    std::uint64_t contentRevision = 0;
    /** Number the worker gave the request when it accepted it; 0 means none. */
    std::uint64_t generation = 0;

    /** [any thread] Not a host-file request and no source is a host take. */
    bool isPureRegionRequest() const noexcept;

    /** [any thread] True when an analysis of this request answers other as well: module, take slot,
        sources, host-file flag, the content revision (only when both are pure region requests) and
        the settings of the module agree. The generation and other modules' settings never count. */
    bool hasSameSettings (const AnalysisRequest& other) const noexcept;

    /** [any thread] Equal when either is non-finite and x == y; otherwise the difference is at most
        the smallest normal float or at most one float epsilon relative to the larger magnitude. */
    static bool nearlyEqual (float x, float y) noexcept;
};
} // namespace wek::offline
