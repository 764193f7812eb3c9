// The control button in its plain and tile looks, pressed, held, inert and marked, and the choice
// pop-up over an anchor.
#include "Gallery.h"

#include "ui/ChoicePopup.h"
#include "ui/ControlButton.h"
#include "ui/Palette.h"

namespace
{
using namespace wek;

// Renders the control button's plain and tile looks and the choice pop-up into labelled image
// sheets. Each button page walks a table of states, building one button per row inside a window
// the simulated environment counts as on screen. It sets the button's toggle and interaction
// state, optionally presses it with a synthetic mouse event, and copies its snapshot into the
// numbered sheet cell. Presses are never released, so the pressed or held look is what gets
// captured. The pop-up page paints its own outline of the anchor and lays the pop-up's snapshot
// over it.
const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

// Event from the main mouse source, in the component's own coordinates, with the component as both
// target and originator. The mouse-down position equals the current one, the click count is 1, it
// is not a drag, and it has no modifiers unless given.
juce::MouseEvent eventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false);
}

/** Paints a button into cell i of the sheet and labels it. */
void drawCell (gallery::Sheet& sheet, int index, juce::Component& component, const char* label)
{
    {
        // The inner scope ends this Graphics context on sheet.image before sheet.label runs on the
        // same image.
        juce::Graphics g (sheet.image);
        g.drawImageAt (gallery::snapshot (component), sheet.cell (index).getX(), sheet.cell (index).getY());
    }
    sheet.label (index, label);
}

/** A window the simulated environment counts as on screen for the lifetime of the object. */
struct ScreenWindow
{
    // Bounds and visibility are set before addScreen, so the window is already showing at its
    // final size when it is registered.
    ScreenWindow (ui::SimulatedUiEnvironment& env, int width, int height) : environment (env)
    {
        window.setBounds (0, 0, width, height);
        window.setVisible (true);
        environment.addScreen (window);
    }
    // The destructor body runs before the window member is destroyed, so the window is removed
    // from the environment while it still exists.
    ~ScreenWindow() { environment.removeScreen (window); }

    ui::SimulatedUiEnvironment& environment;
    juce::Component window;
};

WEK_GALLERY_PAGE ("ui-control-button-plain")
{
    struct State
    {
        const char* label;
        bool on, inert, pressed;
    };
    // Rows are label, on, inert and pressed; inert becomes setInteractionEnabled (false).
    const State states[] = { { "off", false, false, false }, { "on", true, false, false }, { "pressed", false, false, true },
                             { "inert", false, true, false }, { "inert on", true, true, false } };
    // Three columns of 140x24 cells, one per state: five cells in two rows.
    gallery::Sheet sheet (3, { 140, 24 }, (int) std::size (states));
    ScreenWindow screen (environment, 400, 100);
    auto& window = screen.window;
    for (int i = 0; i < (int) std::size (states); ++i)
    {
        // Only the first cell ("off") gets a caption too long for 140 px.
        ControlButton button (i == 0 ? "A LONG CAPTION THAT SCROLLS" : "SWITCH");
        window.addAndMakeVisible (button);
        // Bounds equal the cell size, so the snapshot fills its cell exactly.
        button.setBounds (0, 0, 140, 24);
        button.setToggleState (states[i].on, juce::dontSendNotification);
        button.setInteractionEnabled (! states[i].inert);
        if (states[i].pressed)
            button.mouseDown (eventAt (button, { 20, 10 }, leftButton));
        drawCell (sheet, i, button, states[i].label);
    }
    return sheet.image;
}

WEK_GALLERY_PAGE ("ui-control-button-tile")
{
    struct State
    {
        const char* label;
        bool toggles, on, held, inert, marked;
    };
    // Rows are label, toggles, on, held, inert and marked; rows that do not toggle get the "CLEAR"
    // caption.
    const State states[] = { { "toggle off", true, false, false, false, false }, { "toggle on", true, true, false, false, false },
                             { "held: reset", false, false, true, false, false }, { "inert", true, true, false, true, false },
                             { "marked", true, false, false, false, true }, { "action", false, false, false, false, false } };
    gallery::Sheet sheet (3, { 80, 80 }, (int) std::size (states));
    ScreenWindow screen (environment, 400, 200);
    auto& window = screen.window;
    for (int i = 0; i < (int) std::size (states); ++i)
    {
        ControlButton button (states[i].toggles ? "FREEZE" : "CLEAR");
        button.setClickingTogglesState (states[i].toggles);
        button.setSquareStyle (true);
        window.addAndMakeVisible (button);
        button.setBounds (0, 0, 80, 80);
        button.setToggleState (states[i].on, juce::dontSendNotification);
        button.setInteractionEnabled (! states[i].inert);
        // The lambda captures the row's flag by value and returns it on every call.
        button.isMarked = [marked = states[i].marked] { return marked; };
        button.onReset = [] {};
        if (states[i].held)
        {
            // Press at the centre of the 80x80 tile, then let 600 ms of simulated time pass
            // without a release before the snapshot.
            button.mouseDown (eventAt (button, { 40, 40 }, leftButton));
            environment.advance (600);
        }
        drawCell (sheet, i, button, states[i].label);
    }
    return sheet.image;
}

WEK_GALLERY_PAGE ("ui-choice-popup")
{
    ScreenWindow screen (environment, 320, 300);
    auto& window = screen.window;
    // Anchor rectangle (100, 130, 140x24), six options, and a flag per option that is false for
    // "8192" and "16384".
    ChoicePopup popup ({ 100, 130, 140, 24 }, { "512", "1024", "2048", "4096", "8192", "16384" }, { true, true, true, true, false, false },
                       2, {}, {});
    window.addAndMakeVisible (popup);
    // The pop-up covers the whole 320x300 window, so its snapshot lines up with the image at (0,
    // 0).
    popup.setBounds (window.getLocalBounds());
    environment.advance (200);

    juce::Image image (juce::Image::ARGB, 320, 300, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (ui::background);
    g.setColour (ui::light);
    // The outline is 2 px outside the anchor given to the pop-up: (98, 128, 144x28).
    g.drawRect (juce::Rectangle<int> { 100, 130, 140, 24 }.expanded (2), 1);
    g.drawImageAt (gallery::snapshot (popup), 0, 0);
    return image;
}
} // namespace
