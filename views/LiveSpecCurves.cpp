/*
 * Takes the engine's published live spectrum into a frame that holds copied bins and built curve
 * geometry, and keeps two frames so that a paint always draws the one taken last. takeInto holds
 * the published data only while copying bins and builds the geometry afterwards from the frame's
 * own copy. take sets a new look, while advance reuses the shown look, swaps the two frames and
 * asks the curve-change finder which plot areas differ between the old and new curves.
 */
#include "views/LiveSpecCurves.h"

namespace wek::spec
{
// Compares every field exactly, including colours and rectangles, so any change makes shows()
// false and a fresh take is needed.
bool LiveCurvesLook::operator== (const LiveCurvesLook& o) const noexcept
{
    const auto& s = settings;
    const auto& t = o.settings;
    const auto sameSettings = s.low == t.low && s.high == t.high && s.rangeLow == t.rangeLow && s.rangeHigh == t.rangeHigh
                           && s.slope == t.slope && s.scale == t.scale && s.smoothing == t.smoothing
                           && s.antiAlias == t.antiAlias && s.filled == t.filled;
    return sameSettings && firstView == o.firstView && secondView == o.secondView && firstMaximum == o.firstMaximum
        && secondMaximum == o.secondMaximum && halves == o.halves && secondShown == o.secondShown && stroke1 == o.stroke1
        && stroke2 == o.stroke2 && fill1 == o.fill1 && fill2 == o.fill2 && plot == o.plot && upper == o.upper
        && lower == o.lower && cursorAcross == o.cursorAcross && cursorAlong == o.cursorAlong && cursorNote == o.cursorNote;
}

void LiveSpecCurves::takeInto (Frame& frame, const SpecProcessor& engine, double sampleRate, const LiveCurvesLook& look)
{
    int fftSize = 0;
    {
        // Held only while copying: the audio thread publishes into the other frames meanwhile.
        const auto published = engine.readPublishedLive();
        fftSize = published.fftSize();
        // Picks the maximum or the average buffer of one channel view and copies exactly bins()
        // floats from it.
        const auto copy = [&] (std::vector<float>& target, int view, bool maximum)
        {
            const auto* source = maximum ? published.publishedMaximum (view) : published.publishedAverage (view);
            target.assign (source, source + published.bins());
        };
        copy (frame.first, look.firstView, look.firstMaximum);
        if (look.secondShown)
            copy (frame.second, look.secondView, look.secondMaximum);
        else
            frame.second.clear();
    }
    frame.look = look;
    frame.taken = true;
    // The geometry is built only after the published scope has closed, so the audio thread is
    // never held up while it is built.
    frame.firstCurve = display::buildCurveGeometry (look.settings, frame.first, fftSize, sampleRate, look.upper, true, 0.0f);
    frame.secondCurve = look.secondShown
                          ? display::buildCurveGeometry (look.settings, frame.second, fftSize, sampleRate, look.lower, true, 0.0f)
                          : display::CurveGeometry {};
}

void LiveSpecCurves::take (const SpecProcessor& engine, double sampleRate, const LiveCurvesLook& look)
{
    takeInto (current, engine, sampleRate, look);
}

bool LiveSpecCurves::advance (const SpecProcessor& engine, double sampleRate, juce::RectangleList<int>& changed)
{
    if (! current.taken)
    {
        takeInto (current, engine, sampleRate, current.look);
        // Before any take there is no previous curve to compare with, so this frame reports no
        // partial change and the whole view is repainted.
        return false;
    }
    takeInto (next, engine, sampleRate, current.look);
    // After the swap, next holds the frame shown until now, so it is passed as the old curve
    // below.
    std::swap (current, next);
    // The second curve is searched first, and && skips the first curve once that fails. Any
    // failure empties changed, so the caller falls back to a full repaint.
    const auto found = change.find (next.secondCurve, current.secondCurve, changed)
                    && change.find (next.firstCurve, current.firstCurve, changed);
    if (! found)
        changed.clear();
    return found;
}

void LiveSpecCurves::paint (juce::Graphics& g) const
{
    const auto& look = current.look;
    if (look.secondShown)
        display::paintCurveGeometry (g, current.secondCurve, look.stroke2, look.fill2);
    display::paintCurveGeometry (g, current.firstCurve, look.stroke1, look.fill1);
}
} // namespace wek::spec
