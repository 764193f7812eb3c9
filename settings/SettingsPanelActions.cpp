/*
 * The tile actions of SettingsPanel. Most react to a tile's change by writing the processor's
 * parameters, its state tree or its atomics, raise the matching owner callback, and often
 * re-mirror through refreshExternalState. plainValue is the shared reader, and
 * parameterAtLeastHalf, isOfflineModeActive and crossoverCount build on it. A display choice goes
 * through the message queue and pendingDisplayChoice, so only the latest one is delivered. Level
 * visibility keeps one group shown and asks the matching meter to reset.
 */
#include "settings/SettingsPanel.h"

#include "settings/SettingsValueFormats.h"

#include <cmath>

namespace wek::settings
{
double SettingsPanel::plainValue (const char* id, double fallback) const
{
    // The value is converted from the parameter's normalised 0..1 value to its plain range.
    if (auto* parameter = processor.parameters.getParameter (id))
        return parameter->convertFrom0to1 (parameter->getValue());
    return fallback;
}

bool SettingsPanel::parameterAtLeastHalf (const char* id) const
{
    return plainValue (id, 0.0) >= 0.5;
}

bool SettingsPanel::isOfflineModeActive() const
{
    return processor.isOfflineAvailable() && parameterAtLeastHalf ("mode");
}

int SettingsPanel::crossoverCount() const
{
    // A missing count parameter means all five crossovers. Otherwise the value is rounded and
    // clamped to 0..5, so 2.5 gives 3.
    if (processor.parameters.getParameter ("scop/cross-count") == nullptr)
        return 5;
    // Half away from zero, unlike the tiles' texts.
    return juce::jlimit (0, 5, (int) std::round (plainValue ("scop/cross-count", 5.0)));
}

//==============================================================================
void SettingsPanel::alwaysOnTopClicked()
{
    processor.parameters.state.setProperty ("wek.settings.alwaysOnTop", alwaysOnTopButton.getToggleState(), nullptr);
    if (onAlwaysOnTopChanged)
        onAlwaysOnTopChanged();
}

void SettingsPanel::freezeClicked()
{
    if (onFreezeChanged)
        onFreezeChanged (freezeButton.getToggleState());
}

void SettingsPanel::stepWindowWidth (int direction)
{
    const auto columns = (int) nearestEven (windowWidthSlider.getValue());
    const auto step = direction < 0 ? -1 : 1;
    // 2..12 on a ring: 12 steps up to 2, 2 steps down to 12.
    const auto next = ((columns + step + 9) % 11 + 11) % 11 + 2;
    windowWidthSlider.setValue (next, juce::sendNotificationSync);
}

void SettingsPanel::windowWidthChanged()
{
    processor.parameters.state.setProperty ("wek.settings.columns", (int) nearestEven (windowWidthSlider.getValue()), nullptr);
}

void SettingsPanel::stepTake()
{
    // A value of 1.5 or more counts as the second take. The step only moves when the other take is
    // available; otherwise it does nothing.
    const auto onSecond = takeSlider.getValue() >= 1.5;
    const auto otherAvailable = onSecond ? takeAvailable[0] : takeAvailable[1];
    if (otherAvailable)
        takeSlider.setValue (onSecond ? 1.0 : 2.0, juce::sendNotificationSync);
}

void SettingsPanel::takeChanged()
{
    const auto take = (int) nearestEven (takeSlider.getValue());
    // If the chosen take is already the processor's take, no write and no callback happen.
    const auto current = processor.offlineKeepSecondTake.load() ? 2 : 1;
    if (take == current)
        return;
    const auto available = take == 1 ? takeAvailable[0] : takeAvailable[1];
    if (available)
    {
        processor.setOfflineKeepSecondTake (take >= 2);
        if (onOfflineTakeChanged)
            onOfflineTakeChanged();
        return;
    }
    // An unavailable take is refused: the slider snaps back to the current take silently, and the
    // box is repainted to show it.
    takeSlider.setValue (current, juce::dontSendNotification);
    takeBox.repaint();
}

void SettingsPanel::modeChanged()
{
    if (isOfflineModeActive())
    {
        // The catalogue is re-read with force before the sources are synced, because syncSources
        // copies that catalogue. Only then is the refresh flag raised.
        if (offlineRoutes.updateCatalogue)
            offlineRoutes.updateCatalogue (true);
        if (offlineRoutes.syncSources)
            offlineRoutes.syncSources();
        processor.offlineRefreshRequested.store (true);
    }
    else if (offlineRoutes.cancelWorkers)
        offlineRoutes.cancelWorkers();

    if (onModeChanged)
        onModeChanged();
}

void SettingsPanel::displayChangedByUser()
{
    // The mirroring's own write to "unit/display" must not be taken for a user choice and
    // scheduled again.
    if (displayMirrorGuard)
        return;
    displayControl.refreshBinding();
    const auto choice = juce::jlimit (0, 4, (int) nearestEven (displayControl.getSlider().getValue()));
    pendingDisplayChoice = choice;
    // Delivered from the queue, so that the gesture that chose it has ended before the owner
    // switches pages; a newer choice made meanwhile replaces this one.
    juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<SettingsPanel> (this), choice]
                                     {
                                         if (panel != nullptr)
                                             panel->deliverDisplayChoice (choice);
                                     });
}

