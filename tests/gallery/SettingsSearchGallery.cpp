// The settings search open over the real settings panel (a typed caption with the keyboard
// selection on the second hit, the scroll-to-top action), and the slots page: assigned and empty
// slots, a running drag with its drop target, the copied flash and a hovered row.
#include "Gallery.h"

#include "processor/PluginProcessor.h"
#include "settings/SettingsPanel.h"
#include "settings/SlotsPanel.h"

namespace
{
using namespace wek;

// Opens the search on a fresh panel, types the query, refreshes the hits and presses Down `downs`
// times. finishEdit runs only after the snapshot, so the picture still shows the search open.
juce::Image renderSearch (ui::SimulatedUiEnvironment& environment, const juce::String& query, int downs)
{
    PluginProcessor processor;
    juce::Component window;
    window.setBounds (0, 0, 1200, 420);
    window.setVisible (true);
    environment.addScreen (window);
    juce::Image image;
    {
        SettingsPanel panel (processor);
        window.addAndMakeVisible (panel);
        panel.setBounds (window.getLocalBounds());
        // The clock runs 200 ms after the panel is placed and before the search opens.
        environment.advance (200.0);
        auto& search = panel.searchBox;
        search.beginEdit();
        // The text is set without a change notification, so refreshMatches has to be called by
        // hand to compute the hits.
        static_cast<juce::TextEditor&> (search.getInput()).setText (query, false);
        search.refreshMatches();
        for (int i = 0; i < downs; ++i)
            search.handleKey (juce::KeyPress (juce::KeyPress::downKey));
        // Snapshots the whole window, children included, at scale 1.
        image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        search.finishEdit();
    }
    // The panel has already been destroyed at the end of the inner scope before the window leaves
    // the simulated screen.
    environment.removeScreen (window);
    return image;
}

WEK_GALLERY_PAGE ("settings-search-results")
{
    return renderSearch (environment, "FFT-SIZE", 2);
}

WEK_GALLERY_PAGE ("settings-search-scroll-to-top")
{
    return renderSearch (environment, "TOP", 0);
}

WEK_GALLERY_PAGE ("slots-panel")
{
    PluginProcessor processor;
    auto& slots = *processor.hostSlots;
    // Slots 0, 1, 2 and 6 are assigned; all the others stay empty.
    slots.assign (0, "spec/freq/slope");
    slots.assign (1, "scop/time");
    slots.assign (2, "corr/mode");
    slots.assign (6, "scop/opacity");

    juce::Component window;
    // The window is eight 88 px rows tall. The drag offset below uses the same 88 px row step.
    window.setBounds (0, 0, 640, 8 * 88);
    window.setVisible (true);
    environment.addScreen (window);
    juce::Image image;
    {
        juce::Viewport viewport;
        SlotsPanel panel (slots);
        // false means the viewport does not own the panel, which lives on the stack in the same
        // scope.
        viewport.setViewedComponent (&panel, false);
        // Both scroll bars are hidden, but vertical scrolling stays allowed.
        viewport.setScrollBarsShown (false, false, true, false);
        window.addAndMakeVisible (viewport);
        viewport.setBounds (window.getLocalBounds());
        // The width is set to the window's 640 px while the panel keeps its own height.
        panel.setSize (640, panel.getHeight());

        // Row 1 (SLOT 02) copied with Ctrl-click: its name block flashes white.
        const auto event = [] (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, bool dragged, juce::Point<float> down)
        {
            // Every event has one click and both of its times set to now. The position is in the
            // row's own coordinates.
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, dragged);
        };
        const juce::ModifierKeys ctrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
        auto& copied = panel.getRow (1);
        // Down and up at the same point, with no drag, make a plain Ctrl-click.
        copied.mouseDown (event (copied, { 200, 40 }, ctrl, false, { 200, 40 }));
        copied.mouseUp (event (copied, { 200, 40 }, ctrl, false, { 200, 40 }));

        // Row 3 (SLOT 03) dragged over row 5 (SLOT 05).
        auto& dragged = panel.getRow (2);
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        dragged.mouseDown (event (dragged, { 200, 40 }, left, false, { 200, 40 }));
        // The drag moves 20 px right and two 88 px rows down, from y 40 to y 216, while the down
        // position stays at the start.
        dragged.mouseDrag (event (dragged, { 220, 40 + 2 * 88 }, left, true, { 200, 40 }));
        juce::Desktop::getInstance().beginDragAutoRepeat (0);
        environment.advance (20.0);
        image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        // The drag begun above is cancelled before the panel is destroyed.
        panel.cancelDrag();
    }
    environment.removeScreen (window);
    return image;
}
} // namespace
