/*
 * Exercises PluginEditor against a real PluginProcessor. Each test builds an EditorRig, whose
 * editor reads its time from the rig's own now field. The test then drives the editor through
 * parameter writes, settings-panel callbacks, synthetic mouse events and explicit timerCallback
 * ticks. It checks the page shown, the editor size, the settings window and the processor's flags.
 * The tick is where the editor picks up outside changes such as module, mode, restored state and
 * playing state, so most tests write a parameter and then tick before asserting. Editor size
 * travels both ways through the processor's lastEditorWidth/lastEditorHeight and its state blob,
 * which the helpers produce from a second processor.
 */
#include "DisplayTestSupport.h"

#include "editor/EditorWidths.h"
#include "editor/PaintedFrames.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
using Page = wek::AnalyzerPage;

// Writes a parameter by its plain value, converted through the parameter's own range, so callers
// can pass page numbers, milliseconds or on/off values directly. ASSERT_NE inside a void helper
// only returns from this helper, so an unknown id fails the test but the caller goes on.
void setPlain (PluginProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Produces a state blob carrying the given editor size by setting the size on the source processor
// and serialising that processor. Tests feed the blob to another processor's setStateInformation
// to stand in for a host restore.
juce::MemoryBlock stateWithEditorSize (PluginProcessor& source, int width, int height)
{
    source.setLastEditorSize (width, height);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

/** A processor with an editor built on a controllable clock. */
struct EditorRig
{
    // Runs the optional before callback on the processor ahead of building the editor, so
    // parameters and the saved size are already in place when the editor first lays itself out.
    // The clock lambda captures this; editor is declared last, so it is destroyed before now and
    // processor.
    explicit EditorRig (std::function<void (PluginProcessor&)> before = {})
    {
        if (before)
            before (processor);
        editor = std::make_unique<PluginEditor> (processor, [this] { return now; });
    }

    // Runs the editor's periodic work directly instead of waiting for its timer, which makes each
    // test's sequence of ticks deterministic.
    void tick() { editor->timerCallback(); }

    // Milliseconds handed to the editor as its current time. Tests advance it by hand, for example
    // 249 and then 1 more to cross the 250 ms size-save delay.
    double now = 1000.0;
    PluginProcessor processor;
    std::unique_ptr<PluginEditor> editor;
};

// Converts the screen point to the component's local coordinates and uses that point as both the
// event position and the mouse-down position, with a click count of 1.
juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> screen, juce::ModifierKeys mods)
{
    const auto local = component.getLocalPoint (nullptr, screen);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, mods, juce::MouseInputSource::defaultPressure, 0.0f,
                             0.0f, 0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), local, juce::Time::getCurrentTime(), 1,
                             false);
}
} // namespace

// The test owns the editor through unique_ptr, as a host would. createEditorIfNeeded hands back
// the open editor while one exists and builds a fresh one once it has been deleted.
TEST (PluginEditor, ProcessorMakesOneEditorAtATime)
{
    PluginProcessor processor;
    EXPECT_TRUE (processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<PluginEditor*> (editor.get()), nullptr);
    EXPECT_EQ (processor.createEditorIfNeeded(), editor.get());
    editor.reset();
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditorIfNeeded());
    EXPECT_NE (second, nullptr);
}

