#pragma once

#include "offline/AnalysisRequest.h"

namespace wek::offline
{
/** The level settings of one offline run, taken once from its request. */
struct LvlsConfig
{
    /** Peak and RMS section shown. */
    bool peakRms = true;
    /** Loudness section shown. */
    bool loudness = true;
    /** Metrics section shown. */
    bool metrics = true;
    /** RMS window, in ms. */
    float rmsWindowMs = 300.0f;
    /** Peak hold, in ms. */
    float peakHoldMs = 1000.0f;

    /** [any thread] The level settings of a request. */
    static LvlsConfig fromRequest (const AnalysisRequest& request) noexcept
    {
        return { request.peakRmsVisible, request.loudnessVisible, request.metricsVisible, request.rmsWindowMs, request.peakHoldMs };
    }
};
} // namespace wek::offline
