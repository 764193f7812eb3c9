/*
 * Runs the editor's periodic follow-up of processor and host state, and holds its layout,
 * painting, settings-button window drag and resize shortcut. Each timer tick first checks whether
 * the host hides the window; if it does, the tick stops there. Otherwise the tick follows, in
 * order: a state restore or a host shrink, the always-on-top pin, the animation, offline mode and
 * its caption, the page, resize limits, tiles, and a deferred size save. The timer and resized
 * share restoringState, seenStateRestoreCount and the size-save fields, so a restored size is not
 * saved back as if the user had set it.
 */
#include "editor/PluginEditor.h"

#include "offline/EditorView.h"
#include "offline/EditorRenderer.h"
#include "offline/PlaybackRenderer.h"
#include "platform/host/HostKind.h"
#include "platform/window/NativeWindowSystem.h"
#include "editor/EditorWidths.h"
#include "editor/PaintedFrames.h"
#include "ui/NumericValueBox.h"
#include "ui/Palette.h"
#include "ui/PausedWhileHidden.h"
#include "ui/UiEnvironment.h"

namespace
{
// Changes the button's interaction only when it differs, so an unchanged state does not re-run
// what setInteractionEnabled does; the repaint runs on every call, so each tick redraws the
// button.
void setInteraction (ControlButton& button, bool enabled)
{
    // Switching interaction off stops the hold timer and clears the pressed and flash states.
    if (button.isInteractionEnabled() != enabled)
        button.setInteractionEnabled (enabled);
    button.repaint();
}

// Only a real change does anything beyond the repaint: disabling first cancels the running gesture
// and closes the tile's editor, so no edit carries into the disabled state, while enabling just
// enables.
void setTileEnabled (wek::ui::NumericValueBox& tile, bool enabled)
{
    if (tile.isEnabled() != enabled)
    {
        if (! enabled)
        {
            tile.cancelGesture();
            tile.hideEditor (true);
        }
        tile.setEnabled (enabled);
    }
    tile.repaint();
}

// Writes without notification, so a value followed from the processor fires no slider listeners
// and cannot come back as a user change; the tile repaints only when the value changed.
void setSliderValue (juce::Slider& slider, double value, juce::Component& tile)
{
    if (slider.getValue() != value)
    {
        slider.setValue (value, juce::dontSendNotification);
        tile.repaint();
    }
}

/** Stands in for the editor's image while the host hides its window: every repaint the editor or
    a component inside asks for stops here (the framework asks a component's cached image before
    it passes a repaint on towards the window), and nothing of the editor is drawn. */
struct RepaintsDroppedWhileHidden final : juce::CachedComponentImage
{
    // Draws nothing and holds no image, so releaseResources has nothing to free.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return false; }
    bool invalidate (const juce::Rectangle<int>&) override { return false; }
    void releaseResources() override {}
};
} // namespace

