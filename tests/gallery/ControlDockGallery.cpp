// The control dock on a real processor and settings panel: expanded under eight columns with a
// pinned value tile, value box and buttons (one lit, one disabled in realtime mode) and empty slot
// frames; then collapsed to a vertical dock of five places with the clip light on; then sorting,
// the dragged tile marked.
#include "Gallery.h"

#include "processor/PluginProcessor.h"
#include "settings/ControlDock.h"
#include "settings/DockSortOverlay.h"
#include "settings/SettingsPanel.h"
#include "tests/support/SetParameter.h"

namespace
{
using namespace wek;

// Renders the control dock bound to a real processor and settings panel. Each page first writes
// dock and column properties into the processor's state tree, then calls renderDock with the
// dock's bounds and an arrange callback. renderDock builds the panel, marks five of its controls,
// pauses the spectrum processor and constructs the dock. It then advances 200 ms of simulated
// time, runs the callback, and snapshots only the dock's rectangle of the window. The panel and
// dock live in an inner scope, so both are destroyed before the window leaves the simulated
// screen.
juce::Image renderDock (ui::SimulatedUiEnvironment& environment, PluginProcessor& processor, juce::Rectangle<int> dockBounds,
                        const std::function<void (SettingsPanel&, ControlDock&)>& arrange)
{
    // The window reaches the dock's bottom-right corner, so the dock's bounds lie inside it.
    juce::Component window;
    window.setBounds (0, 0, dockBounds.getRight(), dockBounds.getBottom());
    window.setVisible (true);
    environment.addScreen (window);
    juce::Image image;
    {
        SettingsPanel panel (processor);
        panel.setBounds (0, 0, 1200, 700);
        // Each of these five controls has onToggleMark called exactly once, before the dock
        // exists.
        panel.freezeButton.onToggleMark();
        panel.specFreqSection.slope.getValueBox().onToggleMark();
        panel.overallFullBox.onToggleMark();
        panel.scopSection.zoomHoriz.onToggleMark();
        panel.specFreqSection.fftSize.getValueBox().onToggleMark();
        processor.specProcessor.paused.store (true); // FREEZE lit through the mirroring
        // Runs after the paused flag is stored, so the panel reads the new value.
        panel.refreshExternalState();

        // Declared after the panel, so it is destroyed before the panel it refers to.
        ControlDock dock (processor, panel);
        window.addAndMakeVisible (dock);
        dock.setBounds (dockBounds);
        dock.refresh();
        environment.advance (200.0);
        arrange (panel, dock);
        // Only the dock's rectangle of the window is captured, children included, at scale 1.
        image = window.createComponentSnapshot (dockBounds, true, 1.0f);
    }
    environment.removeScreen (window);
    return image;
}

WEK_GALLERY_PAGE ("control-dock-expanded")
{
    PluginProcessor processor;
    // Ten columns are set before the dock is built; the bounds match: 10 x 88 = 880 px wide, 96
    // high.
    processor.parameters.state.setProperty ("wek.settings.columns", 10, nullptr);
    return renderDock (environment, processor, { 0, 0, 10 * 88, 96 }, [] (SettingsPanel&, ControlDock&) {});
}

WEK_GALLERY_PAGE ("control-dock-vertical")
{
    PluginProcessor processor;
    // Dock-only and vertical flags plus five places give a 96 px wide dock, 104 + 5 x 88 = 544 px
    // high.
    processor.parameters.state.setProperty ("wek.dock.only", true, nullptr);
    processor.parameters.state.setProperty ("wek.dock.vertical", true, nullptr);
    wek::test::setPlainValue (processor, "unit/main/dock-count", 5.0f);
    return renderDock (environment, processor, { 0, 0, 96, 104 + 5 * 88 },
                       [&environment, &processor] (SettingsPanel&, ControlDock& dock)
                       {
                           // One clip is counted, 34 ms of simulated time pass, then resized lays
                           // the dock out again before the snapshot.
                           processor.clipCounter.fetch_add (1);
                           environment.advance (34.0);
                           dock.resized();
                       });
}

WEK_GALLERY_PAGE ("control-dock-sorting")
{
    PluginProcessor processor;
    processor.parameters.state.setProperty ("wek.settings.columns", 10, nullptr);
    return renderDock (environment, processor, { 0, 0, 10 * 88, 96 },
                       [] (SettingsPanel&, ControlDock& dock)
                       {
                           // sendNotificationSync runs the toggle's handlers before the overlay is
                           // fetched.
                           dock.sortToggle.setToggleState (true, juce::sendNotificationSync);
                           auto& overlay = dock.getOverlay();
                           const auto source = juce::Desktop::getInstance().getMainMouseSource();
                           // The press is at (100, 40) in overlay coordinates, with the mouse-down
                           // position at the same point.
                           const juce::MouseEvent press (source, { 100.0f, 40.0f }, juce::ModifierKeys::leftButtonModifier,
                                                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &overlay, &overlay, juce::Time(),
                                                         { 100.0f, 40.0f }, juce::Time(), 1, false);
                           // The press goes to dock.drag with 0 and the move with 1 as the second
                           // argument.
                           dock.drag (press, 0);
                           // The move keeps the mouse-down position at (100, 40) and sets the drag
                           // flag, so the event lies 100 px right of its press.
                           const juce::MouseEvent move (source, { 200.0f, 40.0f }, juce::ModifierKeys::leftButtonModifier,
                                                        1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &overlay, &overlay, juce::Time(),
                                                        { 100.0f, 40.0f }, juce::Time(), 1, true);
                           dock.drag (move, 1);
                       });
}
} // namespace
