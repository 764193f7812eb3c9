#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::ui
{
/** Marquee speed in px per second. */
inline constexpr float marqueeSpeed = 32.0f;
/** What stands between the end of a scrolling text and its next beginning. */
inline constexpr const char* marqueeSeparator = " :: ";

/** [message thread] Draws a text into an area with the context's current font, never cut: a text
    that fits is drawn with the justification; a wider one scrolls left as a marquee (text, " :: ",
    text) at 32 px per second, left-aligned and vertically centred. The font serves only for
    measuring. time is in seconds since the text last changed, or negative for the current clock;
    with leadIn the marquee first stands a quarter of the area to the right. Returns true while the
    text runs as a marquee and needs further repaints. */
bool drawLoopingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                      juce::Justification justification, double time, bool leadIn);

/** [message thread] The left shift in px of a marquee at a time in seconds: time·32 minus the
    lead, wrapped into the loop width once it is not negative. */
float marqueeOffset (double time, float lead, float loopWidth);

/** [message thread] Asks for one repaint of the component 16 ms later, unless one is pending
    (the caller's flag says so) or the component is not showing. The posted call does nothing once
    the component is gone. */
void scheduleMarqueeRepaint (juce::Component& component, bool& pendingFlag);
} // namespace wek::ui