// Module 2 selects the levels page, and the saved 1200x500 size is applied. The levels view is
// inset by 8 on every side (1200-16=1184, 500-16=484), while the scope view keeps only the side
// insets and spans the full height.
TEST (PluginEditor, OpensOnTheModulePageWithTheSavedSize)
{
    EditorRig rig ([] (PluginProcessor& p) {
        setPlain (p, "module", 2.0f);
        p.setLastEditorSize (1200, 500);
    });
    auto& e = *rig.editor;
    EXPECT_EQ (e.getCurrentPage(), Page::levels);
    EXPECT_TRUE (e.getLvlsView().isVisible());
    EXPECT_FALSE (e.getSpecView().isVisible() || e.getCorrView().isVisible() || e.getScopView().isVisible());
    EXPECT_EQ (e.getWidth(), 1200);
    EXPECT_EQ (e.getHeight(), 500);
    EXPECT_EQ (e.getName(), "editor");
    EXPECT_TRUE ((bool) e.getProperties()["emptyEditorBackground"]);
    EXPECT_EQ (e.getSettingsButton().getBounds(), juce::Rectangle<int> (8, 8, 24, 24));
    EXPECT_EQ (e.getLvlsView().getBounds(), juce::Rectangle<int> (8, 8, 1184, 484));
    EXPECT_EQ (e.getScopView().getBounds(), juce::Rectangle<int> (8, 0, 1184, 500));
    // The settings button ends at y=32 in editor coordinates. The levels view starts at y=8, so it
    // receives 24; the scope view starts at y=0, so it receives 32.
    EXPECT_EQ ((int) e.getLvlsView().getProperties()["topLeftOverlayBottom"], 24);
    EXPECT_EQ ((int) e.getScopView().getProperties()["topLeftOverlayBottom"], 32);
    // The header buttons the panel adopts are not the editor's children.
    EXPECT_NE (e.getMonitorButton().getParentComponent(), &e);
    // A fresh processor is not in offline mode, and there the monitor button is not interactive.
    EXPECT_FALSE (e.getMonitorButton().isInteractionEnabled());
}

TEST (PluginEditor, NoSavedSizeOpensAtTheMinimumWidthAnd272)
{
    EditorRig rig;
    EXPECT_EQ (rig.editor->getWidth(), wek::editor::minimumMainEditorWidth());
    EXPECT_EQ (rig.editor->getHeight(), 272);
}

// Counts only writes of the settings-visibility property on the processor's state tree, so
// repeated show calls with an unchanged value must add nothing.
TEST (PluginEditor, ShowAnalyzerSettingsWritesItsPropertyOnlyOnAChange)
{
    EditorRig rig;
    struct Counter : juce::ValueTree::Listener
    {
        int count = 0;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
        {
            count += id.toString() == "wek.settings.dock.visible" ? 1 : 0;
        }
    } counter;
    rig.processor.parameters.state.addListener (&counter);

    // Hiding when nothing was shown writes nothing and creates no window.
    rig.editor->showAnalyzerSettings (false);
    EXPECT_EQ (counter.count, 0);
    EXPECT_EQ (rig.editor->getSettingsWindow(), nullptr);

    rig.editor->showAnalyzerSettings (true);
    EXPECT_EQ (counter.count, 1);
    ASSERT_NE (rig.editor->getSettingsWindow(), nullptr);
    EXPECT_TRUE (rig.editor->getSettingsButton().getToggleState());
    // Showing again while already shown leaves the count at 1.
    rig.editor->showAnalyzerSettings (true);
    EXPECT_EQ (counter.count, 1);

    auto* window = rig.editor->getSettingsWindow();
    // Hiding writes false and keeps the same window object, so a later show reuses it.
    rig.editor->showAnalyzerSettings (false);
    EXPECT_EQ (counter.count, 2);
    EXPECT_EQ (rig.editor->getSettingsWindow(), window); // hidden, never destroyed
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE ((bool) rig.processor.parameters.state["wek.settings.dock.visible"]);
    // counter is declared after rig and destroyed first, so it must be removed here or the tree
    // would keep a dangling listener.
    rig.processor.parameters.state.removeListener (&counter);
}

// setSize stores the size on the processor immediately and also marks a second save, due 250 ms
// later on the editor clock.
TEST (PluginEditor, SizeIsSavedAtOnceAndAQuarterSecondLater)
{
    EditorRig rig;
    rig.editor->setSize (800, 400);
    EXPECT_EQ (rig.processor.lastEditorWidth.load(), 800);
    EXPECT_TRUE (rig.editor->isSizeSavePending());
    rig.processor.lastEditorWidth.store (0); // shows the second save
    // 249 ms is one short of the delay, so the save is still pending. The next millisecond reaches
    // 250 and the pending save writes 800x400 back.
    rig.now += 249.0;
    rig.tick();
    EXPECT_TRUE (rig.editor->isSizeSavePending());
    rig.now += 1.0;
    rig.tick();
    EXPECT_FALSE (rig.editor->isSizeSavePending());
    EXPECT_EQ (rig.processor.lastEditorWidth.load(), 800);
    EXPECT_EQ (rig.processor.lastEditorHeight.load(), 400);
}

