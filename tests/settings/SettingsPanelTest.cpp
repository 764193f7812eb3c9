/*
 * Exercises SettingsPanel on a real PluginProcessor: the order its tiles are registered in, the
 * owner callbacks each tile action raises, the change gestures a host would see, the queued
 * display choice, pinning into the state tree, crossover ordering, and the mirroring of engine and
 * parameter state. PanelRig builds a panel inside a simulated window, and every owner callback and
 * offline route appends one line to a log, so a test can compare the log with an expected
 * sequence. HostGestures and hostWrite play the host: the first counts the gesture and change
 * notifications the processor sends out, and the second delivers a value the way a host wrapper
 * does. Several tests run the JUCE message loop briefly, because the panel delivers display
 * choices and crossover corrections asynchronously.
 */
#include "settings/SettingsPanel.h"

#include "editor/Animation.h"
#include "settings/SectionRig.h"
#include "state/ProcessorTestAccess.h"
#include "ui/GestureTestSupport.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using wek::settings::SettingsPanel;
using Row = SettingsPanel::SettingsRow;

/** Counts every change gesture the host would see, over all parameters. */
struct HostGestures : juce::AudioProcessorListener
{
    // Registers in the constructor and unregisters in the destructor, so counting covers exactly
    // this object's lifetime. The processor must outlive it.
    explicit HostGestures (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostGestures() override { processor.removeListener (this); }
    // Counts every parameter change the processor reports, whether or not it falls inside a
    // gesture. The parameter-sync test relies on this to show that mirroring sends nothing back.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    // Required by the listener interface; processor-wide changes are not counted.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Begins and ends are counted separately, so a test can check that they pair up.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    juce::AudioProcessor& processor;
    int begins = 0, ends = 0, changes = 0;
};

/** A value set by the host, delivered as the host's wrapper delivers it: set, then announced to
    the parameter's and the processor's listeners. */
void hostWrite (PluginProcessor& processor, const char* id, float normalised)
{
    // The value is normalised to 0..1, not a plain value. The parameter is looked up by id on the
    // given processor.
    auto& parameter = wek::test::parameter (processor, id);
    // setValue only stores the value. The following call is what the panel's tiles and the
    // processor's listeners hear, so without it no listener would learn of the write.
    parameter.setValue (normalised);
    parameter.sendValueChangedMessageToListeners (normalised);
}

/** A panel on a real processor inside a simulated window, every owner callback and offline route
    writing one line into the log. */
struct PanelRig
{
    // By default the panel occupies 1200 by 900 of a 2200 by 1000 simulated window.
    explicit PanelRig (juce::Rectangle<int> bounds = { 0, 0, 1200, 900 })
    {
        auto& p = panel;
        // Each callback copies this lambda, and the lambda writes into this rig's log through the
        // captured this. The rig must therefore stay where it was constructed.
        const auto note = [this] (std::string line) { log.push_back (std::move (line)); };
        // Counted rather than logged, so the exact log comparisons in the action cases never
        // include view changes.
        p.onViewChanged = [this] { ++viewChanges; };
        p.onAlwaysOnTopChanged = [note] { note ("onAlwaysOnTopChanged"); };
        p.onShowSlots = [note] { note ("onShowSlots"); };
        p.onShowSnapshots = [note] { note ("onShowSnapshots"); };
        p.onOfflineTakeChanged = [note] { note ("onOfflineTakeChanged"); };
        // std::to_string turns the bool into 0 or 1, which gives lines such as onFreezeChanged(1).
        p.onFreezeChanged = [note] (bool on) { note ("onFreezeChanged(" + std::to_string (on) + ")"); };
        p.onViewSettingsChanged = [note] { note ("onViewSettingsChanged"); };
        p.onBandLayoutChanged = [note] { note ("onBandLayoutChanged"); };
        p.onNormalizeAllChanged = [note] (bool on) { note ("onNormalizeAllChanged(" + std::to_string (on) + ")"); };
        p.onDisplayChosen = [note] (int d) { note ("onDisplayChosen(" + std::to_string (d) + ")"); };
        p.onModeChanged = [note] { note ("onModeChanged"); };
        p.onScopeSlopeChanged = [note] { note ("onScopeSlopeChanged"); };
        // The caption goes into the line as it stands, including any line break, as in DOCK\nSIZE.
        p.onChoiceRequest = [note] (ParameterControl& c) { note ("onChoiceRequest(" + c.getCaption().toStdString() + ")"); };
        p.onResetRequest = [note] (ParameterControl& c) { note ("onResetRequest(" + c.getCaption().toStdString() + ")"); };
        p.onTextEditorFocus = [note] (bool on) { note ("onTextEditorFocus(" + std::to_string (on) + ")"); };
        // The offline routes are logged too, so a test can check the order of catalogue refresh,
        // source sync and worker cancel relative to onModeChanged.
        p.offlineRoutes.updateCatalogue = [note] (bool force) { note ("updateCatalogue(" + std::to_string (force) + ")"); };
        p.offlineRoutes.syncSources = [note] { note ("syncSources"); };
        p.offlineRoutes.cancelWorkers = [note] { note ("cancelWorkers"); };
        // The panel is added to the window only after every callback is installed.
        window.add (panel, bounds);
    }

    void click (ControlButton& button)
    {
        // Press with the left button held, then release with no modifiers, both at (40, 30) on the
        // button.
        button.mouseDown (wek::test::mouseEventAt (button, { 40, 30 }, juce::ModifierKeys::leftButtonModifier, 1, false, { 40, 30 }));
        button.mouseUp (wek::test::mouseEventAt (button, { 40, 30 }, {}, 1, false, { 40, 30 }));
        // Advances the simulated environment by 1.0 after the release, so anything it schedules
        // has a chance to run before the test checks.
        environment.advance (1.0);
    }
    // A tap goes through the simulated pointer at (40, 40) on the value box, rather than calling a
    // handler directly.
    void tap (wek::ui::NumericValueBox& box) { wek::test::Pointer (environment, box).click ({ 40.0f, 40.0f }); }
    void setPlain (const char* id, float value) { wek::test::setPlain (processor, id, value); }
    float plain (const char* id) { return wek::test::plain (processor, id); }
    // Setting haveCatalogue on the processor's track bridge is what lets offline mode reach the
    // catalogue route in the mode cases.
    void makeOfflineAvailable() { PluginProcessorTestAccess::ownTrackBridge (processor).haveCatalogue = true; }
    // The index is not range-checked.
    Row& row (int index) { return *panel.rows[(size_t) index]; }

