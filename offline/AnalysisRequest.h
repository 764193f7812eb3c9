#pragma once

namespace wek::offline
{
/** The settings and sources of one offline analysis (placeholder until offline analysis lands). */
struct AnalysisRequest
{
};
} // namespace wek::offline