// A restore that arrives after a resize but before any tick must win. Closing the editor here must
// leave the restored 1111x777 in place rather than the 700x300 the editor was last given.
TEST (PluginEditor, RestoreThatLandsBeforeTheTickKeepsTheRestoredSize)
{
    PluginProcessor other;
    const auto state = stateWithEditorSize (other, 1111, 777);

    EditorRig rig;
    rig.editor->setSize (700, 300);
    rig.processor.setStateInformation (state.getData(), (int) state.getSize());
    rig.editor.reset(); // closed before its tick saw the restore
    EXPECT_EQ (rig.processor.lastEditorWidth.load(), 1111);
    EXPECT_EQ (rig.processor.lastEditorHeight.load(), 777);
}

// The restored state selects module 3 (scope), cross-count 2 and a 100 px height. The first tick
// switches to scope, raises the height to 272 and stores that corrected height back on the
// processor.
TEST (PluginEditor, TickAppliesARestoredSizeWithinThePageMinimum)
{
    PluginProcessor other;
    setPlain (other, "module", 3.0f);
    setPlain (other, "scop/cross-count", 2.0f);
    const auto state = stateWithEditorSize (other, 1200, 100);

    EditorRig rig;
    rig.processor.setStateInformation (state.getData(), (int) state.getSize());
    rig.tick();
    // 3 bands x 40 px fit in 240: the scope page needs 272.
    EXPECT_EQ (rig.editor->getCurrentPage(), Page::scope);
    EXPECT_EQ (rig.editor->getWidth(), 1200);
    EXPECT_EQ (rig.editor->getHeight(), 272);
    EXPECT_EQ (rig.processor.lastEditorHeight.load(), 272);
}

TEST (PluginEditor, SquareModeShortcutLimitsTheSizeAndToggles)
{
    EditorRig rig;
    rig.editor->setSize (1400, 900);
    const juce::KeyPress shortcut ('r', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier, 'R');
    // Without Alt the key is not handled, and keyPressed returns false.
    EXPECT_FALSE (rig.editor->keyPressed (juce::KeyPress ('r', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 'R')));
    // Turning square mode on writes ui.square-resize, caps the width and sets a 1:1 aspect ratio
    // on the constrainer. The height stays at 900.
    EXPECT_TRUE (rig.editor->keyPressed (shortcut));
    EXPECT_TRUE (rig.editor->isSquareResize());
    EXPECT_TRUE ((bool) rig.processor.parameters.state["ui.square-resize"]);
    // At most 1000 px wide, unless the editor's minimum width is larger.
    const int squareWidth = std::max (1000, wek::editor::minimumMainEditorWidth());
    EXPECT_EQ (rig.editor->getWidth(), squareWidth);
    EXPECT_EQ (rig.editor->getHeight(), 900);
    EXPECT_EQ (rig.editor->getConstrainer()->getFixedAspectRatio(), 1.0);

    // Turning it off clears the ratio to 0 but keeps the size square mode left.
    EXPECT_TRUE (rig.editor->keyPressed (shortcut));
    EXPECT_FALSE (rig.editor->isSquareResize());
    EXPECT_EQ (rig.editor->getWidth(), squareWidth);
    EXPECT_EQ (rig.editor->getHeight(), 900);
    EXPECT_EQ (rig.editor->getConstrainer()->getFixedAspectRatio(), 0.0);
}

// In offline mode, entering the scope page does not grow the editor at once: the minimum is
// deferred, ticks keep the height, and the next user resize applies it.
TEST (PluginEditor, ScopeMinimumIsDeferredWhenEnteredOfflineAndEndsAtTheNextResize)
{
    EditorRig rig;
    // An interface on the own-track bridge is what lets mode 1 activate offline mode, as the
    // ASSERT below confirms.
    rig.processor.getOwnTrackBridge().hasInterface = true; // REAPER: offline available
    setPlain (rig.processor, "mode", 1.0f);
    ASSERT_TRUE (rig.processor.isOfflineModeActive());
    rig.editor->setSize (700, 300);

    rig.editor->showAnalyzerPage (Page::scope, false);
    EXPECT_TRUE (rig.editor->isScopeMinimumDeferred());
    EXPECT_EQ (rig.editor->getHeight(), 300);
    rig.tick();
    EXPECT_EQ (rig.editor->getHeight(), 300);

    rig.editor->setSize (700, 310); // the user resizes: the 6 offline rows now need 596 px
    EXPECT_FALSE (rig.editor->isScopeMinimumDeferred());
    EXPECT_EQ (rig.editor->getHeight(), 596);

    rig.editor->showAnalyzerPage (Page::spectrum, false);
    rig.editor->setSize (700, 600);
    rig.editor->showAnalyzerPage (Page::scope, false);
    // At 600 px, already above the 596 minimum, entering scope again is not deferred.
    EXPECT_FALSE (rig.editor->isScopeMinimumDeferred());
}

