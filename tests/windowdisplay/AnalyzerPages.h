#pragma once

#include "processor/PluginProcessor.h"

namespace wek::test
{
/** The four analyzer pages, with the names a test traces them by. */
struct NamedPage
{
    const char* name;
    wek::AnalyzerPage page;
};
inline constexpr NamedPage analyzerPages[] = {
    { "spectrum", wek::AnalyzerPage::spectrum },
    { "correlation", wek::AnalyzerPage::correlation },
    { "levels", wek::AnalyzerPage::levels },
    { "scope", wek::AnalyzerPage::scope },
};
} // namespace wek::test
