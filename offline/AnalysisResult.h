#pragma once

namespace wek::offline
{
/** What one offline analysis produced (placeholder until offline analysis lands). */
struct AnalysisResult
{
    double duration = 0.0;
    bool hostTake = false;
};
} // namespace wek::offline