// Each accepted request carries a nonzero generation, and a cancel resets the current request's
// generation to 0; the test reads that reset as the cancel.
TEST (PluginEditor, LeavingOfflineModeCancelsTheWorkersOnce)
{
    EditorRig rig;
    auto& p = rig.processor;
    auto& worker = p.getHostFileWorker();
    p.getOwnTrackBridge().hasInterface = true;

    // Realtime to offline cancels nothing.
    worker.request (wek::offline::AnalysisRequest {}, true);
    const auto accepted = worker.getCurrentRequest().generation;
    ASSERT_NE (accepted, 0u);
    setPlain (p, "mode", 1.0f);
    rig.tick();
    EXPECT_EQ (worker.getCurrentRequest().generation, accepted);

    setPlain (p, "mode", 0.0f);
    rig.tick();
    EXPECT_EQ (worker.getCurrentRequest().generation, 0u) << "leaving offline mode cancels";

    // A request made after the cancel survives two more realtime ticks, so the cancel fires on the
    // offline-to-realtime transition and not on every realtime tick.
    worker.request (wek::offline::AnalysisRequest {}, true);
    const auto later = worker.getCurrentRequest().generation;
    rig.tick();
    rig.tick();
    EXPECT_EQ (worker.getCurrentRequest().generation, later) << "only once";
}

// The settings button's text is used as a status caption, and the test checks which of two strings
// it shows.
TEST (PluginEditor, StatusCaptionFollowsModeAndRefresh)
{
    EditorRig rig;
    auto& p = rig.processor;
    EXPECT_EQ (rig.editor->getSettingsButton().getButtonText(), "UD");

    // REFRESH in realtime: no parameter write, no request, but the caption reads 00.
    const auto before = p.parameters.getRawParameterValue ("unit/main/refr")->load();
    // In realtime, REFRESH only changes the caption until the next tick restores "UD".
    rig.editor->getRefreshButton().onClick();
    EXPECT_EQ (rig.editor->getSettingsButton().getButtonText(), "00");
    EXPECT_EQ (p.parameters.getRawParameterValue ("unit/main/refr")->load(), before);
    EXPECT_EQ (p.mainRequests.load(), 0u);
    rig.tick();
    EXPECT_EQ (rig.editor->getSettingsButton().getButtonText(), "UD");

    p.getOwnTrackBridge().hasInterface = true;
    // Offline with offlineRefreshRequested set, the tick shows "00" and keeps the refresh and
    // monitor buttons interactive. Clearing the flag restores "UD" on the following tick.
    setPlain (p, "mode", 1.0f);
    p.offlineRefreshRequested = true;
    rig.tick();
    EXPECT_EQ (rig.editor->getSettingsButton().getButtonText(), "00");
    EXPECT_TRUE (rig.editor->getRefreshButton().isInteractionEnabled());
    EXPECT_TRUE (rig.editor->getMonitorButton().isInteractionEnabled());
    p.offlineRefreshRequested = false;
    rig.tick();
    EXPECT_EQ (rig.editor->getSettingsButton().getButtonText(), "UD"); // idle worker
}

