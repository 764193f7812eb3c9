#pragma once

#include "views/SpecDisplay.h"

#include <vector>

namespace wek::spec::display
{
/** Finds where the pixels of a painted curve can change when the curve's geometry is replaced by
    a newer one built with the same settings in the same area and painted in the same colours, so a
    view repaints only there. Each pixel column of a curve is drawn from the parts of the outline
    and the fill edge that cross it (CurveRaster draws the outline column by column; the fill's
    coverage in a column follows from its top edge there), and below the lowest of them the fill is
    the same for both; a column is changed when a part crossing it is not in the other geometry,
    from the highest to the lowest point any part crossing it reaches in either geometry, with a
    margin. Scratch buffers are kept between calls. Message thread only. */
class CurveChange
{
public:
    /** Rows added above and below what the crossing parts reach, in logical px: the outline's band
        extends at most half its 1 px thickness beyond its centre line. */
    static constexpr int margin = 2;

    /** [message thread] Adds the changed areas (logical coordinates, within the curves' clip) to
        changed, as few rectangles with little waste, and when there are any, one pixel in the
        clip's last column (so the bounds of a repaint end where a full paint's end). Returns false, adding nothing, when the two
        differ in a way columns cannot tell: the drawing mode, the clip, or whether there is a fill
        or where it starts, ends and stands; then the whole area is to be repainted. */
    bool find (const CurveGeometry& before, const CurveGeometry& after, juce::RectangleList<int>& changed);

private:
    struct Segment
    {
        juce::Point<float> a, b;
        bool operator== (const Segment& other) const noexcept { return a == other.a && b == other.b; }
    };
    std::vector<Segment> earlier, later;
    /** Per column of the clip: the highest and lowest y reached, and whether it changed. */
    std::vector<float> top, bottom;
    std::vector<char> changedColumn;
    juce::Rectangle<int> clip;

    bool findSmooth (const CurveGeometry& before, const CurveGeometry& after);
    bool findPixelExact (const CurveGeometry& before, const CurveGeometry& after);
    void reach (const Segment& segment, bool changes);
    void reachRows (int column, float high, float low, bool changes);
    void addStrips (juce::RectangleList<int>& changed) const;
};
} // namespace wek::spec::display
