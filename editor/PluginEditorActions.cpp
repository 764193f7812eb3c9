/*
 * Wires the editor's header buttons and settings-panel callbacks to handlers and implements those
 * handlers. setUpButtons sets the buttons' captions, listeners and OSC parameter ids and hands
 * MONITOR, KEEP SECOND, REFRESH and ABOUT to the settings panel; installCallbacks points the
 * panel's callbacks at the private handlers, and the constructor runs both after the panel and
 * views exist. Handlers that change host-visible parameters do so inside a change gesture, and the
 * offline-only ones return at once when offline mode is off. Display choices from the panel go
 * through showAnalyzerPage, keeping the settings window's current shown state.
 */
#include "editor/PluginEditor.h"

namespace
{
/** Runs an action inside one host gesture of a parameter (the action alone when it is missing). */
template <typename Action>
void withGesture (PluginProcessor& processor, const char* id, Action&& action)
{
    // Null when the id is not registered; the action still runs, receiving null, without a
    // gesture.
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter != nullptr)
        parameter->beginChangeGesture();
    action (parameter);
    if (parameter != nullptr)
        parameter->endChangeGesture();
}
} // namespace

void PluginEditor::setUpButtons()
{
    // The editor also receives this button's mouse events, which lets a press drag the window
    // instead of clicking.
    settingsButton.onClick = [this] { toggleSettingsFromButton(); };
    settingsButton.addMouseListener (this, false);
    aboutButton.showsToggleState = true;
    settingsButton.setTooltip ("SETTINGS / UPDATE STATUS");
    settingsButton.getProperties().set ("controlHelp",
                                        "UD. Opens or closes settings and shows offline update progress. Drag to move the window.");
    settingsButton.setSlotIndicatorVisible (false);
    settingsButton.textMargin = 2;
    settingsButton.setComponentID ("update-settings");
    aboutButton.setTooltip ("ABOUT");
    aboutButton.addMouseListener (this, false);
    aboutButton.onClick = [this] { openAboutPage(); };
    addAndMakeVisible (settingsButton);

    refreshButton.onClick = [this] { onRefreshClicked(); };
    monitorButton.onClick = [this] { onMonitorClicked(); };
    monitorButton.setClickingTogglesState (true);
    keepSecondButton.setClickingTogglesState (true);
    // The OSC parameter ids are stored as component properties on the three offline action
    // buttons.
    monitorButton.getProperties().set ("oscParameterId", "unit/main/monitor");
    keepSecondButton.getProperties().set ("oscParameterId", "unit/main/kst");
    refreshButton.getProperties().set ("oscParameterId", "unit/main/refr");
    refreshButton.showsToggleState = true;
    // The three offline action buttons start with interaction disabled.
    for (auto* button : { &monitorButton, &keepSecondButton, &refreshButton })
        button->setInteractionEnabled (false);

    settingsPanel.attachMainControl (monitorButton, 0, true);
    settingsPanel.attachMainControl (keepSecondButton, 1, true);
    settingsPanel.attachMainControl (refreshButton, 2, true);
    settingsPanel.attachMainControl (aboutButton, 3, false);
}

void PluginEditor::installCallbacks()
{
    settingsPanel.onAlwaysOnTopChanged = [this] { followAlwaysOnTop(); };
    settingsPanel.onOfflineTakeChanged = [this] { refreshOfflineScope(); };
    keepSecondButton.onClick = [this] { onKeepSecondClicked(); };
    settingsPanel.onViewSettingsChanged = [this] { relayoutViews(); };
    settingsPanel.onBandLayoutChanged = [this] { followScopeLayout(); };
    settingsPanel.onNormalizeAllChanged = [this] (bool linked) { linkNormalization (linked); };
    // Slope changes refresh the offline waveform only while offline mode is active.
    settingsPanel.onScopeSlopeChanged = [this] {
        if (processor.isOfflineModeActive())
            refreshOfflineScope();
    };
    // Delivered through the message queue: the editor may be gone by then.
    settingsPanel.onDisplayChosen = [safe = juce::Component::SafePointer<PluginEditor> (this)] (int display) {
        if (safe != nullptr)
            safe->chooseDisplay (display);
    };
    settingsPanel.onChoiceRequest = [this] (ParameterControl& tile) { requestChoice (tile); };
    settingsPanel.onResetRequest = [this] (ParameterControl& tile) { requestReset (tile); };
    settingsPanel.onFreezeChanged = [this] (bool frozen) { freeze (frozen); };
    // A mode change runs the tick at once instead of waiting up to one 15 Hz period.
    settingsPanel.onModeChanged = [this] { timerCallback(); };
}

