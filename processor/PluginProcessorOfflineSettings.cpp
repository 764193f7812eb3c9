/*
 * Applies the offline settings (monitor location, second take and refresh). It copies the active
 * bridge's catalogue and track into the synced fields that the offline getters read first, and
 * sets offlineRefreshRequested so the next analysis request is forced.
 */
#include "processor/PluginProcessor.h"

ReaperHostBridge& PluginProcessor::activeReaperBridge() noexcept
{
    return isReaperPresent() && offlineMonitorLocation.load() ? selectedTrackBridge : ownTrackBridge;
}

void PluginProcessor::setOfflineMonitorLocation (bool selectedTrack)
{
    // Selected-track monitoring needs REAPER; without it the parameter is driven back to 0.
    const bool enabled = selectedTrack && isReaperPresent();

    if (auto* monitor = parameters.getParameter ("unit/main/monitor"))
        setPlainValueNotifyingHost (*monitor, enabled ? 1.0f : 0.0f);

    // When the location did not change, the parameter is still written above, but the bridges and
    // synced sources stay untouched.
    if (offlineMonitorLocation.exchange (enabled) == enabled)
        return;

    {
        const juce::ScopedLock scope (offlineSourceLock);
        syncedSourcesValid = false;
    }

    selectedTrackBridge.setEnabled (enabled);
    activeReaperBridge().updateCatalogue (true);
    syncOfflineAnalysisSources();
    offlineRefreshRequested.store (true);
}

void PluginProcessor::setOfflineKeepSecondTake (bool secondTake)
{
    if (auto* keepSecond = parameters.getParameter ("unit/main/kst"))
        setPlainValueNotifyingHost (*keepSecond, secondTake ? 1.0f : 0.0f);

    // Only an actual change while offline mode is active triggers a refresh.
    if (offlineKeepSecondTake.exchange (secondTake) != secondTake && isOfflineModeActive())
        refreshOfflineAnalysis();
}

void PluginProcessor::refreshOfflineAnalysis()
{
    if (! isOfflineModeActive())
        return;

    activeReaperBridge().updateCatalogue (true);
    syncOfflineAnalysisSources();
    offlineRefreshRequested.store (true);
}

void PluginProcessor::syncOfflineAnalysisSources()
{
    auto& bridge = activeReaperBridge();
    // Without a catalogue the old synced sources stay, whether valid or not.
    if (! bridge.haveCatalogue.load())
        return;

    auto choices = bridge.getTakeChoices();
    const auto track = bridge.getWatchedTrack();
    // Without a watched track, the number is 0 and the name is empty; negative numbers clamp to 0.
    const auto trackNumber = track.handle != nullptr ? juce::jmax (0, (int) track.number) : 0;
    const auto trackName = track.handle != nullptr ? track.name : juce::String();

    const juce::ScopedLock scope (offlineSourceLock);
    syncedSources = std::move (choices);
    syncedTrackNumber = trackNumber;
    syncedTrackName = trackName;
    syncedSourcesValid = true;
}
