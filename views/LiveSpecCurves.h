#pragma once

#include "engines/SpecProcessor.h"
#include "views/CurveChange.h"
#include "views/SpecDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace wek::spec
{
/** Everything besides the engine's data that the curve view's paint depends on: which channel
    views and types the two curves show and where, their colours, the curve settings, the plot and
    the cursor lines switched on. Numbers compare exactly: any change repaints the whole view. */
struct LiveCurvesLook
{
    int firstView = 0, secondView = 0;
    bool firstMaximum = false, secondMaximum = false;
    /** The plot split into halves; the second curve shown (always in halves). */
    bool halves = false, secondShown = false;
    display::CurveSettings settings;
    juce::Colour stroke1, stroke2, fill1, fill2;
    juce::Rectangle<float> plot, upper, lower;
    bool cursorAcross = false, cursorAlong = false, cursorNote = false;

    bool operator== (const LiveCurvesLook& other) const noexcept;
};

/** The live curves the curve view shows: the engine's frame they were taken from (copied, so the
    audio thread publishes on meanwhile), their geometry and the look. A paint draws exactly these,
    so a repaint of a part of the view matches the rest; a new frame replaces them and tells which
    parts of the plot that changes. Message thread only. */
class LiveSpecCurves
{
public:
    /** [message thread] Whether curves were taken with this look. */
    bool shows (const LiveCurvesLook& look) const noexcept { return current.taken && current.look == look; }
    /** [message thread] The look of the curves shown (defaults before the first take). */
    const LiveCurvesLook& getLook() const noexcept { return current.look; }

    /** [message thread] Takes the engine's newest frame with a look and builds both curves. */
    void take (const SpecProcessor& engine, double sampleRate, const LiveCurvesLook& look);

    /** [message thread] Takes the engine's newest frame with the look of the curves shown and adds
        the parts of the plot whose pixels may change to `changed`. False when that cannot be told
        in parts (then the whole view is to be repainted). */
    bool advance (const SpecProcessor& engine, double sampleRate, juce::RectangleList<int>& changed);

    /** [message thread] Paints the second curve (if shown) under the first. */
    void paint (juce::Graphics& g) const;

private:
    struct Frame
    {
        bool taken = false;
        LiveCurvesLook look;
        std::vector<float> first, second;
        display::CurveGeometry firstCurve, secondCurve;
    };
    Frame current, next;
    display::CurveChange change;

    static void takeInto (Frame& frame, const SpecProcessor& engine, double sampleRate, const LiveCurvesLook& look);
};
} // namespace wek::spec
