#include "views/ScopEnvelopeDrawing.h"

#include "ui/Rounding.h"

#include <algorithm>
#include <cmath>

namespace wek::scop::display
{
namespace
{
using ui::roundHalfToEven;

/** Walks the columns inside the window; `column (i, min, max)` reads column i. */
template <typename ColumnAccessor>
void drawEnvelope (juce::Graphics& g, std::size_t columnCount, ColumnAccessor&& column, juce::Rectangle<float> area,
                   float start, float end, float gainDb, bool filled)
{
    if (columnCount == 0 || ! (area.getWidth() > 0.0f) || ! (area.getHeight() > 0.0f))
        return;

    const auto s = std::clamp (start, 0.0f, 0.999f);
    const auto e = end < s + 0.001f ? s + 0.001f : std::min (end, 1.0f);
    const auto lastIndex = (double) (columnCount - 1);
    const auto sPos = (double) s * lastIndex;
    const auto ePos = (double) e * lastIndex;
    const auto span = std::max (ePos - sPos, 0.001);
    const auto first = (std::size_t) std::min (lastIndex, std::floor (sPos));
    const auto last = (std::size_t) std::min (lastIndex, std::ceil (ePos));

    const auto gain = gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
    const auto centre = area.getY() + area.getHeight() * 0.5f;
    const auto half = std::max (area.getHeight() * 0.5f, 0.0f);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (roundHalfToEven (area.getX()), roundHalfToEven (area.getY()), roundHalfToEven (area.getWidth()),
                        roundHalfToEven (area.getHeight()));

    juce::Path path;
    std::vector<juce::Point<float>> lower;
    lower.reserve (last - first + 1);
    juce::Point<float> firstTop;

    const auto flush = [&]
    {
        if (lower.size() == 1)
        {
            g.drawLine (firstTop.x, firstTop.y, lower.front().x, lower.front().y, 1.0f);
        }
        else if (lower.size() > 1)
        {
            for (auto it = lower.rbegin(); it != lower.rend(); ++it)
                path.lineTo (*it);
            path.closeSubPath();
            if (filled)
                g.fillPath (path);
            else
                g.strokePath (path, juce::PathStrokeType (1.25f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
        path.clear();
        lower.clear();
    };

    for (auto i = first; i <= last; ++i)
    {
        float mn = 0.0f, mx = 0.0f;
        column (i, mn, mx);
        if (mx < mn)
        {
            flush();
            continue;
        }
        const auto x = area.getX() + (float) (((double) i - sPos) / span) * area.getWidth();
        const auto yTop = centre - mx * gain * half;
        const auto yBottom = centre - mn * gain * half;
        if (lower.empty())
        {
            path.startNewSubPath (x, yTop);
            firstTop = { x, yTop };
        }
        else
        {
            path.lineTo (x, yTop);
        }
        lower.push_back ({ x, yBottom });
    }
    flush();
}
} // namespace

void drawWaveformEnvelope (juce::Graphics& g, const std::vector<float>& minima, const std::vector<float>& maxima,
                           juce::Rectangle<float> area, float start, float end, float gainDb, bool filled)
{
    if (minima.empty() || minima.size() != maxima.size())
        return;
    drawEnvelope (
        g, minima.size(), [&] (std::size_t i, float& mn, float& mx) { mn = minima[i]; mx = maxima[i]; }, area, start, end,
        gainDb, filled);
}

void drawStereoWaveformEnvelope (juce::Graphics& g, const Envelope& first, const Envelope& second,
                                 juce::Rectangle<float> area, float start, float end, float gainDb, bool filled)
{
    const auto n = first.minima.size();
    if (n == 0 || first.maxima.size() != n || second.minima.size() != n || second.maxima.size() != n)
        return;
    drawEnvelope (
        g, n,
        [&] (std::size_t i, float& mn, float& mx)
        {
            mn = std::min (first.minima[i], second.minima[i]);
            mx = std::max (first.maxima[i], second.maxima[i]);
        },
        area, start, end, gainDb, filled);
}
} // namespace wek::scop::display