//==============================================================================
void PluginEditor::timerCallback()
{
    // A host that hides its plug-in window keeps the editor and does not tell it. While the window
    // system does not show the window, nothing is followed or drawn; each follow-up compares with
    // what it saw last, so the first tick back catches up.
    if (followHostHiding())
        return;

    controlHelp.update (*this, true);

    // Runs only when the editor has an ARA editor view of this type.
    if (auto* view = getARAEditorView<wek::offline::EditorView>())
        view->synchroniseClipState();

    // Attempted on each tick for as long as the flag stays set.
    if (screensetRegistrationActive)
        registerDockScreenset();

    // A restore count that differs from the last one seen means a restore happened since the last
    // tick. Such a tick skips the shrink check, because it has just set the size from the restored
    // state. updateProgressCaption reads the same flag to refresh the offline controls.
    tickFollowedRestore = processor.stateRestoreCounter.load() != seenStateRestoreCount;
    if (tickFollowedRestore)
        followRestoredState();
    else
        followHostShrink();

    // One choice in the settings panel pins both the editor's window and the settings window; the
    // settings window is changed only when it differs.
    const bool onTop = settingsPanel.isAlwaysOnTopRequested();
    mainWindowPin.update (*this, onTop);
    if (settingsWindow != nullptr && settingsWindow->isAlwaysOnTop() != onTop)
        settingsWindow->setAlwaysOnTop (onTop);

    // Reloaded on every tick, so idleStart always sees the current play-on-pause and delay values.
    loadAnimationSettings (*animationSettings, processor.parameters);
    const bool screensaver = switchOn ("screensaver");
    switch (idleStart.update (screensaver, animationSettings->playOnPause.load(), animationSettings->pauseDelayMs.load(),
                              processor.playingState.load()))
    {
        case wek::editor::AnimationIdleStart::Action::show:
            showAnimation (true);
            break;
        case wek::editor::AnimationIdleStart::Action::hide:
            showAnimation (false);
            break;
        case wek::editor::AnimationIdleStart::Action::none:
            break;
    }
    // Apart from idleStart's action, the overlay's shown state is then set to match the
    // screensaver switch whenever the two differ.
    const bool overlayShown = animationOverlay != nullptr && animationOverlay->isVisible();
    if (switchOn ("screensaver") != overlayShown)
        showAnimation (switchOn ("screensaver"));

    followOfflineModeChange();
    updateProgressCaption();

    // The page follows the module value; a change switches pages and keeps whether the settings
    // are shown.
    const auto page = static_cast<AnalyzerPage> (wek::editor::pageFromModule (optionalValue ("module")));
    if (page != currentPage)
        showAnalyzerPage (page, settingsShown);

    // The scope page's minimum depends on scope options, so it can change without a page change.
    // When the constrainer's minimum no longer matches, the limits are rebuilt and a shorter
    // editor grows to the new minimum.
    if (auto* constrainer = getConstrainer(); constrainer != nullptr && constrainer->getMinimumHeight() != minimumHeightForCurrentPage())
    {
        updateResizeLimits();
        raiseHeightToMinimum();
    }

    // The refresh of an open settings window happens only when setAnalyzerContext reports true.
    if (settingsPanel.setAnalyzerContext (currentPage, contextTitleFor (currentPage)) && settingsShown && settingsWindow != nullptr)
        settingsWindow->refreshFor (*this);

    followFreezeAndScopeTiles();

    // The size that resized saved is written again once its 250 ms deadline has passed; a restore
    // clears the pending save.
    if (sizeSavePending && nowMs() >= sizeSaveDueMs)
    {
        processor.setLastEditorSize (savedSize.x, savedSize.y);
        sizeSavePending = false;
    }
}

// Returns true while the host hides the window, and timerCallback then does nothing else. Hidden
// needs a peer, so an editor not on the desktop never counts as hidden. The first hidden tick does
// the one-time setup; later ones only pause timers again.
bool PluginEditor::followHostHiding()
{
    const bool hidden = getPeer() != nullptr && ! wek::ui::uiEnvironment().isWindowViewable (*this);
    // The components handed to pauseWithin along with the editor; the window and panel entries are
    // null when those do not exist.
    const std::initializer_list<const juce::Component*> owned { this, &settingsPanel, settingsWindow.get(), snapshotsContent.get(),
                                                              animationSettingsPanel.get() };
    if (hidden)
    {
        if (! hiddenByHost)
        {
            // The settings window hides with the editor now, before its watch is paused, and
            // leaves the desktop even when it was closed.
            if (settingsWindow != nullptr)
                settingsWindow->restWithEditor (*this);
            // What was asked for before the pause is drawn now, so that nothing is drawn later.
            // The framework alone would leave it for a later frame while the window system has
            // not yet taken the last image it sent.
            if (auto* peer = getPeer())
                wek::window_geometry::drawPendingRepaintsNow (*peer);
            // Whatever asks for a repaint from now on (a listener, a focus change) is not drawn.
            setCachedComponentImage (new RepaintsDroppedWhileHidden());
            // Makes the setup run once per hiding; paintOverChildren also counts frames painted in
            // this state.
            hiddenByHost = true;
            // The editor's own timer keeps running at the watch interval, so it notices when the
            // window becomes viewable again.
            startTimer (hiddenWatchIntervalMs);
        }
        // Every pass: a timer of ours that something started meanwhile stops again.
        wek::ui::PausedWhileHidden::pauseWithin (this, owned);
        return true;
    }
    if (hiddenByHost)
    {
        // Undoes the hiding: the repaint-dropping image goes, the 15 Hz tick returns and paused
        // timers resume. timerCallback then runs a full tick in the same call, and its comparisons
        // catch up.
        hiddenByHost = false;
        setCachedComponentImage (nullptr); // and the whole editor is drawn again
        startTimerHz (15);
        wek::ui::PausedWhileHidden::resumeWithin (this);
    }
    return false;
}