// Freeze acts on the engines of the current page. On levels it pauses the three meters but not the
// spectrum processor.
TEST (PluginEditor, FreezeActsOnThePageShownWhenSwitched)
{
    EditorRig rig;
    auto& p = rig.processor;
    auto& panel = rig.editor->getSettingsPanel();
    rig.editor->showAnalyzerPage (Page::levels, false);
    panel.onFreezeChanged (true);
    EXPECT_TRUE (p.peakRmsMeter.paused.load() && p.loudnessMeter.paused.load() && p.metricsMeter.paused.load());
    EXPECT_FALSE (p.specProcessor.paused.load());
    rig.tick();
    EXPECT_TRUE (panel.freezeButton.getToggleState());

    // After switching to spectrum the meters stay paused, but the tile reads off because it
    // follows the spectrum processor.
    rig.editor->showAnalyzerPage (Page::spectrum, false);
    rig.tick();
    EXPECT_TRUE (p.peakRmsMeter.paused.load());
    EXPECT_FALSE (panel.freezeButton.getToggleState()) << "the tile shows the spectrum engine's own state";

    panel.onFreezeChanged (true);
    EXPECT_TRUE (p.specProcessor.paused.load());
    // On the scope page, freeze reaches the scope view's realtime view rather than a processor
    // flag.
    rig.editor->showAnalyzerPage (Page::scope, false);
    panel.onFreezeChanged (true);
    EXPECT_TRUE (rig.editor->getScopView().getRealtimeView().isFrozen());

    // Offline, FREEZE does nothing and its tile is not interactive.
    p.getOwnTrackBridge().hasInterface = true;
    // Offline, freeze on the correlation page leaves corrProcessor running, and the tick disables
    // the tile.
    setPlain (p, "mode", 1.0f);
    rig.editor->showAnalyzerPage (Page::correlation, false);
    panel.onFreezeChanged (true);
    EXPECT_FALSE (p.corrProcessor.paused.load());
    rig.tick();
    EXPECT_FALSE (panel.freezeButton.isInteractionEnabled());
}

// Choices 0 and 1 both show the spectrum page and differ only in whether spec/view is below or at
// least 0.5. Choice 2 selects correlation and sets module to 1. Choice 4 selects scope, and choice
// 7 leaves the page on scope. The settings window stays shown throughout.
TEST (PluginEditor, DisplayChoiceSwitchesPageAndView)
{
    EditorRig rig;
    auto& p = rig.processor;
    auto& panel = rig.editor->getSettingsPanel();
    rig.editor->showAnalyzerSettings (true);

    panel.onDisplayChosen (1);
    EXPECT_EQ (rig.editor->getCurrentPage(), Page::spectrum);
    EXPECT_GE (p.parameters.getRawParameterValue ("spec/view")->load(), 0.5f);
    EXPECT_TRUE (rig.editor->isSettingsShown());

    panel.onDisplayChosen (2);
    EXPECT_EQ (rig.editor->getCurrentPage(), Page::correlation);
    EXPECT_EQ (p.parameters.getRawParameterValue ("module")->load(), 1.0f);
    panel.onDisplayChosen (4);
    EXPECT_EQ (rig.editor->getCurrentPage(), Page::scope);
    panel.onDisplayChosen (7);
    EXPECT_EQ (rig.editor->getCurrentPage(), Page::scope);
    panel.onDisplayChosen (0);
    EXPECT_LT (p.parameters.getRawParameterValue ("spec/view")->load(), 0.5f);
    EXPECT_EQ (rig.editor->getCurrentPage(), Page::spectrum);
}

// A module change made outside the editor is picked up on the next tick.
TEST (PluginEditor, TickFollowsAnOutsideModuleChange)
{
    EditorRig rig;
    setPlain (rig.processor, "module", 1.0f);
    rig.tick();
    EXPECT_EQ (rig.editor->getCurrentPage(), Page::correlation);
    EXPECT_TRUE (rig.editor->getCorrView().isVisible());
}

// A measuring host tells the new page's first frame by the page the editor last switched to and
// the painted-frame count at that moment: every switch, by the host's parameter or the display
// choice, moves both; a tick that finds the page unchanged moves neither.
TEST (PluginEditor, EachPageSwitchIsExportedWithTheFramesPaintedBeforeIt)
{
    // Painting into an offscreen image runs paintEntireComponent without a window and advances the
    // painted-frames counter.
    EditorRig rig;
    rig.editor->setSize (1022, 272);
    rig.editor->setVisible (true);
    juce::Image image (juce::Image::ARGB, 1022, 272, true, juce::SoftwareImageType());
    const auto paint = [&] {
        juce::Graphics g (image);
        rig.editor->paintEntireComponent (g, true);
    };
    for (const auto page : { Page::correlation, Page::levels, Page::scope, Page::spectrum })
    {
        SCOPED_TRACE ((int) page);
        paint();
        const auto before = wek::editor::paintedFrames();
        // The module value equals the page enum's integer value, so each pass selects that page.
        setPlain (rig.processor, "module", (float) page);
        rig.tick();
        EXPECT_EQ (wek_editor_shown_page(), (int) page);
        EXPECT_EQ (wek_editor_frames_before_page_shown(), before);
        paint();
        EXPECT_GT (wek::editor::paintedFrames(), wek_editor_frames_before_page_shown()) << "the new page's first frame is not counted";
        rig.tick();
        paint();
        EXPECT_EQ (wek_editor_frames_before_page_shown(), before) << "a tick without a switch moved the note";
    }
    // Display choice 4 switches to scope with no paint since the last recorded frame, so the noted
    // count equals the current painted count.
    rig.editor->getSettingsPanel().onDisplayChosen (4);
    EXPECT_EQ (wek_editor_shown_page(), (int) Page::scope);
    EXPECT_EQ (wek_editor_frames_before_page_shown(), wek::editor::paintedFrames());
}

