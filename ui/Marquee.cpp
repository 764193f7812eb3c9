/*
 * Draws text that fits normally; wider text is drawn as two copies of text plus separator, shifted
 * by a time-based offset and clipped to the area. scheduleMarqueeRepaint keeps the animation going
 * with one delayed repaint at a time, guarded by a flag that belongs to the caller.
 */
#include "ui/Marquee.h"

#include "ui/Font.h"
#include "ui/UiEnvironment.h"

#include <cmath>

namespace wek::ui
{
float marqueeOffset (double time, float lead, float loopWidth)
{
    // For example, at a time of 2 s the shift is 64 px; with a lead of 25 it becomes 39, and with
    // a loop width of 30 it wraps to 9. Before the lead has elapsed the offset is negative and the
    // text stands to the right.
    auto offset = static_cast<float> (time) * marqueeSpeed - lead;
    if (offset >= 0.0f && loopWidth > 0.0f)
        offset = std::fmod (offset, loopWidth);
    return offset;
}

bool drawLoopingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                      juce::Justification justification, double time, bool leadIn)
{
    if (text.isEmpty() || area.getWidth() <= 0 || area.getHeight() <= 0)
        return false;

    // Text that fits is drawn once and asks for no further repaints.
    if (measuredTextWidth (text, font) <= area.getWidth())
    {
        g.drawText (text, area, justification, false);
        return false;
    }

    const auto loopText = text + marqueeSeparator;
    const auto loopWidth = measuredTextWidth (loopText, font);

    // A negative or NaN time falls back to the clock, counted in seconds.
    if (time < 0.0 || std::isnan (time))
        time = uiEnvironment().nowMs() * 0.001;

    const auto lead = leadIn ? static_cast<float> (area.getWidth()) * 0.25f : 0.0f;
    const auto offset = marqueeOffset (time, lead, static_cast<float> (loopWidth));

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    // The first copy starts offset pixels to the left of the area.
    auto box = juce::Rectangle<float> (static_cast<float> (area.getX()) - offset, static_cast<float> (area.getY()),
                                       static_cast<float> (loopWidth + 1), static_cast<float> (area.getHeight()));
    g.drawText (loopText, box, juce::Justification::centredLeft, false);
    // The second copy begins where the first ends, so after the wrap the area is never left blank.
    g.drawText (loopText, box.translated (static_cast<float> (loopWidth), 0.0f), juce::Justification::centredLeft, false);
    return true;
}

void scheduleMarqueeRepaint (juce::Component& component, bool& pendingFlag)
{
    // The flag allows only one posted repaint at a time; hidden components get none, which stops
    // the loop.
    if (pendingFlag || ! uiEnvironment().isShowing (component))
        return;

    pendingFlag = true;
    uiEnvironment().callAfterDelay (16, [safe = juce::Component::SafePointer<juce::Component> (&component), flag = &pendingFlag]
                                    {
                                        // The flag belongs to the component: touch it only while it lives.
                                        if (auto* c = safe.getComponent())
                                        {
                                            *flag = false;
                                            c->repaint();
                                        }
                                    });
}
} // namespace wek::ui