//==============================================================================
void PluginEditor::toggleSettingsFromButton()
{
    // The button's click arrives before the editor's mouse-up clears the drag: a press that moved
    // the window does not toggle the settings.
    if (settingsButtonDragging)
        return;
    showAnalyzerSettings (! settingsShown);
}

void PluginEditor::openAboutPage()
{
    // The about page needs a settings window and no visible animation overlay; the window is
    // expanded before the page is shown.
    if (settingsWindow == nullptr || (animationOverlay != nullptr && animationOverlay->isVisible()))
        return;
    settingsWindow->expandForPage();
    settingsWindow->getContent().showAboutPage();
}

void PluginEditor::onRefreshClicked()
{
    // Offline, the refr parameter is set to its real value 1 (converted to the 0-1 range) inside a
    // gesture and the main action is requested; either way the selection buttons refresh and the
    // caption is reset.
    if (processor.isOfflineModeActive())
    {
        withGesture (processor, "unit/main/refr", [] (juce::RangedAudioParameter* parameter) {
            if (parameter != nullptr)
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
        });
        processor.requestMainAction (4u);
    }
    refreshOfflineSelectionButtons();
    // Repaints only when the caption actually changes.
    if (settingsButton.getButtonText() != "00")
    {
        settingsButton.setButtonText ("00");
        settingsButton.repaint();
    }
}

void PluginEditor::onMonitorClicked()
{
    if (! processor.isOfflineModeActive())
        return;
    // With REAPER present the location toggles (true becomes false); without it the selected track
    // is always chosen.
    const bool selectedTrack = processor.isReaperPresent() ? ! processor.offlineMonitorLocation.load() : true;
    withGesture (processor, "unit/main/monitor", [&] (juce::RangedAudioParameter*) { processor.setOfflineMonitorLocation (selectedTrack); });
    refreshOfflineSelectionButtons();
    resized();
    // Checks offline mode again after the location change before refreshing the waveform.
    if (processor.isOfflineModeActive())
        refreshOfflineScope();
}

void PluginEditor::onKeepSecondClicked()
{
    if (! processor.isOfflineModeActive())
        return;
    // Inverts the stored keep-second flag; the new value is written inside the kst gesture.
    const bool keepSecond = ! processor.offlineKeepSecondTake.load();
    withGesture (processor, "unit/main/kst", [&] (juce::RangedAudioParameter*) { processor.setOfflineKeepSecondTake (keepSecond); });
    refreshOfflineSelectionButtons();
}

void PluginEditor::followAlwaysOnTop()
{
    const bool requested = settingsPanel.isAlwaysOnTopRequested();
    mainWindowPin.update (*this, requested);
    // The settings window is changed only when its state differs from the request.
    if (settingsWindow != nullptr && settingsWindow->isAlwaysOnTop() != requested)
        settingsWindow->setAlwaysOnTop (requested);
}

void PluginEditor::refreshOfflineScope()
{
    // No-op outside offline mode.
    if (processor.isOfflineModeActive())
        scopView.getOfflineView().refreshWaveform();
}

