#include "views/CurveChange.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <tuple>

namespace wek::spec::display
{
namespace
{
constexpr float nowhere = std::numeric_limits<float>::infinity();

bool hasFillEdge (const CurveGeometry& geometry) noexcept { return geometry.drawable && ! geometry.shape.fillEdge.empty(); }

/** The segments of a polyline given as points and the ends of its runs (one past each run's last
    point); a run of a single point counts as a segment of no length. */
template <typename Segment>
void addRuns (std::vector<Segment>& out, std::span<const juce::Point<float>> points, std::span<const std::size_t> runEnds)
{
    std::size_t begin = 0;
    for (const auto end : runEnds)
    {
        if (end == begin + 1)
            out.push_back ({ points[begin], points[begin] });
        for (auto i = begin + 1; i < end && i < points.size(); ++i)
            out.push_back ({ points[i - 1], points[i] });
        begin = end;
    }
}
} // namespace

bool CurveChange::find (const CurveGeometry& before, const CurveGeometry& after, juce::RectangleList<int>& changed)
{
    if (! before.drawable && ! after.drawable)
        return true;
    const auto& drawn = before.drawable ? before : after;
    if (before.drawable && after.drawable && (before.clip != after.clip || before.antiAlias != after.antiAlias))
        return false;

    clip = drawn.clip;
    if (clip.isEmpty())
        return true;
    const auto columns = (std::size_t) clip.getWidth();
    top.assign (columns, nowhere);
    bottom.assign (columns, -nowhere);
    changedColumn.assign (columns, 0);

    if (! (drawn.antiAlias ? findSmooth (before, after) : findPixelExact (before, after)))
        return false;
    addStrips (changed);
    return true;
}

void CurveChange::reachRows (int column, float high, float low, bool changes)
{
    const auto index = column - clip.getX();
    if (index < 0 || index >= clip.getWidth())
        return;
    top[(std::size_t) index] = std::min (top[(std::size_t) index], high);
    bottom[(std::size_t) index] = std::max (bottom[(std::size_t) index], low);
    changedColumn[(std::size_t) index] |= changes ? 1 : 0;
}

void CurveChange::reach (const Segment& s, bool changes)
{
    // A neighbouring column on each side as well: at a fractional display scale a logical column's
    // edge falls inside a physical pixel.
    const auto high = std::min (s.a.y, s.b.y), low = std::max (s.a.y, s.b.y);
    const auto first = (int) std::floor (std::min (s.a.x, s.b.x)) - 1, last = (int) std::floor (std::max (s.a.x, s.b.x)) + 1;
    for (auto column = std::max (first, clip.getX()); column <= std::min (last, clip.getRight() - 1); ++column)
        reachRows (column, high, low, changes);
}

bool CurveChange::findSmooth (const CurveGeometry& before, const CurveGeometry& after)
{
    if (hasFillEdge (before) != hasFillEdge (after))
        return false;
    if (hasFillEdge (before))
    {
        const auto &p = before.shape, &q = after.shape;
        if (p.fillEdge.front().x != q.fillEdge.front().x || p.fillEdge.back().x != q.fillEdge.back().x
            || p.fillFloor != q.fillFloor)
            return false;
    }

    const auto segmentsOf = [] (std::vector<Segment>& out, const CurveGeometry& geometry, bool fillEdge)
    {
        out.clear();
        if (! geometry.drawable)
            return;
        const auto& shape = geometry.shape;
        if (fillEdge)
        {
            const std::size_t end[] { shape.fillEdge.size() };
            addRuns (out, std::span<const juce::Point<float>> (shape.fillEdge), shape.fillEdge.empty() ? std::span<const std::size_t>() : end);
        }
        else
            addRuns (out, std::span<const juce::Point<float>> (shape.outline), std::span<const std::size_t> (shape.runEnds));
    };
    const auto order = [] (const Segment& s) { return std::tie (s.a.x, s.b.x, s.a.y, s.b.y); };

    // Both lists run left to right: walk them side by side, and a segment without its equal in the
    // other list changes the columns it crosses.
    for (const auto fillEdge : { false, true })
    {
        segmentsOf (earlier, before, fillEdge);
        segmentsOf (later, after, fillEdge);
        std::size_t i = 0, j = 0;
        while (i < earlier.size() || j < later.size())
        {
            if (i < earlier.size() && j < later.size() && earlier[i] == later[j])
            {
                reach (earlier[i++], false);
                ++j;
            }
            else if (j == later.size() || (i < earlier.size() && order (earlier[i]) < order (later[j])))
                reach (earlier[i++], true);
            else
                reach (later[j++], true);
        }
    }
    return true;
}

bool CurveChange::findPixelExact (const CurveGeometry& before, const CurveGeometry& after)
{
    const auto filled = [] (const CurveGeometry& g) { return g.drawable && ! g.fillSpans.empty(); };
    if (filled (before) != filled (after))
        return false;

    // Each column's outline span and fill top, compared column by column; a column without a fill
    // step is filled from below the clip.
    struct Column
    {
        int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min(), fillTop;
        bool operator== (const Column&) const noexcept = default;
    };
    const auto columns = (std::size_t) clip.getWidth();
    const Column empty { std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), clip.getBottom() + 1 };
    std::vector<Column> was (columns, empty), is (columns, empty);
    const auto collect = [this] (std::vector<Column>& out, const CurveGeometry& geometry)
    {
        if (! geometry.drawable)
            return;
        const auto at = [this, &out] (int x) { return x >= clip.getX() && x < clip.getRight() ? &out[(std::size_t) (x - clip.getX())] : nullptr; };
        for (const auto& span : geometry.pixels)
            if (auto* c = at (span.x))
                c->top = std::min (c->top, span.top), c->bottom = std::max (c->bottom, span.bottom);
        for (const auto& span : geometry.fillSpans)
            if (auto* c = at (span.x))
                c->fillTop = span.top;
    };
    collect (was, before);
    collect (is, after);