void PluginEditor::followRestoredState()
{
    // restoringState keeps resized from saving sizes or ending the scope deferral while the
    // restore is applied; wasRestoring puts back any outer setting afterwards.
    const bool wasRestoring = restoringState;
    restoringState = true;
    // Taking the count first makes resized's counter check pass again once restoringState is
    // cleared.
    seenStateRestoreCount = processor.stateRestoreCounter.load();
    // Drops a save scheduled before the restore, so an older size cannot overwrite the restored
    // one.
    sizeSavePending = false;

    // Read before the limits are rebuilt, because the limits depend on square resizing.
    squareResize = (bool) processor.parameters.state.getProperty ("ui.square-resize", false);
    updateResizeLimits();

    const juce::Point<int> saved { processor.lastEditorWidth.load(), processor.lastEditorHeight.load() };
    // A saved size with either side below 1 is ignored and the current size is kept; otherwise
    // clampSavedSize fits it into the current limits.
    if (saved.x >= 1 && saved.y >= 1)
    {
        const auto size = wek::editor::clampSavedSize (saved, currentLimits());
        setBounds (getX(), getY(), size.x, size.y);
    }

    specView.snapshotStore.synchroniseState();
    if (specView.onSnapshotsChanged)
        specView.onSnapshotsChanged();
    specView.realtimeView.repaint();
    specView.offlineView.repaint();

    // The layout runs while restoringState is still set, so the resized calls it causes save
    // nothing.
    applyPageViewVisibility();
    settingsPanel.refreshExternalState();
    resized();
    repaint();
    restoringState = wasRestoring;

    // The stored dock visibility decides whether settings are shown; when visible, the settings
    // window takes dock mode before it is shown.
    const bool dockVisible = (bool) processor.parameters.state.getProperty ("wek.settings.dock.visible", false);
    if (dockVisible && settingsWindow != nullptr)
        settingsWindow->applyDockMode();
    if (dockVisible != settingsShown)
        showAnalyzerSettings (dockVisible);
}

// Follows a host window made smaller than the editor without resizing the editor. It is skipped
// with no peer, when not showing, while any mouse button is down (so a user's resize is not
// fought), or when the native size is empty.
void PluginEditor::followHostShrink()
{
    auto* peer = getPeer();
    if (peer == nullptr || ! isShowing() || juce::Desktop::getInstance().getMainMouseSource().getCurrentModifiers().isAnyMouseButtonDown())
        return;
    const auto native = peer->getBounds();
    if (native.getWidth() < 1 || native.getHeight() < 1)
        return;

    // The top-level window's client size is optional; hostShrinkTarget decides with or without it.
    auto& windows = wek::window_geometry::nativeWindowSystem();
    std::optional<juce::Point<int>> client;
    if (auto* top = windows.getTopLevelWindow (*this))
        if (const auto rect = windows.getClientRect (top))
            client = juce::Point<int> { rect->getWidth(), rect->getHeight() };

    const auto target = wek::editor::hostShrinkTarget ({ getWidth(), getHeight() }, { native.getWidth(), native.getHeight() }, client);
    if (! target.has_value())
        return;
    // A target is applied only when two ticks in a row see it. For example, tick 1 sees 800×500
    // and stores it, and tick 2 sees 800×500 again and sets the editor to it.
    if (*target != pendingHostSize)
    {
        pendingHostSize = *target; // followed only when the next tick sees the same size
        return;
    }
    setBounds (getX(), getY(), target->x, target->y);
    repaint();
}

// Acts only when either flag changed since the last tick.
void PluginEditor::followOfflineModeChange()
{
    const bool active = processor.isOfflineModeActive();
    const bool available = processor.isOfflineAvailable();
    if (active == lastOfflineModeActive && available == lastOfflineAvailable)
        return;

    // Only the edge from active to inactive stops the offline workers.
    if (lastOfflineModeActive && ! active)
        processor.cancelOfflineWorkers();
    lastOfflineModeActive = active;
    lastOfflineAvailable = available;

    applyPageViewVisibility();
    settingsPanel.refreshExternalState();
    settingsPanel.resized();
    lvlsView.resized();
    resized();
    repaint();
}