// Press, drag and release on the settings button. A 3 px move still counts as a click and opens
// the settings window. A 4 px move is a drag that moves the window and cancels the click, even
// though onClick fires before mouseUp. Either way no drag remains active afterwards.
TEST (PluginEditor, SettingsButtonMovedThreePixelsTogglesFourMovesTheWindow)
{
    for (const int distance : { 3, 4 })
    {
        SCOPED_TRACE (distance);
        EditorRig rig;
        auto& button = rig.editor->getSettingsButton();
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        const juce::Point<float> press (20.0f, 20.0f);
        rig.editor->mouseDown (mouseEventOn (button, press, left));
        rig.editor->mouseDrag (mouseEventOn (button, press + juce::Point<float> ((float) distance, 0.0f), left));
        button.onClick(); // the button's click arrives before the editor's mouse-up
        rig.editor->mouseUp (mouseEventOn (button, press + juce::Point<float> ((float) distance, 0.0f), {}));
        EXPECT_EQ (rig.editor->isSettingsShown(), distance == 3);
        EXPECT_FALSE (rig.editor->getSettingsButtonDrag().isDragActive());
    }
}

// With play-on-pause on and a 1000 ms delay, stopping playback shows the animation once 1000 ms of
// editor time have passed, and sets screensaver.
TEST (PluginEditor, AnimationStartsAfterThePauseAndStaysOffOnceSwitchedOff)
{
    EditorRig rig;
    auto& p = rig.processor;
    setPlain (p, "animation-play-on-pause", 1.0f);
    setPlain (p, "animation-pause-delay", 1000.0f);
    p.playingState = 0;
    rig.tick();
    // At the first stopped tick no time has passed, so no overlay exists yet.
    EXPECT_EQ (rig.editor->getAnimationOverlay(), nullptr);
    rig.now += 1000.0;
    rig.tick();
    ASSERT_NE (rig.editor->getAnimationOverlay(), nullptr);
    EXPECT_TRUE (rig.editor->getAnimationOverlay()->isVisible());
    EXPECT_GE (p.parameters.getRawParameterValue ("screensaver")->load(), 0.5f);

    // Switching screensaver off hides the overlay, and it stays hidden however long playback stays
    // stopped.
    setPlain (p, "screensaver", 0.0f);
    rig.tick();
    EXPECT_FALSE (rig.editor->getAnimationOverlay()->isVisible());
    rig.now += 10000.0;
    rig.tick();
    EXPECT_FALSE (rig.editor->getAnimationOverlay()->isVisible());

    // A play-then-stop cycle restarts the pause delay, and after another 1000 ms the overlay is
    // shown again.
    p.playingState = 1;
    rig.tick();
    p.playingState = 0;
    rig.tick();
    rig.now += 1000.0;
    rig.tick();
    EXPECT_TRUE (rig.editor->getAnimationOverlay()->isVisible());
}

