#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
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

/** A component's own painting (no children) into a transparent image of its size. */
inline juce::Image paintOnly (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}
} // namespace wek::test