// Sets the settings button's caption: a progress caption in offline mode, a fixed one otherwise.
// While offline, or while settings are shown, it also refreshes the take tiles and clears the
// refresh toggle.
void PluginEditor::updateProgressCaption()
{
    const bool offline = processor.isOfflineModeActive();
    juce::String caption = "UD";
    if (offline)
    {
        refreshOfflineSelectionButtons();
        refreshButton.setToggleState (false, juce::dontSendNotification);

        // The progress comes from the worker doing the analysis. Host-file mode uses the host file
        // worker. Otherwise the first present of clip analysis view, editor renderer and playback
        // renderer is used, and the host file worker is the fallback.
        const wek::offline::Worker* worker = &processor.getHostFileWorker();
        if (! processor.isReaperHostFileMode())
        {
            if (auto* view = processor.getClipAnalysisView())
                worker = &view->worker;
            else if (auto* editor = processor.getEditorRenderer<wek::offline::EditorRenderer>())
                worker = &editor->worker;
            else if (auto* playback = processor.getPlaybackRenderer<wek::offline::PlaybackRenderer>())
                worker = &playback->worker;
        }
        caption = wek::editor::progressCaption (true, processor.offlineRefreshRequested.load(), worker->getProgress(), worker->isRetrying());
    }
    else if (settingsShown)
    {
        refreshOfflineSelectionButtons();
        refreshButton.setToggleState (false, juce::dontSendNotification);
    }

    // The text is set only when it changed, so a steady caption costs no repaint.
    if (settingsButton.getButtonText() != caption)
    {
        settingsButton.setButtonText (caption);
        settingsButton.repaint();
    }

    // The action controls are refreshed on every offline tick, on the tick after a restore, and
    // once on the first tick.
    if (offline || tickFollowedRestore || ! offlineActionsRefreshed)
    {
        refreshOfflineActionControls();
        offlineActionsRefreshed = true;
    }
}

// Works out which takes exist from the source choices. A take counts as available only offline,
// with take sources, outside the monitor path, and when some choice has occurrence 1 or 2.
void PluginEditor::refreshOfflineSelectionButtons()
{
    const auto choices = processor.getSourceChoices();
    bool first = false, second = false;
    // Offline analysis through REAPER's files of the selected track lists takes of its own.
    const bool throughReaper = processor.isReaperPresent() && processor.offlineMonitorLocation.load();
    if (processor.isOfflineModeActive() && processor.hasTakeSources() && ! throughReaper && ! choices.empty())
    {
        for (const auto& choice : choices)
        {
            first = first || choice.occurrence == 1;
            second = second || choice.occurrence == 2;
        }
    }
    settingsPanel.takeAvailable = { first, second };

    const bool keepSecond = processor.offlineKeepSecondTake.load();
    // The tile is enabled only when the kept take exists; for example, keepSecond with no
    // occurrence-2 choice disables it.
    setTileEnabled (settingsPanel.takeBox, keepSecond ? second : first);

    // The slider is not moved while the tile is pressed, so the user's gesture is not overwritten;
    // the value is 2.0 for the second take and 1.0 for the first.
    if (! settingsPanel.takeBox.isMouseButtonDown())
        setSliderValue (settingsPanel.takeSlider, keepSecond ? 2.0 : 1.0, settingsPanel.takeBox);

    refreshOfflineActionControls();
}

void PluginEditor::refreshOfflineActionControls()
{
    settingsPanel.setTrackInfo (processor.getOfflineTrackNumber(), processor.getOfflineTrackName());

    const bool offline = processor.isOfflineModeActive();
    const bool monitoring = processor.isReaperPresent() && processor.offlineMonitorLocation.load();

    if (monitorButton.getButtonText() != "MONITOR")
    {
        monitorButton.setButtonText ("MONITOR");
        monitorButton.repaint();
    }
    monitorButton.setToggleState (monitoring, juce::dontSendNotification);
    // Monitor location can only be switched offline and when processor.isReaperPresent() holds.
    setInteraction (monitorButton, offline && processor.isReaperPresent());
    // The tooltip names the current location and the one a click switches to.
    monitorButton.setTooltip (monitoring ? "LOCATION: MONITOR (SWITCH TO TRACK)" : "LOCATION: TRACK (SWITCH TO MONITOR)");

    keepSecondButton.setToggleState (processor.offlineKeepSecondTake.load(), juce::dontSendNotification);
    setInteraction (keepSecondButton, offline && processor.hasTakeSources());

    setInteraction (refreshButton, offline);
    // The refresh toggle is cleared on every call, so it never stays lit.
    refreshButton.setToggleState (false, juce::dontSendNotification);
}