TEST (PluginEditor, RightPressOnAboutShowsTheAnimation)
{
    EditorRig rig;
    auto& about = rig.editor->getAboutButton();
    // A right-button press on the about button, delivered through the editor's mouseDown, shows
    // the overlay.
    rig.editor->mouseDown (mouseEventOn (about, about.getScreenPosition().toFloat(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    ASSERT_NE (rig.editor->getAnimationOverlay(), nullptr);
    EXPECT_TRUE (rig.editor->getAnimationOverlay()->isVisible());
    // A left click on the overlay hides it and clears screensaver.
    rig.editor->getAnimationOverlay()->onLeftClick();
    EXPECT_FALSE (rig.editor->getAnimationOverlay()->isVisible());
    EXPECT_LT (rig.processor.parameters.getRawParameterValue ("screensaver")->load(), 0.5f);
}

// takeAvailable holds two flags, one per take occurrence. With only occurrence 1 synced, take 1 is
// available and take 2 is not, the selector is enabled, and it reads 1.
TEST (PluginEditor, TakeSelectorIsEnabledOnlyWhenTheTakeInUseIsAvailable)
{
    EditorRig rig;
    auto& p = rig.processor;
    auto& panel = rig.editor->getSettingsPanel();
    p.getOwnTrackBridge().hasInterface = true;
    p.getOwnTrackBridge().haveCatalogue = true; // the own track's takes
    // Entering offline mode re-reads REAPER's catalogue into the synced sources; the take is
    // listed after that, as the bridge's next catalogue would list it.
    setPlain (p, "mode", 1.0f);
    rig.tick();
    wek::offline::SourceChoice take;
    take.takeId = "T1";
    take.occurrence = 1;
    {
        // syncedSources is shared with the processor under offlineSourceLock, so the test writes
        // it and marks it valid inside that lock.
        const juce::ScopedLock scope (p.offlineSourceLock);
        p.syncedSources = { take };
        p.syncedSourcesValid = true;
    }
    rig.tick();
    EXPECT_EQ (panel.takeAvailable, (std::array<bool, 2> { true, false }));
    EXPECT_TRUE (panel.takeBox.isEnabled());
    EXPECT_EQ (panel.takeSlider.getValue(), 1.0);
    EXPECT_TRUE (rig.editor->getKeepSecondButton().isInteractionEnabled());

    // Keeping the second take, which no item has: the selector is disabled and reads 2.
    p.offlineKeepSecondTake = true;
    rig.tick();
    EXPECT_FALSE (panel.takeBox.isEnabled());
    EXPECT_EQ (panel.takeSlider.getValue(), 2.0);
    EXPECT_TRUE (rig.editor->getKeepSecondButton().getToggleState());

    // Monitoring the selected track through REAPER offers no take choice.
    p.offlineKeepSecondTake = false;
    p.offlineMonitorLocation = true;
    rig.tick();
    EXPECT_EQ (panel.takeAvailable, (std::array<bool, 2> { false, false }));
    EXPECT_FALSE (panel.takeBox.isEnabled());
    EXPECT_TRUE (rig.editor->getMonitorButton().getToggleState());
    EXPECT_EQ (rig.editor->getMonitorButton().getTooltip(), "LOCATION: MONITOR (SWITCH TO TRACK)");
}

// Both buttons act only in offline mode. Their clicks flip the processor's atomic flags, and the
// monitor click also writes unit/main/monitor.
TEST (PluginEditor, MonitorAndKeepSecondFlipTheProcessorsFlagsOnlyOffline)
{
    EditorRig rig;
    auto& p = rig.processor;
    p.getOwnTrackBridge().hasInterface = true;

    // In realtime both do nothing.
    rig.editor->getMonitorButton().onClick();
    rig.editor->getKeepSecondButton().onClick();
    EXPECT_FALSE (p.offlineMonitorLocation.load());
    EXPECT_FALSE (p.offlineKeepSecondTake.load());

    setPlain (p, "mode", 1.0f);
    ASSERT_TRUE (p.isOfflineModeActive());
    // The new value comes from the processor's flag, not from the button's own toggle state.
    rig.editor->getMonitorButton().setToggleState (true, juce::dontSendNotification);
    // The processor's flag was false, so this click sets it true even though the button already
    // showed on.
    rig.editor->getMonitorButton().onClick();
    EXPECT_TRUE (p.offlineMonitorLocation.load());
    EXPECT_GE (p.parameters.getRawParameterValue ("unit/main/monitor")->load(), 0.5f);
    rig.editor->getMonitorButton().onClick();
    EXPECT_FALSE (p.offlineMonitorLocation.load());

    rig.editor->getKeepSecondButton().onClick();
    EXPECT_TRUE (p.offlineKeepSecondTake.load());
    rig.editor->getKeepSecondButton().onClick();
    EXPECT_FALSE (p.offlineKeepSecondTake.load());
}

TEST (PluginEditor, OpeningOnTheOfflineScopePageTakesItsMinimumHeight)
{
    // The page is shown before the editor has a size: no deferral, so the saved size is raised.
    EditorRig rig ([] (PluginProcessor& p) {
        p.getOwnTrackBridge().hasInterface = true;
        setPlain (p, "mode", 1.0f);
        setPlain (p, "module", 3.0f);
        p.setLastEditorSize (1200, 100);
    });
    // Offline scope needs 596 px, which becomes both the height and the constrainer's minimum
    // height.
    EXPECT_FALSE (rig.editor->isScopeMinimumDeferred());
    EXPECT_EQ (rig.editor->getHeight(), 596);
    EXPECT_EQ (rig.editor->getConstrainer()->getMinimumHeight(), 596);
}

TEST (PluginEditor, ScopeLayoutChangeRaisesTheHeightToTheNewMinimum)
{
    EditorRig rig ([] (PluginProcessor& p) {
        p.getOwnTrackBridge().hasInterface = true;
        setPlain (p, "mode", 1.0f);
        setPlain (p, "module", 3.0f);
        setPlain (p, "scop/overall-full", 1.0f);
        p.setLastEditorSize (1200, 300);
    });
    EXPECT_EQ (rig.editor->getHeight(), 300); // one row needs only 272
    // Turning scop/overall-full off and calling the panel's onBandLayoutChanged raises the height
    // to 596 at once, without the deferral used when the page is entered.
    setPlain (rig.processor, "scop/overall-full", 0.0f);
    rig.editor->getSettingsPanel().onBandLayoutChanged();
    EXPECT_EQ (rig.editor->getHeight(), 596);
}

// ABOUT opens its page inside the settings window only. With no window it does nothing, and while
// the animation is shown it is ignored.
TEST (PluginEditor, AboutOpensItsPageOnlyBesideAnOpenSettingsWindowAndNotOverTheAnimation)
{
    EditorRig rig;
    auto& about = rig.editor->getAboutButton();
    about.onClick();
    EXPECT_EQ (rig.editor->getSettingsWindow(), nullptr) << "ABOUT does not open the settings window";

    rig.editor->showAnalyzerSettings (true);
    auto& content = rig.editor->getSettingsWindow()->getContent();
    rig.editor->showAnimation (true);
    about.onClick();
    EXPECT_FALSE (content.isAboutPageShown());

    rig.editor->showAnimation (false);
    about.onClick();
    EXPECT_TRUE (content.isAboutPageShown());
    // Showing the animation closes the About page.
    rig.editor->showAnimation (true);
    EXPECT_FALSE (content.isAboutPageShown());
}

// On the next tick after a restore, the editor shows or hides the settings window according to
// wek.settings.dock.visible, in both directions.
TEST (PluginEditor, RestoreFollowUpShowsOrHidesTheSettingsWindowAsTheStateSays)
{
    PluginProcessor other;
    other.parameters.state.setProperty ("wek.settings.dock.visible", true, nullptr);
    juce::MemoryBlock shown;
    other.getStateInformation (shown);

    EditorRig rig;
    ASSERT_FALSE (rig.editor->isSettingsShown());
    rig.processor.setStateInformation (shown.getData(), (int) shown.getSize());
    rig.tick();
    EXPECT_TRUE (rig.editor->isSettingsShown());
    ASSERT_NE (rig.editor->getSettingsWindow(), nullptr);
    // The window opens beside the editor once the editor is on screen.
    rig.editor->setVisible (true);
    rig.editor->addToDesktop (0);
    // The window appears only after the editor is on the desktop and the message loop has run, so
    // the test pumps the loop for up to 3000 ms until it is visible.
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    while (! rig.editor->getSettingsWindow()->isVisible() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_TRUE (rig.editor->getSettingsWindow()->isVisible());

    other.parameters.state.setProperty ("wek.settings.dock.visible", false, nullptr);
    juce::MemoryBlock hidden;
    other.getStateInformation (hidden);
    rig.processor.setStateInformation (hidden.getData(), (int) hidden.getSize());
    rig.tick();
    EXPECT_FALSE (rig.editor->isSettingsShown());
    EXPECT_FALSE (rig.editor->getSettingsWindow()->isVisible());
}
