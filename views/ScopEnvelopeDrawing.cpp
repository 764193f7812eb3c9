/*
 * Places per-column minimum/maximum envelopes inside a lane and draws them with JUCE. mono() and
 * stereo() build pointer views over one or two envelopes. forEachEnvelopeRun() converts the
 * window's fractions into a column range and pixel spans, splitting at empty columns.
 * drawEnvelopeColumns() turns each run into a closed path under a clip, and the two waveform
 * functions only wrap these.
 */
#include "views/ScopEnvelopeDrawing.h"

#include "ui/Rounding.h"

#include <algorithm>
#include <cmath>

namespace wek::scop::display
{
EnvelopeColumns EnvelopeColumns::mono (const std::vector<float>& minima, const std::vector<float>& maxima) noexcept
{
    // Invalid input yields the default view with count 0, which the drawing functions treat as
    // nothing to draw; null other pointers make read() use this envelope alone.
    if (minima.empty() || minima.size() != maxima.size())
        return {};
    return { minima.data(), maxima.data(), nullptr, nullptr, minima.size() };
}

EnvelopeColumns EnvelopeColumns::stereo (const Envelope& first, const Envelope& second) noexcept
{
    const auto n = first.minima.size();
    if (n == 0 || first.maxima.size() != n || second.minima.size() != n || second.maxima.size() != n)
        return {};
    return { first.minima.data(), first.maxima.data(), second.minima.data(), second.maxima.data(), n };
}

void forEachEnvelopeRun (const EnvelopeColumns& columns, const EnvelopeWindow& window, std::vector<ColumnSpan>& scratch,
                         const std::function<void (const std::vector<ColumnSpan>&)>& run)
{
    const auto& area = window.area;
    if (columns.count == 0 || ! (area.getWidth() > 0.0f) || ! (area.getHeight() > 0.0f))
        return;

    // Start is kept below 1 and end at least 0.001 above it, so the span is never zero. Example:
    // with 101 columns, start 0.25 and end 0.5 give sPos 25 and ePos 50, so columns 25..50 are
    // used, with column 25 at the left edge and column 50 at the right.
    const auto s = std::clamp (window.start, 0.0f, 0.999f);
    const auto e = window.end < s + 0.001f ? s + 0.001f : std::min (window.end, 1.0f);
    const auto lastIndex = (double) (columns.count - 1);
    const auto sPos = (double) s * lastIndex;
    const auto ePos = (double) e * lastIndex;
    const auto span = std::max (ePos - sPos, 0.001);
    // Floor and ceil include the partial columns at both ends, whose x falls slightly outside the
    // area; the clip in drawEnvelopeColumns hides that.
    const auto first = (std::size_t) std::min (lastIndex, std::floor (sPos));
    const auto last = (std::size_t) std::min (lastIndex, std::ceil (ePos));

    // Decibels become amplitude: 20 dB gives 10 and 0 dB gives 1. A value of 1 at gain 1 reaches
    // the area's top edge.
    const auto gain = window.gainDb > -100.0f ? std::pow (10.0f, window.gainDb * 0.05f) : 0.0f;
    const auto centre = area.getY() + area.getHeight() * 0.5f;
    const auto half = std::max (area.getHeight() * 0.5f, 0.0f);

    scratch.clear();
    scratch.reserve (last - first + 1);
    for (auto i = first; i <= last; ++i)
    {
        float mn = 0.0f, mx = 0.0f;
        columns.read (i, mn, mx);
        // An empty column ends the current run, so the trace shows a gap instead of bridging it.
        if (mx < mn)
        {
            if (! scratch.empty())
                run (scratch);
            scratch.clear();
            continue;
        }
        const auto x = area.getX() + (float) (((double) i - sPos) / span) * area.getWidth();
        // Maxima map to top because y grows downward.
        scratch.push_back ({ x, centre - mx * gain * half, centre - mn * gain * half });
    }
    if (! scratch.empty())
        run (scratch);
}

void drawEnvelopeColumns (juce::Graphics& g, const EnvelopeColumns& columns, const EnvelopeWindow& window, bool filled)
{
    using ui::roundHalfToEven;
    const auto& area = window.area;
    if (columns.count == 0 || ! (area.getWidth() > 0.0f) || ! (area.getHeight() > 0.0f))
        return;

    // The save state restores the clip region when the function returns.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (roundHalfToEven (area.getX()), roundHalfToEven (area.getY()), roundHalfToEven (area.getWidth()),
                        roundHalfToEven (area.getHeight()));

    juce::Path path;
    std::vector<ColumnSpan> spans;
    forEachEnvelopeRun (columns, window, spans,
                        [&] (const std::vector<ColumnSpan>& run)
                        {
                            // A single column would give a zero-width path, so it is drawn as a
                            // line.
                            if (run.size() == 1)
                            {
                                g.drawLine (run.front().x, run.front().top, run.front().x, run.front().bottom, 1.0f);
                                return;
                            }
                            path.clear();
                            // Tracing the top edge left to right and then the bottom edge right to
                            // left closes one outline around the run.
                            path.startNewSubPath (run.front().x, run.front().top);
                            for (std::size_t k = 1; k < run.size(); ++k)
                                path.lineTo (run[k].x, run[k].top);
                            for (auto it = run.rbegin(); it != run.rend(); ++it)
                                path.lineTo (it->x, it->bottom);
                            path.closeSubPath();
                            if (filled)
                                g.fillPath (path);
                            else
                                g.strokePath (path, juce::PathStrokeType (1.25f, juce::PathStrokeType::mitered,
                                                                          juce::PathStrokeType::butt));
                        });
}

void drawWaveformEnvelope (juce::Graphics& g, const std::vector<float>& minima, const std::vector<float>& maxima,
                           juce::Rectangle<float> area, float start, float end, float gainDb, bool filled)
{
    drawEnvelopeColumns (g, EnvelopeColumns::mono (minima, maxima), { area, start, end, gainDb }, filled);
}

void drawStereoWaveformEnvelope (juce::Graphics& g, const Envelope& first, const Envelope& second,
                                 juce::Rectangle<float> area, float start, float end, float gainDb, bool filled)
{
    drawEnvelopeColumns (g, EnvelopeColumns::stereo (first, second), { area, start, end, gainDb }, filled);
}
} // namespace wek::scop::display