void SettingsPanel::deliverDisplayChoice (int choice)
{
    // A choice that a newer one replaced, or one that was already delivered, is dropped here.
    if (pendingDisplayChoice != choice)
        return;
    pendingDisplayChoice = -1;
    if (onDisplayChosen)
        onDisplayChosen (choice);
    refreshExternalState();
}

void SettingsPanel::crossoverCountChanged()
{
    // Only the crossovers below the current count are constrained; crossoverCount is read again on
    // each pass.
    for (int i = 0; i < crossoverCount(); ++i)
        constrainFrequency ((unsigned int) i);
    refreshExternalState();
    if (onBandLayoutChanged)
        onBandLayoutChanged();
}

void SettingsPanel::normalizeAllClicked (bool on)
{
    if (onNormalizeAllChanged)
        onNormalizeAllChanged (on);
    refreshExternalState();
}

void SettingsPanel::timeBaseChanged()
{
    refreshExternalState();
    resized();
}

void SettingsPanel::levelsVisibilityClicked (const juce::String& visibilityId)
{
    if (levelsVisibilityGuard)
        return;
    ControlButton* clicked = nullptr;
    bool anyOn = false;
    const auto buttons = lvlsSection.buttons();
    // Only the ids ending in "/visible" count. anyOn reflects the states after this click, so it
    // is false only when the last shown group was just turned off.
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const juce::String id (LvlsSettingsSection::buttonIds[i]);
        if (! id.endsWith ("/visible"))
            continue;
        anyOn = anyOn || buttons[i]->getToggleState();
        if (id == visibilityId)
            clicked = buttons[i];
    }

    if (! anyOn)
    {
        // One level group always stays shown: the last one turned off comes back, as one gesture.
        const juce::ScopedValueSetter<bool> guard (levelsVisibilityGuard, true);
        // The parameter is set to plain 1.0 inside its own gesture. The guard keeps the button's
        // report of this write from running the action again.
        if (auto* parameter = processor.getActiveParameter (visibilityId.toRawUTF8()))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
            parameter->endChangeGesture();
        }
        if (clicked != nullptr)
            clicked->setToggleState (true, juce::dontSendNotification);
    }

    wek::lvls::LvlsProcessor* meter = nullptr;
    if (visibilityId == "lvls/peak-rms/visible")
        meter = &processor.peakRmsMeter;
    else if (visibilityId == "lvls/loudness/visible")
        meter = &processor.loudnessMeter;
    else if (visibilityId == "lvls/metrics/visible")
        meter = &processor.metricsMeter;
    if (meter != nullptr)
    {
        // The meter's own request flag; the feeding thread exchanges it back to false.
        meter->resetRequested.store (true);
        // The generation and the frame counter are bumped together with the request flag.
        meter->resetGeneration.fetch_add (1);
        meter->frameCounter.fetch_add (1);
    }

    if (onViewSettingsChanged)
        onViewSettingsChanged();
}
} // namespace wek::settings
