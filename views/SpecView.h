#pragma once

#include "ui/PausedWhileHidden.h"
#include "views/OfflineSpecView.h"
#include "views/RealtimeSpecView.h"
#include "views/SnapshotStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginProcessor;

/** The spectrum page: owns the page's snapshot store, the realtime spectrum view and the offline
    spectrum view, and shows the offline one exactly while offline mode is active (the editor
    re-applies that rule when the mode changes). A 20 Hz tick reloads the snapshot slots when the
    state changed and repaints both views. Paints nothing itself. Message thread only. */
class SpecView : public juce::Component, private juce::Timer
{
public:
    /** [message thread] Loads the snapshot slots, builds both views and starts the 20 Hz tick. */
    explicit SpecView (PluginProcessor& processor);
    ~SpecView() override;

    /** Run by the tick after the snapshot slots were reloaded from the state. */
    std::function<void()> onSnapshotsChanged;

    /** [message thread] Shows the offline view exactly while offline mode is active. */
    void applyViewVisibility();
    /** [message thread] One step of the 20 Hz tick. */
    void tick();

    void resized() override;

    /** The processor the page shows (for the snapshot editors of the page). */
    PluginProcessor& getProcessor() const noexcept { return processor; }

    /** Whether the page is on screen (the UI environment's answer unless replaced). */
    std::function<bool()> isShowingTest;

private:
    void timerCallback() override { tick(); }

    PluginProcessor& processor;

public:
    wek::spec::SnapshotStore snapshotStore;
    wek::spec::RealtimeSpecView realtimeView;
    wek::spec::OfflineSpecView offlineView;

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpecView)
};
