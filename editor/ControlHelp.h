#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstring>

namespace wek::ui
{
/** Hover help: while Ctrl and Shift are held, a dark strip near the top of the owner window shows,
    in capitals, what the control under the mouse does. The text comes from the component property
    "controlHelp", from two fixed tables (by component name or ID, and by caption) and from rules on
    the control's kind and caption. A plain member of its owner, which calls update() on its timer
    and paint() from its paintOverChildren. The modifier keys, the clock and the component under the
    mouse come from the UI environment. Message thread only. */
class ControlHelp
{
public:
    /** One table entry: a key and its help text. */
    struct Hint
    {
        const char* key;
        const char* text;
    };

    /** The strip: x, y and height in px in the owner's coordinates; its width is the owner's width
        less twice x. */
    static constexpr int stripX = 8, stripY = 16, stripHeight = 24;
    /** A text too long for the strip stands still this long after it changed, in ms. */
    static constexpr double marqueeHoldMs = 800.0;

    /** [message thread] Finds the help text of the control under the mouse and repaints the strip
        when it changes; clears it when help is off, the owner is hidden or Ctrl and Shift are not
        both held. While a mouse button is held or a value drag hides the cursor the text stays. */
    void update (juce::Component& owner, bool enabled);

    /** [message thread] Draws the strip over the owner's children; nothing while no text shows. */
    void paint (juce::Graphics& g, juce::Component& owner);

    /** [message thread] The help text of one component on its own (its parents are not asked);
        empty when it has none. */
    static juce::String describe (juce::Component& component);

    /** The text of the first hint whose key equals key byte for byte; empty when none does. */
    template <std::size_t N>
    static juce::String lookup (const juce::String& key, const Hint (&table)[N])
    {
        const auto* raw = key.toRawUTF8();
        for (const auto& hint : table)
            if (std::strcmp (hint.key, raw) == 0)
                return juce::String::fromUTF8 (hint.text);
        return {};
    }

    /** [message thread] A caption as the tables key it: line feeds, carriage returns and hyphens
        become spaces, then trimmed and upper-cased ("COMPEN\nSATION" gives "COMPEN SATION"). */
    static juce::String caption (const juce::String& text);

    /** Texts by component name or component ID. */
    static const Hint identities[7];
    /** Texts by caption. */
    static const Hint labels[41];

    /** The text shown now, upper-cased; empty while the strip is hidden. */
    const juce::String& getText() const noexcept { return text; }
    /** When the text last changed, in ms of the high-resolution counter. */
    double getChangeTime() const noexcept { return changeTime; }

private:
    void clear (juce::Component& owner);

    juce::String text;
    double changeTime = 0.0;
    bool marqueeRepaintPending = false;
};
} // namespace wek::ui
