#pragma once

#include "settings/ControlDock.h"
#include "ui/ControlButton.h"
#include "ui/NumericValueBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AboutPanel;

/** A sub-page of the settings window: shows one component it does not own (the slots panel, the
    snapshots content or the about panel) in a vertical viewport without scroll bars, with a BACK
    tile, a VERTICAL SCROLL tile that shows and sets the scroll position and, on request, an INVERT
    SHOW toggle inside the scroll tile. Escape and BACK run the back action. [message thread] */
class SettingsPage : public juce::Component, private juce::ComponentListener
{
public:
    /** Margin around the page's parts, in px. */
    static constexpr int margin = 8;
    /** Side of the BACK and scroll tiles, in px. */
    static constexpr int tileSize = 80;
    /** Height of the INVERT SHOW strip at the bottom of the scroll tile, and its inset, in px. */
    static constexpr int invertStripHeight = 13, invertStripInset = 3;

    /** Builds the page around shown (not owned) and listens to it. */
    explicit SettingsPage (juce::Component& shown);
    ~SettingsPage() override;

    /** Run by BACK and Escape. */
    std::function<void()> onBack;
    /** Run by the owner when the page is closed. */
    std::function<void()> onHide;
    /** Run with the toggle's new state when INVERT SHOW is clicked. */
    std::function<void (bool)> onInvertShow;

    /** The viewport of the page: the wheel never scrolls it directly. */
    class Viewport : public juce::Viewport
    {
    public:
        ~Viewport() override;
        std::function<void()> onVisibleAreaChanged;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
        void visibleAreaChanged (const juce::Rectangle<int>&) override;
    };

    Viewport viewport;
    /** Set when the page shows the about panel: three columns, Escape passed on. */
    AboutPanel* about = nullptr;
    ControlButton back { "BACK" };
    /** Scroll fraction 0..1. */
    juce::Slider scrollSlider;
    wek::ui::NumericValueBox scrollBox { scrollSlider };
    wek::settings::WekDockToggle invertShowToggle { "vertical-scroll-invert-show" };

    /** [message thread] Shows and wires the INVERT SHOW toggle with its initial state. */
    void enableInvertShow (bool initialState);
    /** [message thread] Mirrors the viewport's scroll position into the scroll tile. */
    void syncScroll();
    /** Whether the scroll tile is active (the shown component is taller than the viewport). */
    bool isScrollActive() const noexcept { return scrollActive; }

    /** The fraction one wheel unit moves over a scroll tile of a height, fine or not; 0 when the
        tile is too small to have a travel. */
    static double wheelStep (float deltaY, int boxHeight, bool fine) noexcept;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void scrollTo (double fraction);
    void layOutAboutPanel();

    juce::Component& shown;
    bool scrollActive = true;
};
