/*
 * Decides whether one offline analysis can answer two requests. hasSameSettings checks the fields
 * every module shares, then the content revision, then the selected module's own settings,
 * comparing float settings through nearlyEqual, which hands them to the shared approximate
 * comparison.
 */
#include "offline/AnalysisRequest.h"

#include "engines/ApproximatelyEqual.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wek::offline
{
bool AnalysisRequest::nearlyEqual (float x, float y) noexcept
{
    return wek::dsp::approximatelyEqual (x, y);
}

bool AnalysisRequest::isPureRegionRequest() const noexcept
{
    return ! hostFile
        && std::none_of (sources.begin(), sources.end(), [] (const SourceChoice& choice) { return choice.hostTake; });
}

bool AnalysisRequest::hasSameSettings (const AnalysisRequest& other) const noexcept
{
    if (module != other.module || takeSlot != other.takeSlot || sources != other.sources || hostFile != other.hostFile)
        return false;

    // The content revision counts only when both requests read regions alone; if either involves
    // the host file or a host take, differing revisions still match.
    if (isPureRegionRequest() && other.isPureRegionRequest() && contentRevision != other.contentRevision)
        return false;

    switch (module)
    {
        case 0:
            if (buildMap != other.buildMap || specFftSize != other.specFftSize)
                return false;
            // Without a map only the spectrum overlap matters; with a map the spectrum overlap is
            // not compared, but columns, rows and time overlap are.
            if (! buildMap)
                return nearlyEqual (specOverlap, other.specOverlap);
            return columns == other.columns && mapRows == other.mapRows && nearlyEqual (mapTimeOverlap, other.mapTimeOverlap);

        case 1:
            return corrFftSize == other.corrFftSize && nearlyEqual (corrOverlap, other.corrOverlap) && corrMode == other.corrMode;

        case 2:
            return peakRmsVisible == other.peakRmsVisible && loudnessVisible == other.loudnessVisible
                && metricsVisible == other.metricsVisible && nearlyEqual (rmsWindowMs, other.rmsWindowMs)
                && nearlyEqual (peakHoldMs, other.peakHoldMs);

        case 3:
            // Every crossover counts, also the inactive ones, and exactly: the scope's bands are
            // rebuilt from all five whenever the count changes.
            return crossoverCount == other.crossoverCount && crossoverFrequencies == other.crossoverFrequencies
                && scopeSlope == other.scopeSlope && columns == other.columns;

        // A module above 3 never matches, not even a copy of the same request, so such a request
        // never reuses a result.
        default:
            return false;
    }
}
} // namespace wek::offline