    for (std::size_t c = 0; c < columns; ++c)
    {
        if (was[c] == is[c])
            continue;
        const auto high = std::min ({ was[c].top, is[c].top, was[c].fillTop, is[c].fillTop });
        const auto low = std::max ({ was[c].bottom, is[c].bottom, was[c].fillTop, is[c].fillTop });
        reachRows (clip.getX() + (int) c, (float) high, (float) low, true);
    }
    return true;
}

void CurveChange::addStrips (juce::RectangleList<int>& changed) const
{
    // Changed columns near each other join one strip while that wastes little: the strip at most a
    // quarter larger than its columns' own rows, plus a few rows. Fewer rectangles cost less to
    // collect and to clip a paint to.
    constexpr int maximumGap = 64;
    juce::Rectangle<int> strip;
    int needed = 0;
    for (int i = 0; i < clip.getWidth(); ++i)
    {
        if (changedColumn[(std::size_t) i] == 0)
            continue;
        const auto rowTop = std::max (clip.getY(), (int) std::floor (top[(std::size_t) i]) - margin);
        const auto rowEnd = std::min (clip.getBottom(), (int) std::ceil (bottom[(std::size_t) i]) + margin + 1);
        if (rowTop >= rowEnd)
            continue;
        const juce::Rectangle<int> column { clip.getX() + i, rowTop, 1, rowEnd - rowTop };
        if (! strip.isEmpty() && column.getX() - strip.getRight() <= maximumGap)
        {
            const auto joined = strip.getUnion (column);
            const auto need = needed + column.getHeight();
            if (joined.getWidth() * joined.getHeight() <= 2 * need + 16 * joined.getWidth())
            {
                strip = joined;
                needed = need;
                continue;
            }
        }
        if (! strip.isEmpty())
            changed.addWithoutMerging (strip);
        strip = column;
        needed = column.getHeight();
    }
    if (strip.isEmpty())
        return;
    changed.addWithoutMerging (strip);

    // JUCE's path filler moves the edges right of the clip's bounds into the bounds' last column, so
    // that column's pixels depend on where the clip ends. One pixel in the clip's last column makes
    // a repaint's bounds end where a full paint's do.
    changed.addWithoutMerging ({ clip.getRight() - 1, clip.getCentreY(), 1, 1 });
}
} // namespace wek::spec::display