// Reads the frozen state from the current page's source: the processor's pause flags for three
// pages, and the scope view's own state.
void PluginEditor::followFreezeAndScopeTiles()
{
    bool frozen = false;
    switch (currentPage)
    {
        case AnalyzerPage::spectrum: frozen = processor.specProcessor.paused.load(); break;
        case AnalyzerPage::correlation: frozen = processor.corrProcessor.paused.load(); break;
        case AnalyzerPage::levels: frozen = processor.peakRmsMeter.paused.load(); break;
        case AnalyzerPage::scope: frozen = scopView.getRealtimeView().isFrozen(); break;
    }

    const bool realtime = ! processor.isOfflineModeActive();
    // Freeze can be used only in realtime mode, but its toggle follows the frozen state in both
    // modes.
    setInteraction (settingsPanel.freezeButton, realtime);
    settingsPanel.freezeButton.setToggleState (frozen, juce::dontSendNotification);

    // Enabled only while the single view band is below 0.
    setTileEnabled (settingsPanel.overallFullBox, processor.getScopSingleViewBand() < 0);
    setSliderValue (settingsPanel.overallFullSlider, switchOn ("scop/overall-full") ? 1.0 : 0.0, settingsPanel.overallFullBox);

    settingsPanel.scopSection.overallMonitor.setInteractionEnabled (switchOn ("scop/overall-full"), true);
    settingsPanel.compensationControl.setInteractionEnabled (realtime, true);
    setTileEnabled (settingsPanel.clearBox, realtime);
}

//==============================================================================
wek::editor::ResizeLimits PluginEditor::currentLimits() const
{
    return wek::editor::resizeLimits (squareResize, wek::editor::minimumMainEditorWidth(), minimumHeightForCurrentPage());
}

// The base minimum applies on other pages and while the scope's minimum is deferred. On the scope
// page it depends on overall-full, the single band, the cross count and offline mode.
int PluginEditor::minimumHeightForCurrentPage() const
{
    if (scopeMinimumDeferred || currentPage != AnalyzerPage::scope)
        return wek::editor::baseMinimumHeight;
    return wek::editor::scopeMinimumHeight ({ switchOn ("scop/overall-full"), processor.getScopSingleViewBand(),
                                              optionalValue ("scop/cross-count"), processor.isOfflineModeActive() });
}

void PluginEditor::updateResizeLimits()
{
    auto* constrainer = getConstrainer();
    if (constrainer == nullptr)
        return;
    const auto limits = currentLimits();
    constrainer->setSizeLimits (limits.minimumWidth, limits.minimumHeight, limits.maximumWidth, limits.maximumHeight);
    constrainer->setFixedAspectRatio (limits.aspectRatio);
}

void PluginEditor::raiseHeightToMinimum()
{
    if (const auto minimum = minimumHeightForCurrentPage(); getHeight() < minimum)
        setBounds (getX(), getY(), getWidth(), minimum);
}

// Makes the child fill its parent. setBounds with unchanged bounds does not call resized, so
// resized is called directly to force the layout.
void PluginEditor::relayoutFull (juce::Component& child)
{
    const juce::Rectangle<int> area (0, 0, child.getParentWidth(), child.getParentHeight());
    if (child.getBounds() == area)
        child.resized();
    else
        child.setBounds (area);
}

void PluginEditor::applyPageViewVisibility()
{
    const bool offline = processor.isOfflineModeActive();
    specView.realtimeView.setVisible (! offline);
    specView.offlineView.setVisible (offline);
    relayoutFull (specView.realtimeView);
    relayoutFull (specView.offlineView);
    corrView.refreshMode();
    scopView.updateViewVisibility();
    relayoutFull (scopView.getRealtimeView());
}

void PluginEditor::setScaleFactor (float newScale)
{
    // contentScale decides which factor actually reaches the editor.
    juce::AudioProcessorEditor::setScaleFactor (contentScale.factorToApply (newScale));
}

void PluginEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    contentScale.hierarchyChanged();
}

