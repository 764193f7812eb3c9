#pragma once

#include "offline/AnalysisResult.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace wek::test
{
/** One call of an offline view's requestAnalysis. */
struct AnalysisCall
{
    std::uint64_t columns;
    bool force, map;
    std::uint64_t rows;
    bool operator== (const AnalysisCall&) const = default;
};

/** Makes an offline view record every analysis it asks for in log, and still pass it on. */
template <typename View>
void recordAnalysisCalls (View& view, std::vector<AnalysisCall>& log)
{
    view.requestAnalysis = [&log, forward = view.requestAnalysis] (std::uint64_t columns, bool force, bool map, std::uint64_t rows)
    {
        log.push_back ({ columns, force, map, rows });
        forward (columns, force, map, rows);
    };
}

/** A scope result of `columns` columns for a timeline start..start + duration: every envelope of
    every band and of the whole signal spans -0.5..0.5. */
inline std::shared_ptr<wek::offline::AnalysisResult> scopeResult (std::uint64_t generation, std::size_t columns,
                                                                 std::uint64_t bands, double start, double duration)
{
    auto result = std::make_shared<wek::offline::AnalysisResult>();
    result->generation = generation;
    result->bandCount = bands;
    result->timelineStart = start;
    result->timelineDuration = duration;
    wek::offline::initialiseEnvelopes (*result, columns);
    const auto fill = [] (wek::offline::AnalysisResult::EnvelopeSet& set)
    {
        for (auto& envelope : set)
        {
            std::fill (envelope.minima.begin(), envelope.minima.end(), -0.5f);
            std::fill (envelope.maxima.begin(), envelope.maxima.end(), 0.5f);
        }
    };
    for (auto& set : result->bandEnvelopes)
        fill (set);
    fill (result->widebandEnvelopes);
    return result;
}

/** A component's own painting (no children) into a transparent image of its size. */
inline juce::Image paintOnly (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}
} // namespace wek::test
