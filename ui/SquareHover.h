#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::ui::square
{
/** A debounced hover flag for a component or one rectangle of it (a tile's caption, a rail thumb,
    a slot strip): hover shows 50 ms after the pointer settles in the area; leaving it ends hover
    at once, or 50 ms later with holdOnExit. The owner writes area and active, calls update() at the
    start of its paint and reads hovered; the tracker repaints the owner itself when a mouse event
    or the end of a debounce may have changed something. Message thread only. */
class Hover : public juce::MouseListener, private juce::Timer
{
public:
    /** Follows the mouse events of the owner and all its children. */
    Hover (juce::Component& owner, bool holdOnExit);
    ~Hover() override;

    /** [message thread] Evaluates the pointer against the area and starts or cancels a debounce. */
    void update();

    juce::Component& owner;
    /** The tracked rectangle in owner coordinates. */
    juce::Rectangle<int> area;
    /** Pointer position of the last mouse event, owner coordinates. */
    juce::Point<float> lastLocalPosition;
    /** Screen mouse position read at the last mouse event. */
    juce::Point<int> lastScreenPosition;
    /** Leaving the area is debounced like entering it. */
    const bool holdOnExit;
    /** The owner's own events say the pointer is over it. */
    bool mouseOver = false;
    /** Written by the owner before each update; while false nothing is hovered. */
    bool active = false;
    /** The last evaluated state. */
    bool rawHovered = false;
    /** The debounced state the owner paints. */
    bool hovered = false;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    void handle (const juce::MouseEvent&, bool over);
    bool timerRunning();

    JUCE_DECLARE_NON_COPYABLE (Hover)
};
} // namespace wek::ui::square