void PluginEditor::parentSizeChanged()
{
    juce::AudioProcessorEditor::parentSizeChanged();
    // A factor comes back only when contentScale finds that the host resized the view.
    if (const auto factor = contentScale.hostResizedView())
    {
        // The host's window moved to a display with another DPI: take its scale, and the size the
        // host asked for at that scale.
        juce::AudioProcessorEditor::setScaleFactor (*factor);
        // The editor's size is the parent's size divided by the factor; for example, a 1600×1000
        // parent at factor 2 gives 800×500.
        if (auto* parent = getParentComponent())
            setSize (juce::roundToInt ((float) parent->getWidth() / *factor), juce::roundToInt ((float) parent->getHeight() / *factor));
    }
}

void PluginEditor::resized()
{
    contentScale.editorResized();
    const int w = getWidth(), h = getHeight();

    // The first height change not caused by a restore ends the deferral. A height below the new
    // minimum is raised, and the return skips the rest because setBounds runs resized again at the
    // new size.
    if (scopeMinimumDeferred && ! restoringState && h != scopeMinimumDeferredHeight)
    {
        // The user resized: from now on the scope's minimum holds.
        scopeMinimumDeferred = false;
        updateResizeLimits();
        if (const auto minimum = minimumHeightForCurrentPage(); h < minimum)
        {
            setBounds (getX(), getY(), w, minimum);
            return;
        }
    }

    // Saves only sizes the user set: not while restoring, not before the timer has followed a
    // pending restore, and never an empty size. The size is saved at once and again by the timer
    // 250 ms after the last resize.
    if (! restoringState && processor.stateRestoreCounter.load() == seenStateRestoreCount && w > 0 && h > 0)
    {
        processor.setLastEditorSize (w, h);
        savedSize = { w, h };
        sizeSaveDueMs = nowMs() + 250.0;
        sizeSavePending = true;
    }

    // Each page gets the top-left overlay area as properties: 32 wide, and 32 tall on the scope
    // page or 24 on the others.
    scopView.getProperties().set ("topLeftOverlayWidth", 32);
    scopView.getProperties().set ("topLeftOverlayBottom", 32);
    for (juce::Component* page : { (juce::Component*) &specView, (juce::Component*) &corrView, (juce::Component*) &lvlsView })
    {
        page->getProperties().set ("topLeftOverlayWidth", 32);
        page->getProperties().set ("topLeftOverlayBottom", 24);
    }

    settingsButton.setVisible (true);
    settingsButton.setBounds (8, 8, 24, 24);

    // The scope page takes the full height with 8 px side margins, the other pages 8 px on every
    // side. Sizes are clamped at 0, so a 10 px wide editor gives width 0.
    scopView.setBounds (8, 0, juce::jmax (w - 16, 0), h);
    const juce::Rectangle<int> pageArea (8, 8, juce::jmax (w - 16, 0), juce::jmax (h - 16, 0));
    specView.setBounds (pageArea);
    corrView.setBounds (pageArea);
    lvlsView.setBounds (pageArea);

    relayoutFull (scopView.getRealtimeView());
    relayoutFull (specView.realtimeView);
    relayoutFull (specView.offlineView);
    corrView.resized();
    lvlsView.resized();

    settingsButton.toFront (false);

    // The corner is brought to the front again after the edges, so it stays above the right and
    // bottom edges it overlaps.
    if (cornerHandle != nullptr)
    {
        cornerHandle->setBounds (w - 4, h - 4, 4, 4);
        cornerHandle->toFront (false);
    }
    if (leftEdge != nullptr)
    {
        leftEdge->setBounds (0, 0, 4, h);
        leftEdge->toFront (false);
        topEdge->setBounds (0, 0, w, 4);
        topEdge->toFront (false);
        rightEdge->setBounds (w - 4, 0, 4, h);
        rightEdge->toFront (false);
        bottomEdge->setBounds (0, h - 4, w, 4);
        bottomEdge->toFront (false);
    }
    if (cornerHandle != nullptr)
        cornerHandle->toFront (false);

    // The handles are raised once more above a visible animation overlay.
    layOutAnimationLayers (*this, animationBackdrop.get(), animationOverlay.get());
    if (animationOverlay != nullptr && animationOverlay->isVisible())
    {
        // The handles stay usable over the animation.
        for (juce::Component* handle : { (juce::Component*) leftEdge.get(), (juce::Component*) topEdge.get(),
                                         (juce::Component*) rightEdge.get(), (juce::Component*) bottomEdge.get(),
                                         (juce::Component*) cornerHandle.get() })
            if (handle != nullptr)
                handle->toFront (false);
    }
}

