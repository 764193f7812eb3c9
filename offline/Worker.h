#pragma once

#include "offline/AnalysisRequest.h"
#include "offline/AnalysisResult.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace wek::offline
{
/** Background analysis thread (placeholder until offline analysis lands). */
class Worker
{
public:
    using AnalysisFunction = std::function<std::shared_ptr<AnalysisResult> (const AnalysisRequest&, const std::function<bool()>&,
                                                                            const std::function<void (float)>&)>;

    Worker (const juce::String& threadName, AnalysisFunction function) : name (threadName), analyse (std::move (function)) {}

private:
    juce::String name;
    AnalysisFunction analyse;
};
} // namespace wek::offline