    // Declaration order matters. The environment comes before the window, and the processor before
    // the panel, which is built from it. Destruction runs in reverse, so the panel goes before the
    // processor.
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment, { 0, 0, 2200, 1000 } };
    PluginProcessor processor;
    SettingsPanel panel { processor };
    std::vector<std::string> log;
    int viewChanges = 0;
};
} // namespace

namespace
{
//==============================================================================
TEST (SettingsPanel, FreshPanelRegistersEveryTileInOrderThenTheRows)
{
    // Built without PanelRig, so none of the owner callbacks are installed; the check below
    // depends on that.
    wek::ui::SimulatedUiEnvironment environment;
    PluginProcessor processor;
    SettingsPanel panel (processor);
    auto& p = panel;

    // The fixed MAIN tiles come first, in exactly this order.
    std::vector<juce::Component*> expected { &p.freezeButton,   &p.alwaysOnTopButton,   &p.overallFullBox, &p.clearBox,
                                             &p.compensationControl, &p.screensaverControl, &p.windowWidthBox,
                                             &p.dockSizeControl, &p.oscPanel,  &p.slotsButton, &p.snapshotsButton,
                                             &p.modeControl, &p.displayControl, &p.takeBox,     &p.corrModeControl };
    // The tiles of each section follow in this order, with the scope's crossover tiles last of
    // all, after the levels section.
    for (const auto& list : { p.scopSection.tiles(), p.specFreqSection.tiles(), p.specMapSection.tiles(),
                              p.corrPhaseSection.tiles(), p.corrSignedSection.tiles(), p.corrFreqSection.tiles(),
                              p.lvlsSection.tiles(), p.scopSection.crossoverTiles() })
        expected.insert (expected.end(), list.begin(), list.end());
    // Rows are registered after every tile.
    for (auto& row : p.rows)
        expected.push_back (row.get());

    const auto& children = p.rowsHolder.getChildren();
    // ASSERT rather than EXPECT, so the index loop below never reads past either list.
    ASSERT_EQ ((size_t) children.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (children[(int) i], expected[i]) << "child " << i;

    // The first seven rows carry these titles in this order.
    const char* titles[] = { "MAIN", "ANIM", "FREQ", "MAP", "CORR", "LVLS", "SCOP" };
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (p.rows[i]->getName(), titles[i]);

    // Nothing is installed for the owner yet, and the MAIN tiles carry their identities.
    EXPECT_FALSE (p.onViewChanged || p.onAlwaysOnTopChanged || p.onShowSlots || p.onShowSnapshots
                  || p.onOfflineTakeChanged || p.extraSearchResults || p.onSearchResult || p.onFreezeChanged
                  || p.onViewSettingsChanged || p.onBandLayoutChanged || p.onNormalizeAllChanged || p.onDisplayChosen
                  || p.onModeChanged || p.onScopeSlopeChanged || p.onChoiceRequest || p.onResetRequest
                  || p.onTextEditorFocus);
    // The default is true, so this check passes only if the property is explicitly set to false.
    EXPECT_FALSE ((bool) p.takeBox.getProperties().getWithDefault ("dockAllowed", true));
    EXPECT_EQ (p.windowWidthBox.getName(), "settings.window-width");
    EXPECT_EQ (p.overallFullBox.getName(), "scop.overall-full");
    EXPECT_EQ (p.clearBox.getName(), "scop.clear");
    // -1 means no display choice is waiting to be delivered.
    EXPECT_EQ (p.pendingDisplayChoice, -1);
}

// The editor's names for the callbacks reach the same slots.
TEST (SettingsPanel, EditorSideCallbackNamesAreTheSameCallbacks)
{
    PanelRig rig;
    int layouts = 0;
    // The callback is installed under the editor's name. Changing the crossover count then raises
    // it, just as the XOVERS action case raises onBandLayoutChanged.
    rig.panel.onScopeLayoutChanged = [&] { ++layouts; };
    rig.setPlain ("scop/cross-count", 2.0f);
    EXPECT_EQ (layouts, 1);
}

// Which tiles keep following the selected view or mode and which are fixed to their parameter.
TEST (SettingsPanel, OnlySpectrumCorrelationAndCrossoverTilesFollowTheSelection)
{
    PanelRig rig;
    auto& p = rig.panel;
    // These tiles stay bound to one parameter whatever view or mode is selected.
    for (auto* tile : { &p.compensationControl, &p.modeControl, &p.displayControl, &p.screensaverControl,
                        &p.dockSizeControl, &p.scopSection.slope, &p.lvlsSection.rmsWindow })
        EXPECT_TRUE (tile->isFixedBinding()) << tile->getBaseParameterId();
    // These tiles rebind with the selection. The crossover tile is held by unique_ptr, hence
    // get().
    for (auto* tile : { &p.corrModeControl, &p.specFreqSection.slope, &p.corrSignedSection.avgTime,
                        p.scopSection.crossovers[0].get() })
        EXPECT_FALSE (tile->isFixedBinding()) << tile->getBaseParameterId();
}

//==============================================================================
// Every tile action: the state before, what it writes, which owner callbacks run in which order,
// and how many change gestures the host sees.
struct ActionCase
{
    // Label shown through SCOPED_TRACE when the case fails.
    const char* name;
    // Runs before gestures are counted and before the log is cleared.
    std::function<void (PanelRig&)> before;
    std::function<void (PanelRig&)> act;
    // The exact sequence of log lines the action must produce, compared with ==.
    std::vector<std::string> callbacks;
    std::function<void (PanelRig&)> check;
    // Expected number of gesture begins seen by the host during act; ends must match this number.
    int gestures;
};

// The static vector is built once, on the first call, and shared by every later call.
const std::vector<ActionCase>& actionCases()
{
    using R = PanelRig;
    const auto nothing = [] (R&) {};
    // Builds a check that reads the column count stored on the processor's state tree.
    const auto columnsAre = [] (int n) { return [n] (R& r) { EXPECT_EQ ((int) r.processor.parameters.state.getProperty ("wek.settings.columns"), n); }; };
    // Builds a before step that moves the width slider without notification, so the setup itself
    // writes no state and raises nothing.
    const auto widthAt = [] (double v) { return [v] (R& r) { r.panel.windowWidthSlider.setValue (v, juce::dontSendNotification); }; };
    // Taken together, the width cases show a range from 2 to 12 that wraps in both directions,
    // with a reset to 6. For example, widthAt (12) followed by a step of +1 gives 2.
    static const std::vector<ActionCase> cases {
        { "ALWAYS ON TOP click writes the key", nothing, [] (R& r) { r.click (r.panel.alwaysOnTopButton); },
          { "onAlwaysOnTopChanged" },
          [] (R& r)
          {
              // The key is stored on the state tree, and the panel reports it as requested.
              EXPECT_TRUE ((bool) r.processor.parameters.state.getProperty ("wek.settings.alwaysOnTop"));
              EXPECT_TRUE (r.panel.isAlwaysOnTopRequested());
          },
          0 },
        { "FREEZE click reports its new state", nothing, [] (R& r) { r.click (r.panel.freezeButton); },
          { "onFreezeChanged(1)" }, nothing, 0 },
        { "SLOTS click", nothing, [] (R& r) { r.click (r.panel.slotsButton); }, { "onShowSlots" }, nothing, 0 },
        { "SNAP SHOTS click", nothing, [] (R& r) { r.click (r.panel.snapshotsButton); }, { "onShowSnapshots" }, nothing, 0 },
        { "WINDOW WIDTH 12 stepped up wraps to 2", widthAt (12), [] (R& r) { r.panel.windowWidthBox.onStep (1); }, {},
          columnsAre (2), 0 },
        { "WINDOW WIDTH 2 stepped down wraps to 12", widthAt (2), [] (R& r) { r.panel.windowWidthBox.onStep (-1); }, {},
          columnsAre (12), 0 },
        { "WINDOW WIDTH 7 stepped up is 8", widthAt (7), [] (R& r) { r.panel.windowWidthBox.onStep (1); }, {},
          columnsAre (8), 0 },
        { "WINDOW WIDTH hold resets to 6", widthAt (11), [] (R& r) { r.panel.windowWidthBox.onReset(); }, {},
          columnsAre (6), 0 },
        { "TAKE step with only take 1 available stays", [] (R& r) { r.panel.takeAvailable = { true, false }; },
          [] (R& r) { r.panel.takeBox.onStep (1); }, {},
          [] (R& r)
          {
              // With only take 1 available, a step leaves the slider at 1, raises no callback and
              // keeps the flag off.
              EXPECT_EQ (r.panel.takeSlider.getValue(), 1.0);
              EXPECT_FALSE (r.processor.offlineKeepSecondTake.load());
          },
          0 },
        { "TAKE step with both available keeps the second take", [] (R& r) { r.panel.takeAvailable = { true, true }; },
          [] (R& r) { r.panel.takeBox.onStep (-1); }, { "onOfflineTakeChanged" },
          [] (R& r)
          {
              // Stepping by -1 also moves from 1 to 2 when both takes are available, so the
              // direction does not matter.
              EXPECT_EQ (r.panel.takeSlider.getValue(), 2.0);
              EXPECT_TRUE (r.processor.offlineKeepSecondTake.load());
          },
          0 },
        { "TAKE set to a take that cannot be chosen goes back", [] (R& r) { r.panel.takeAvailable = { true, false }; },
          [] (R& r) { r.panel.takeSlider.setValue (2.0, juce::sendNotificationSync); }, {},
          [] (R& r)
          {
              // A synchronous slider change to a take that is unavailable is pulled back to 1
              // without raising onOfflineTakeChanged.
              EXPECT_EQ (r.panel.takeSlider.getValue(), 1.0);
              EXPECT_FALSE (r.processor.offlineKeepSecondTake.load());
          },
          0 },
        { "MODE to OFFLINE with offline available refreshes the catalogue",
          [] (R& r) { r.makeOfflineAvailable(); }, [] (R& r) { r.setPlain ("mode", 1.0f); },
          { "updateCatalogue(1)", "syncSources", "onModeChanged" },
          [] (R& r) { EXPECT_TRUE (r.processor.offlineRefreshRequested.load()); }, 0 },
        { "MODE back to REALTIME cancels the workers",
          [] (R& r)
          {
              r.makeOfflineAvailable();
              r.setPlain ("mode", 1.0f);
              // Clears the refresh flag and the log that entering offline left behind, so only the
              // return to realtime is measured.
              r.processor.offlineRefreshRequested = false;
              r.log.clear();
          },
          [] (R& r) { r.setPlain ("mode", 0.0f); }, { "cancelWorkers", "onModeChanged" },
          [] (R& r) { EXPECT_FALSE (r.processor.offlineRefreshRequested.load()); }, 0 },
        { "MODE to OFFLINE without ARA or REAPER only cancels", nothing, [] (R& r) { r.setPlain ("mode", 1.0f); },
          { "cancelWorkers", "onModeChanged" },
          [] (R& r) { EXPECT_FALSE (r.processor.offlineRefreshRequested.load()); }, 0 },
        { "DISPLAY tap asks for the list and keeps the value", nothing, [] (R& r) { r.tap (r.panel.displayControl.getValueBox()); },
          { "onChoiceRequest(DISPLAY)" }, [] (R& r) { EXPECT_EQ (r.plain ("unit/display"), 0.0f); }, 0 },
        { "correlation MODE tap asks for the list and keeps the value", nothing,
          [] (R& r) { r.tap (r.panel.corrModeControl.getValueBox()); }, { "onChoiceRequest(MODE)" },
          [] (R& r) { EXPECT_EQ (r.plain ("corr/mode"), 0.0f); }, 0 },
        { "DOCK SIZE hold asks for the reset", nothing, [] (R& r) { r.panel.dockSizeControl.onLongPress (r.panel.dockSizeControl); },
          { "onResetRequest(DOCK\nSIZE)" }, nothing, 0 },
        { "COMPENSATION hold asks for the reset", nothing,
          [] (R& r) { r.panel.compensationControl.onLongPress (r.panel.compensationControl); },
          { "onResetRequest(COMPEN\nSATION)" }, nothing, 0 },
        { "CLEAR tap requests a clear in one gesture", nothing, [] (R& r) { r.panel.clearBox.onStep (1); }, {},
          [] (R& r) { EXPECT_EQ (r.plain ("scop/clear"), 1.0f); }, 1 },
        { "CLEAR in offline mode with offline available does nothing",
          [] (R& r)
          {
              // Puts the panel into offline mode with a catalogue; in that state a CLEAR step must
              // not write the parameter.
              r.makeOfflineAvailable();
              r.setPlain ("mode", 1.0f);
              r.log.clear();
          },
          [] (R& r) { r.panel.clearBox.onStep (1); }, {}, [] (R& r) { EXPECT_EQ (r.plain ("scop/clear"), 0.0f); }, 0 },
        { "OVERALL FULL tap flips it in one gesture", nothing, [] (R& r) { r.panel.overallFullBox.onStep (1); }, {},
          [] (R& r) { EXPECT_EQ (r.plain ("scop/overall-full"), 1.0f); }, 1 },
        { "EQUAL-HEIGHT click changes the band layout", nothing, [] (R& r) { r.click (r.panel.scopSection.equalHeight); },
          { "onBandLayoutChanged" }, [] (R& r) { EXPECT_EQ (r.plain ("scop/equal-height"), 1.0f); }, 1 },
        { "XOVERS change changes the band layout", nothing, [] (R& r) { r.setPlain ("scop/cross-count", 2.0f); },
          { "onBandLayoutChanged" },
          [] (R& r)
          {
              // A count of 2 enables crossovers[0] and [1] and leaves [2] disabled.
              EXPECT_TRUE (r.panel.scopSection.crossovers[1]->isInteractionEnabled());
              EXPECT_FALSE (r.panel.scopSection.crossovers[2]->isInteractionEnabled());
          },
          0 },
        { "NORM ALL click reports its new state", nothing, [] (R& r) { r.click (r.panel.scopSection.normalizeAll); },
          { "onNormalizeAllChanged(1)" }, nothing, 0 },
        { "scope SLOPE change", nothing, [] (R& r) { r.setPlain ("scop/slope", 3.0f); }, { "onScopeSlopeChanged" }, nothing, 0 },
        { "scope STYLE change refreshes the views", nothing, [] (R& r) { r.setPlain ("scop/style", 1.0f); },
          { "onViewSettingsChanged" }, nothing, 0 },
        { "scope TIME-BASE at NOTE goes to TIME", [] (R& r) { r.setPlain ("scop/time-base", 1.0f); },
          [] (R& r) { r.click (r.panel.scopSection.timeBase); }, { "onViewSettingsChanged" },
          [] (R& r)
          {
              // Clicking the time-base button at NOTE writes 0. It shows the time tile and hides
              // the note-length tile, and the time tile gets non-empty bounds.
              EXPECT_EQ (r.plain ("scop/time-base"), 0.0f);
              EXPECT_TRUE (r.panel.scopSection.time.isVisible());
              EXPECT_FALSE (r.panel.scopSection.noteLength.isVisible());
              EXPECT_FALSE (r.panel.scopSection.time.getBounds().isEmpty());
          },
          1 },
        { "PEAK/RMS off while others show resets its meter",
          nothing, [] (R& r) { r.click (r.panel.lvlsSection.peakRms); }, { "onViewSettingsChanged" },
          [] (R& r)
          {
              // Only the peak/RMS meter is asked to reset, not the loudness meter.
              EXPECT_EQ (r.plain ("lvls/peak-rms/visible"), 0.0f);
              EXPECT_TRUE (r.processor.peakRmsMeter.resetRequested.load());
              EXPECT_FALSE (r.processor.loudnessMeter.resetRequested.load());
          },
          1 },
        { "the last level group turned off comes back in one more gesture",
          [] (R& r)
          {
              // Turns off two level groups so that loudness is the only one showing. Clicking it
              // would leave none, which is why the expected gesture count is 2: the click plus the
              // write that turns it back on.
              r.setPlain ("lvls/peak-rms/visible", 0.0f);
              r.setPlain ("lvls/metrics/visible", 0.0f);
          },
          [] (R& r) { r.click (r.panel.lvlsSection.loudness); }, { "onViewSettingsChanged" },
          [] (R& r)
          {
              EXPECT_EQ (r.plain ("lvls/loudness/visible"), 1.0f);
              EXPECT_TRUE (r.panel.lvlsSection.loudness.getToggleState());
              EXPECT_TRUE (r.processor.loudnessMeter.resetRequested.load());
          },
          2 },
    };
    // Returns the same static vector on every call.
    return cases;
}

TEST (SettingsPanel, EveryTileActionWritesItsStateAndRaisesItsCallbacks)
{
    for (const auto& c : actionCases())
    {
        // Every failure inside the loop body is labelled with the case's name.
        SCOPED_TRACE (c.name);
        // Each case gets a fresh rig, so no state carries over from an earlier case.
        PanelRig rig;
        c.before (rig);
        // Cleared after before, so only the callbacks raised by act are compared.
        rig.log.clear();
        // Sum of both meters' reset generations before act, used by the check at the end.
        const auto generation = rig.processor.peakRmsMeter.resetGeneration.load()
                                + rig.processor.loudnessMeter.resetGeneration.load();
        // Attached after before, so gestures made during setup are not counted.
        HostGestures gestures (rig.processor);
        c.act (rig);
        EXPECT_EQ (rig.log, c.callbacks);
        c.check (rig);
        EXPECT_EQ (gestures.begins, c.gestures);
        // Every begin must be paired with an end.
        EXPECT_EQ (gestures.ends, gestures.begins);
        // Whenever a reset was requested, the two generations together must have risen by exactly
        // one. In the PEAK/RMS case the peak/RMS generation rises by 1 and the loudness generation
        // stays put.
        if (rig.processor.peakRmsMeter.resetRequested.load() || rig.processor.loudnessMeter.resetRequested.load())
            EXPECT_EQ (rig.processor.peakRmsMeter.resetGeneration.load() + rig.processor.loudnessMeter.resetGeneration.load(),
                       generation + 1);
    }
}

// Holding these tiles offers no reset; tapping stepped MAIN tiles steps them.
TEST (SettingsPanel, TilesWithoutResetOrChoiceKeepTheirDefaults)
{
    PanelRig rig;
    auto& p = rig.panel;
    // These tiles leave onLongPress empty, so holding them does nothing.
    for (auto* tile : { &p.modeControl, &p.displayControl, &p.corrModeControl, &p.screensaverControl,
                        &p.scopSection.crossoverCount })
        EXPECT_FALSE (tile->onLongPress) << tile->getCaption();
    // A tap on the stepped screensaver tile moves its value to 1 and raises no owner callback.
    rig.tap (p.screensaverControl.getValueBox());
    EXPECT_EQ (rig.plain ("screensaver"), 1.0f);
    EXPECT_TRUE (rig.log.empty());
}

// The take selector alternates 1, 2, 1 while both takes can be chosen.
TEST (SettingsPanel, TakeStepAlternatesWhileBothTakesCanBeChosen)
{
    PanelRig rig;
    rig.panel.takeAvailable = { true, true };
    std::vector<double> seen;
    for (int i = 0; i < 3; ++i)
    {
        // Each step flips between the two takes: 1 to 2, 2 to 1, then 1 to 2.
        rig.panel.takeBox.onStep (1);
        seen.push_back (rig.panel.takeSlider.getValue());
    }
    EXPECT_EQ (seen, (std::vector<double> { 2.0, 1.0, 2.0 }));
    EXPECT_EQ (rig.log, (std::vector<std::string> (3, "onOfflineTakeChanged")));
    // The loop ends on take 2, so the processor keeps the second take.
    EXPECT_TRUE (rig.processor.offlineKeepSecondTake.load());

    // Only take 2 left: from the second take a step stays.
    rig.panel.takeAvailable = { false, true };
    rig.panel.takeBox.onStep (1);
    EXPECT_EQ (rig.panel.takeSlider.getValue(), 2.0);
}

//==============================================================================
// A display choice reaches the owner only once the message loop has run, and only the newest.
TEST (SettingsPanel, DisplayChoiceArrivesThroughTheQueueNewestOnly)
{
    PanelRig rig;
    // Sets the parameter and then calls the tile's discrete-change handler, which is the path a
    // user's choice takes.
    const auto choose = [&] (float d)
    {
        rig.setPlain ("unit/display", d);
        rig.panel.displayControl.onDiscreteChange();
    };
    choose (3.0f);
    choose (1.0f);
    // Nothing reaches the owner synchronously. Only the newest choice, 1, is held; 3 has been
    // replaced.
    EXPECT_TRUE (rig.log.empty());
    EXPECT_EQ (rig.panel.pendingDisplayChoice, 1);

    // Runs the dispatch loop for up to 20 ms, so the queued delivery can happen.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (rig.log, std::vector<std::string> { "onDisplayChosen(1)" });
    // The pending choice returns to -1 once it has been delivered.
    EXPECT_EQ (rig.panel.pendingDisplayChoice, -1);
}

TEST (SettingsPanel, QueuedDisplayChoiceOfAGonePanelDoesNothing)
{
    wek::ui::SimulatedUiEnvironment environment;
    PluginProcessor processor;
    int delivered = 0;
    {
        // The panel lives only inside this block, so it is destroyed while its choice is still
        // queued.
        SettingsPanel panel (processor);
        panel.onDisplayChosen = [&] (int) { ++delivered; };
        wek::test::setPlain (processor, "unit/display", 2.0f);
        panel.displayControl.onDiscreteChange();
    }
    // The queued delivery runs after the panel is gone and must not reach the callback.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (delivered, 0);
}
} // namespace

namespace
{
//==============================================================================
// The entry points the editor and the settings window call.
TEST (SettingsPanel, TrackInfoAndAnalyzerContextChangeOnlyWhenTheirTextsDo)
{
    PanelRig rig;
    auto& p = rig.panel;
    // A positive number is zero-padded to at least three digits before the name, as in 007: Bass.
    // The cases with 0 and -3 show no number at all.
    const std::pair<std::pair<int, const char*>, const char*> tracks[] = {
        { { 7, "Bass" }, "007: Bass" }, { { 1234, "X" }, "1234: X" }, { { 0, "Mix" }, "Mix" }, { { -3, "" }, "" } };
    for (const auto& [input, expected] : tracks)
    {
        p.setTrackInfo (input.first, input.second);
        EXPECT_EQ (p.getTrackInfo(), expected);
        // The search box's idle text mirrors the track info exactly.
        EXPECT_EQ (p.searchBox.idleText, expected);
    }

    const auto layouts = rig.viewChanges;
    // Returns false and raises no view change, so the padded lower-case text is judged equal to
    // the context already shown.
    EXPECT_FALSE (p.setAnalyzerContext (wek::AnalyzerPage::spectrum, "  freq "));
    EXPECT_EQ (rig.viewChanges, layouts);
    // A different text returns true, is shown in upper case and raises onViewChanged.
    EXPECT_TRUE (p.setAnalyzerContext (wek::AnalyzerPage::spectrum, "map"));
    EXPECT_EQ (p.getContextTitle(), "MAP");
    EXPECT_GT (rig.viewChanges, layouts);
    // The same title on a different page still counts as a change.
    EXPECT_TRUE (p.setAnalyzerContext (wek::AnalyzerPage::levels, "MAP"));
}

// Pins live in the state tree: the name is the hex of the key's bytes, the order lists names.
TEST (SettingsPanel, PinningAppendsToTheDockOrderAndUnpinningRemovesEveryCopy)
{
    PanelRig rig;
    auto& p = rig.panel;
    auto& state = rig.processor.parameters.state;
    const juce::String slopeName = "wek.settings.selected."
                                   "706172616d657465723a737065632f667265712f736c6f7065"; // "parameter:spec/freq/slope"
    auto& slope = p.specFreqSection.slope;
    // ASSERT because the next line calls the handler; calling an empty std::function would throw.
    ASSERT_TRUE ((bool) slope.getValueBox().onToggleMark);
    slope.getValueBox().onToggleMark();
    EXPECT_TRUE ((bool) state.getProperty (slopeName));
    // The first pin makes the dock order hold just this one name.
    EXPECT_EQ (state.getProperty ("wek.dock.order").toString(), slopeName);
    EXPECT_TRUE (slope.getValueBox().isMarked());

    // A button without a parameter pins under its module and text; the stored order keeps an
    // empty entry and loses both copies of a name that is unpinned.
    auto& freeze = p.freezeButton;
    // The freeze button has no parameter, so its key is built under the button prefix (checked
    // below).
    freeze.onToggleMark();
    EXPECT_TRUE (freeze.isMarked());
    const auto freezeName = freeze.getProperties()["dockSelectionKey"].toString();
    EXPECT_TRUE (freezeName.startsWith ("wek.settings.selected.627574746f6e3a3a")); // "button::"
    // Writes an order by hand, with an empty entry and two copies of the slope name, to show how
    // unpinning treats them.
    state.setProperty ("wek.dock.order", slopeName + "||" + freezeName + "|" + slopeName, nullptr);
    slope.getValueBox().onToggleMark();
    EXPECT_FALSE (state.hasProperty (slopeName));
    // Both copies of the slope name are gone, while the empty entry before the freeze name is
    // kept.
    EXPECT_EQ (state.getProperty ("wek.dock.order").toString(), "|" + freezeName);
}

// Active crossovers stay at least 1 apart; where the bounds cross, the lower one wins.
TEST (SettingsPanel, CrossoversAreKeptInOrder)
{
    PanelRig rig;
    rig.setPlain ("scop/cross-count", 3.0f);
    rig.setPlain ("scop/cross-1", 100.0f);
    rig.setPlain ("scop/cross-3", 500.0f);
    // Moved from outside (host, OSC): the tile shows the ordered value at once and the parameter
    // follows once the message loop has run.
    rig.setPlain ("scop/cross-2", 90.0f);
    // 90 lies below cross-1 at 100, so the tile at once shows 101, one above its lower neighbour.
    EXPECT_EQ (rig.panel.scopSection.crossovers[1]->getSlider().getValue(), 101.0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // The parameter reaches 101 only after the message loop has run.
    EXPECT_EQ (rig.plain ("scop/cross-2"), 101.0f);
    rig.setPlain ("scop/cross-3", 50.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // 50 lies below cross-2 at 101, so cross-3 is raised to 102.
    EXPECT_EQ (rig.plain ("scop/cross-3"), 102.0f);

    // Moved on the tile itself: the parameter follows at once, in the tile's own gesture.
    auto& third = rig.panel.scopSection.crossovers[2]->getSlider();
    // A synchronous change on the tile is ordered right away, 60 becoming 102, without waiting for
    // the message loop.
    third.setValue (60.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.plain ("scop/cross-3"), 102.0f);
    // Crossovers beyond the count are free.
    rig.setPlain ("scop/cross-4", 20.0f);
    // With the count at 3, cross-4 keeps 20 even though it lies below every active crossover.
    EXPECT_EQ (rig.plain ("scop/cross-4"), 20.0f);
}

// A press on the panel's empty background closes the search; a Ctrl press does not.
TEST (SettingsPanel, BackgroundPressDismissesEditors)
{
    PanelRig rig;
    std::vector<bool> focus;
    rig.panel.onTextEditorFocus = [&] (bool on) { focus.push_back (on); };
    // The search input is the first child of the search box.
    auto* input = dynamic_cast<juce::TextEditor*> (rig.panel.searchBox.getChildComponent (0));
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->getName(), "settings-search-input");
    rig.panel.searchBox.beginEdit();
    input->setText ("slo", true);
    // Lets any asynchronous focus handling run before the editing state is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (rig.panel.searchBox.isEditing());

    // A press with Ctrl held on the background leaves editing open.
    rig.panel.mouseDown (wek::test::mouseEventAt (rig.panel.rowsHolder, { 5.0f, 5.0f }, juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (rig.panel.searchBox.isEditing());
    // A plain press on the background ends editing.
    rig.panel.mouseDown (wek::test::mouseEventAt (rig.panel.rowsHolder, { 5.0f, 5.0f }));
    EXPECT_FALSE (rig.panel.searchBox.isEditing());
    // Focus is reported once when editing began and once when the background press ended it.
    EXPECT_EQ (focus, (std::vector<bool> { true, false }));
}

// FREEZE follows the paused flag of the page's engine; offline mode moves every listed tile.
TEST (SettingsPanel, MirrorFollowsEnginesAndOfflineMode)
{
    PanelRig rig;
    auto& p = rig.panel;
    auto& proc = rig.processor;
    struct PauseCase
    {
        wek::AnalyzerPage page;
        std::atomic<bool>* flag;
    };
    const PauseCase pauses[] = { { wek::AnalyzerPage::spectrum, &proc.specProcessor.paused },
                                 { wek::AnalyzerPage::correlation, &proc.corrProcessor.paused },
                                 { wek::AnalyzerPage::levels, &proc.loudnessMeter.paused } };
    for (const auto& c : pauses)
    {
        // Each page gets a distinct title, so every call really changes the context before the
        // mirror is refreshed.
        p.setAnalyzerContext (c.page, "PAGE" + juce::String ((int) c.page));
        c.flag->store (true);
        // FREEZE is only updated by refreshExternalState; setting the flag alone is not enough.
        p.refreshExternalState();
        EXPECT_TRUE (p.freezeButton.getToggleState()) << (int) c.page;
        c.flag->store (false);
        p.refreshExternalState();
        EXPECT_FALSE (p.freezeButton.getToggleState()) << (int) c.page;
    }
    // The scope's freeze lives in its view: the mirror leaves FREEZE alone there.
    p.freezeButton.setToggleState (true, juce::dontSendNotification);
    p.setAnalyzerContext (wek::AnalyzerPage::scope, "SCOP");
    EXPECT_TRUE (p.freezeButton.getToggleState());

    // Mode stays disabled until offline is available.
    EXPECT_FALSE (p.modeControl.isInteractionEnabled());
    rig.makeOfflineAvailable();
    for (const bool offline : { false, true })
    {
        // Checks both modes; enabled flags are re-read after each refresh.
        rig.setPlain ("mode", offline ? 1.0f : 0.0f);
        p.refreshExternalState();
        EXPECT_TRUE (p.modeControl.isInteractionEnabled());
        // Some buttons are enabled only offline, others only in realtime, and the spectrum
        // frequency zoom is always enabled.
        const std::pair<ControlButton*, bool> buttons[] = {
            { &p.scopSection.zoomHoriz, offline },          { &p.scopSection.readoutHoriz, offline },
            { &p.scopSection.timeBase, ! offline },         { &p.scopSection.leftToRight, ! offline },
            { &p.specFreqSection.secondGraph, ! offline },  { &p.specMapSection.zoomHoriz, offline },
            { &p.specFreqSection.zoomHoriz, true },         { &p.corrPhaseSection.clearOnPlay, ! offline },
            { &p.lvlsSection.resetClick, ! offline },
        };
        for (const auto& [button, enabled] : buttons)
            EXPECT_EQ (button->isInteractionEnabled(), enabled) << button->getButtonText() << " offline " << offline;
        const std::pair<ParameterControl*, bool> tiles[] = {
            { &p.scopSection.time, ! offline },         { &p.specFreqSection.avgTime, ! offline },
            { &p.corrFreqSection.firstType, ! offline }, { &p.lvlsSection.peakHold, ! offline },
            { &p.specFreqSection.fftSize, true },
        };
        for (const auto& [tile, enabled] : tiles)
            EXPECT_EQ (tile->isInteractionEnabled(), enabled) << tile->getCaption() << " offline " << offline;
    }
}

// The display write-back reaches the host as one gesture and is not taken for a user's choice.
TEST (SettingsPanel, DisplayWriteBackIsOneGesture)
{
    PanelRig rig;
    // Counts the display parameter's gesture begins and ends, and its value changes inside and
    // outside a gesture.
    wek::test::GestureCounter display (wek::test::parameter (rig.processor, "unit/display"));
    rig.setPlain ("module", 3.0f); // the scope page: display 4
    rig.panel.refreshExternalState();
    // The refresh writes 4 to the display inside exactly one gesture, with no value written
    // outside it.
    EXPECT_EQ (rig.plain ("unit/display"), 4.0f);
    EXPECT_EQ (display.begins, 1);
    EXPECT_EQ (display.ends, 1);
    EXPECT_EQ (display.valuesInside, 1);
    EXPECT_EQ (display.valuesOutside, 0);
    // After the loop runs, no onDisplayChosen line appears, so the write-back is not treated as a
    // user's choice.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (std::find_if (rig.log.begin(), rig.log.end(), [] (auto& l) { return l.rfind ("onDisplayChosen", 0) == 0; })
                 == rig.log.end());

    // Nothing to write: no gesture.
    rig.panel.refreshExternalState();
    EXPECT_EQ (display.begins, 1);
}

/** Three active crossovers, at 100, 200 and 500 Hz, once the message loop has run. */
void setThreeCrossovers (PanelRig& rig)
{
    // The count is set first, so all three values are treated as active crossovers.
    rig.setPlain ("scop/cross-count", 3.0f);
    rig.setPlain ("scop/cross-1", 100.0f);
    rig.setPlain ("scop/cross-2", 200.0f);
    rig.setPlain ("scop/cross-3", 500.0f);
    // Lets any corrections queued by these writes settle before the caller starts counting.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Host automation that keeps the crossovers in order is left exactly as the host wrote it; one
// that breaks the order is corrected in one gesture of its own once the host's write is over.
TEST (SettingsPanel, CrossoverAutomationIsCorrectedOnlyWhenOutOfOrder)
{
    PanelRig rig;
    setThreeCrossovers (rig);
    // Counted only from here on, so gestures from the setup are excluded.
    wek::test::GestureCounter second (wek::test::parameter (rig.processor, "scop/cross-2"));

    // 300 lies between 100 and 500, so it is kept as written. The single outside value is this
    // write itself, and no correction gesture follows.
    rig.setPlain ("scop/cross-2", 300.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (rig.plain ("scop/cross-2"), 300.0f);
    EXPECT_EQ (second.begins, 0);
    EXPECT_EQ (second.valuesOutside, 1);

    // 600 lies above cross-3 at 500, so it is corrected to 499, one below, in one gesture that
    // carries one value.
    rig.setPlain ("scop/cross-2", 600.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (rig.plain ("scop/cross-2"), 499.0f);
    EXPECT_EQ (second.begins, 1);
    EXPECT_EQ (second.ends, 1);
    EXPECT_EQ (second.valuesInside, 1);
}

// The host delivers a crossover it moved twice, through its edit controller and again with the
// next audio block. When the second copy lands between the panel's write that orders the crossover
// and that write's notification, the tile hears the host's value while the panel is still ordering:
// the panel orders it once more, and the last value the host hears is the ordered one.
TEST (SettingsPanel, ACrossoverTheHostMovesAgainWhileItIsOrderedEndsOrdered)
{
    PanelRig rig;
    setThreeCrossovers (rig);

    auto& second = wek::test::parameter (rig.processor, "scop/cross-2");
    // 90 is below cross-1 at 100; the panel orders it to 101, as traced in
    // CrossoversAreKeptInOrder.
    const auto hostValue = second.convertTo0to1 (90.0f), orderedValue = second.convertTo0to1 (101.0f);

    /** Added after the panel's tiles, so it hears a change first: the first time the ordered
        value is written, the host's copy lands before anyone else hears of the write. */
    struct SecondCopy : juce::AudioProcessorParameter::Listener
    {
        SecondCopy (juce::RangedAudioParameter& p, float value, float ordered) : parameter (p), hostValue (value), orderedValue (ordered)
        {
            parameter.addListener (this);
        }
        ~SecondCopy() override { parameter.removeListener (this); }
        void parameterValueChanged (int, float value) override
        {
            // The landed flag makes the host's copy land only once, on the first ordered write.
            // Without it the panel's next ordering would be overwritten again.
            if (! landed && value == orderedValue)
            {
                landed = true;
                // setValue stores the host's value without notifying anyone, so the panel only
                // finds out through its own later reading.
                parameter.setValue (hostValue);
            }
        }
        void parameterGestureChanged (int, bool) override {}

        juce::RangedAudioParameter& parameter;
        const float hostValue, orderedValue;
        bool landed = false;
    } secondCopy { second, hostValue, orderedValue };

    /** The host's side: the last value it heard of the crossover. */
    struct Host : juce::AudioProcessorListener
    {
        Host (juce::AudioProcessor& p, int i) : processor (p), index (i) { processor.addListener (this); }
        ~Host() override { processor.removeListener (this); }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float value) override
        {
            // Records only the crossover under test; other parameters' changes are ignored.
            if (i == index)
                heard = value;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
        const int index;
        float heard = -1.0f;
    } host { rig.processor, second.getParameterIndex() };

    // The host's first delivery goes through the full set-and-announce path.
    hostWrite (rig.processor, "scop/cross-2", hostValue);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // ASSERT, because without the second copy landing this test would not exercise the race at
    // all.
    ASSERT_TRUE (secondCopy.landed);
    // The parameter, the tile and the last value the host heard all end at 101.
    EXPECT_EQ (rig.plain ("scop/cross-2"), 101.0f);
    EXPECT_EQ (rig.panel.scopSection.crossovers[1]->getSlider().getValue(), 101.0);
    EXPECT_EQ (host.heard, orderedValue);
}

// Buttons pin under their parameter when they have one, so the button and the value tile of the
// same parameter share a pin; an adopted button that may not be pinned never is.
TEST (SettingsPanel, PinKeysOfButtonsAndAdoptedButtons)
{
    PanelRig rig;
    auto& p = rig.panel;
    // isMarked is called before the key property is read.
    p.scopSection.normalizeAll.isMarked();
    EXPECT_EQ (p.scopSection.normalizeAll.getProperties()["dockSelectionKey"].toString(),
               "wek.settings.selected." + juce::String::toHexString ("parameter:scop/normalize-all", 28, 0));
    p.snapshotsButton.isMarked();
    // The snapshots button has no parameter, so its key comes from the button prefix and its text,
    // including the line break.
    EXPECT_EQ (p.snapshotsButton.getProperties()["dockSelectionKey"].toString(),
               "wek.settings.selected." + juce::String::toHexString ("button::SNAP\nSHOTS", 18, 0));

    ControlButton about ("ABOUT");
    // Attached to MAIN slot 3 with false, and the assertions below show it gets no pin key or pin
    // handlers.
    p.attachMainControl (about, 3, false);
    EXPECT_FALSE ((bool) about.getProperties()["dockAllowed"]);
    EXPECT_FALSE (about.getProperties().contains ("dockSelectionKey"));
    EXPECT_FALSE ((bool) about.isMarked);
    EXPECT_FALSE ((bool) about.onToggleMark);
    // The local button is destroyed before the rig, so the slot is cleared to keep the panel from
    // holding a dangling pointer.
    p.mainSlots[3] = nullptr;
}

// A toggling button follows its parameter when the host or OSC moves it: the mirroring sets the
// toggle without a click, so the owner's handler does not run and nothing goes back to the host.
// A button that only shows a state is left to its owner.
TEST (SettingsPanel, ParameterSyncSetsTheToggleWithoutAClickOrAWriteBack)
{
    PanelRig rig;
    auto& p = rig.panel;
    struct MainCase
    {
        const char* text;
        const char* id;
        bool toggles;
    };
    // Two buttons toggle on click; REFRESH only shows a state and is left to its owner.
    const MainCase cases[] = { { "MONITOR", "unit/main/monitor", true },
                               { "KEEP\nSECOND", "unit/main/kst", true },
                               { "REFRESH", "unit/main/refr", false } };
    std::vector<std::unique_ptr<ControlButton>> buttons;
    std::vector<int> clicks (std::size (cases), 0);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto& button = *buttons.emplace_back (std::make_unique<ControlButton> (cases[i].text));
        button.setClickingTogglesState (cases[i].toggles);
        button.showsToggleState = ! cases[i].toggles;
        // This property ties the button to the parameter it mirrors.
        button.getProperties().set ("oscParameterId", cases[i].id);
        // Counts clicks, so a test can show that mirroring never runs the owner's handler.
        button.onClick = [&clicks, i] { ++clicks[i]; };
        p.attachMainControl (button, (int) i, true);
        // A sync handler is installed only for buttons that toggle on click.
        EXPECT_EQ ((bool) button.onParameterSync, cases[i].toggles) << cases[i].text;
    }

    HostGestures host (rig.processor);
    for (const auto on : { true, false, true })
        for (size_t i = 0; i < std::size (cases); ++i)
        {
            hostWrite (rig.processor, cases[i].id, on ? 1.0f : 0.0f);
            // Taken after the host's own write, so only notifications caused by the refresh are
            // compared.
            const auto heardBefore = host.changes;
            p.refreshExternalState();
            EXPECT_EQ (host.changes, heardBefore) << cases[i].text << " on " << on;
            // A toggling button follows its parameter; REFRESH never shows on, because the
            // mirroring leaves it alone.
            EXPECT_EQ (buttons[i]->getToggleState(), cases[i].toggles && on) << cases[i].text << " on " << on;
            EXPECT_EQ (clicks[i], 0) << cases[i].text;
        }
    // Mirroring again with nothing moved changes nothing either.
    const auto heardBefore = host.changes;
    p.refreshExternalState();
    // The last round set everything on, and the button keeps that state.
    EXPECT_TRUE (buttons[0]->getToggleState());
    EXPECT_EQ (host.changes, heardBefore);
    EXPECT_EQ (host.begins, 0);
    EXPECT_EQ (host.ends, 0);
    // These local buttons are destroyed before the rig, so the slots are cleared first.
    for (size_t i = 0; i < std::size (cases); ++i)
        p.mainSlots[i] = nullptr;
}
} // namespace