void PluginEditor::paint (juce::Graphics& g) { g.fillAll (wek::ui::windowBackground); }

void PluginEditor::paintOverChildren (juce::Graphics& g)
{
    // Every frame is counted, and frames painted while the host hides the window are counted
    // separately.
    wek::editor::countPaintedFrame();
    if (hiddenByHost)
        wek::editor::countFramePaintedHidden();
    {
        // The saved state keeps the range indicators' graphics changes out of the help and border
        // painting.
        const juce::Graphics::ScopedSaveState saved (g);
        wek::ui::NumericValueBox::paintRangeIndicators (g, *this);
    }
    controlHelp.paint (g, *this);
    // The border as four plain fills: drawRect fills one shape over the whole editor, which JUCE
    // first cuts by every rectangle a partial repaint leaves out.
    g.setColour (wek::ui::background);
    // Each fill is a 2 px strip; for an 800×500 editor these are top and bottom 800×2, then left
    // and right 2×496.
    auto edges = getLocalBounds();
    g.fillRect (edges.removeFromTop (2));
    g.fillRect (edges.removeFromBottom (2));
    g.fillRect (edges.removeFromLeft (2));
    g.fillRect (edges.removeFromRight (2));
}

//==============================================================================
juce::Point<int> PluginEditor::logicalMousePosition (const juce::MouseEvent& event) const
{
    // The event's own screen position is already in logical pixels (the global scale divided out).
    return event.getScreenPosition();
}

// A right click on the about button shows the animation. A left press on the settings button arms
// a possible window drag and remembers where it started.
void PluginEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &aboutButton && event.mods.isRightButtonDown())
    {
        showAnimation (true);
        return;
    }
    if (event.eventComponent == &settingsButton && event.mods.isLeftButtonDown())
    {
        settingsButtonArmed = true;
        settingsButtonDragging = false;
        settingsButtonPressPosition = logicalMousePosition (event);
    }
}

// Once the move passes the threshold, the drag begins at the press position, so the window moves
// by the whole distance from the press.
void PluginEditor::mouseDrag (const juce::MouseEvent& event)
{
    const auto position = logicalMousePosition (event);
    if (event.eventComponent == &settingsButton && settingsButtonArmed)
    {
        if (! settingsButtonDragging && wek::editor::exceedsDragThreshold (settingsButtonPressPosition, position))
        {
            settingsButtonDragging = true;
            settingsButtonDrag.beginDragAt (settingsButtonPressPosition);
        }
        if (settingsButtonDrag.isDragActive())
            settingsButtonDrag.dragTo (position);
        return;
    }
    // Drag events from other components continue an active drag; once the left button is no longer
    // down, the drag ends there.
    if (settingsButtonDrag.isDragActive())
    {
        if (event.mods.isLeftButtonDown())
            settingsButtonDrag.dragTo (position);
        else
            settingsButtonDrag.endDragAt (position);
    }
}

void PluginEditor::mouseUp (const juce::MouseEvent& event)
{
    if (settingsButtonDrag.isDragActive())
        settingsButtonDrag.endDragAt (logicalMousePosition (event));
    // Clears the arming on every release, whether or not a drag happened.
    settingsButtonArmed = false;
    settingsButtonDragging = false;
}

// Ctrl+Shift+Alt+R toggles square resizing and stores it in the state. R is matched by key code or
// text character in either case. The key is consumed even when there is no constrainer.
bool PluginEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool isR = key.getKeyCode() == 'R' || key.getKeyCode() == 'r' || key.getTextCharacter() == 'r' || key.getTextCharacter() == 'R';
    if (! (isR && mods.isShiftDown() && mods.isCtrlDown() && mods.isAltDown()))
        return false;

    if (getConstrainer() != nullptr)
    {
        squareResize = ! squareResize;
        processor.parameters.state.setProperty ("ui.square-resize", squareResize, nullptr);
        updateResizeLimits();
        // The current size is clamped into the new limits, and resized runs even when setBounds
        // kept the size.
        const auto size = wek::editor::clampToLimits ({ getWidth(), getHeight() }, currentLimits());
        setBounds (getX(), getY(), size.x, size.y);
        resized();
    }
    return true;
}