void PluginEditor::relayoutViews()
{
    // Only the realtime scope rebins to its width; the offline view refreshes its buttons and
    // repaints.
    if (processor.isOfflineModeActive())
    {
        auto& offline = scopView.getOfflineView();
        offline.refreshBandModeButtons();
        offline.repaint();
    }
    else
    {
        auto& scope = scopView.getRealtimeView();
        scope.rebinToWidth();
        scope.refreshBandModeButtons();
        scope.repaint();
    }

    // Resize limits depend on the scope's settings, so they are updated only while the scope page
    // is shown.
    if (currentPage == AnalyzerPage::scope)
    {
        updateResizeLimits();
        raiseHeightToMinimum();
    }

    // Both spectrum views are relaid out whichever one is visible.
    relayoutFull (specView.realtimeView);
    relayoutFull (specView.offlineView);
    specView.repaint();
    corrView.resized();
    corrView.repaint();
    lvlsView.resized();
}

void PluginEditor::followScopeLayout()
{
    scopView.getRealtimeView().refreshBandLayout();
    scopView.getOfflineView().refreshBandLayout();
    updateResizeLimits();
    raiseHeightToMinimum();
}

void PluginEditor::linkNormalization (bool linked)
{
    // Acts on the scope view of the active mode.
    wek::scop::BandView& view = processor.isOfflineModeActive() ? static_cast<wek::scop::BandView&> (scopView.getOfflineView())
                                                                 : static_cast<wek::scop::BandView&> (scopView.getRealtimeView());
    if (auto* value = processor.getRawParameterValue ("scop/normalize-all"))
    {
        // Applies only when the request differs from the stored parameter; an unchanged linked
        // state refreshes the active bands. Example: stored 0.0, linked true applies linking;
        // stored 1.0, linked false would also apply.
        if (linked != (value->load() >= 0.5f))
            view.applyLinkedNormalization (linked);
        else if (linked)
            view.refreshActiveBandNormalizations();
    }
    else if (linked)
        view.applyLinkedNormalization (true);
    view.refreshBandModeButtons();
    view.repaint();
}

void PluginEditor::chooseDisplay (int display)
{
    // Taken before the switch so each page change keeps the settings window as it was.
    const bool shown = settingsShown;
    switch (display)
    {
        case 0:
        case 1:
        {
            // Display 1 selects the map view, 0 the frequency view; the spectrum's realtime or
            // offline view is then made visible by mode.
            processor.setSpecMapView (display == 1);
            showAnalyzerPage (AnalyzerPage::spectrum, shown);
            const bool offline = processor.isOfflineModeActive();
            specView.realtimeView.setVisible (! offline);
            specView.offlineView.setVisible (offline);
            relayoutFull (specView.realtimeView);
            relayoutFull (specView.offlineView);
            break;
        }
        case 2:
            showAnalyzerPage (AnalyzerPage::correlation, shown);
            corrView.refreshMode();
            break;
        case 3: showAnalyzerPage (AnalyzerPage::levels, shown); break;
        case 4: showAnalyzerPage (AnalyzerPage::scope, shown); break;
        // Unknown displays change no page but still refresh the panel and repaint.
        default: break;
    }
    settingsPanel.refreshExternalState();
    repaint();
}

void PluginEditor::requestChoice (ParameterControl& tile)
{
    // Prompts need the settings window; without it the request is ignored.
    if (settingsWindow != nullptr)
        settingsWindow->getContent().showChoicePrompt (tile);
}

void PluginEditor::requestReset (ParameterControl& tile)
{
    if (settingsWindow != nullptr)
        settingsWindow->getContent().showResetPrompt (tile);
}

void PluginEditor::freeze (bool frozen)
{
    // Freezing applies to realtime analysis only; the levels page pauses all three meters
    // together.
    if (processor.isOfflineModeActive())
        return;
    switch (currentPage)
    {
        case AnalyzerPage::spectrum: processor.specProcessor.paused.store (frozen); break;
        case AnalyzerPage::correlation: processor.corrProcessor.paused.store (frozen); break;
        case AnalyzerPage::levels:
            processor.peakRmsMeter.paused.store (frozen);
            processor.loudnessMeter.paused.store (frozen);
            processor.metricsMeter.paused.store (frozen);
            break;
        case AnalyzerPage::scope: scopView.getRealtimeView().setFrozen (frozen); break;
    }
}
