#pragma once

#include "views/OfflineScopView.h"
#include "views/RealtimeScopView.h"

/** The scope page: a plain container holding the realtime and the offline scope view, both at its
    full size; the offline one is shown while offline mode is active, the realtime one otherwise.
    Message thread only. */
class ScopView : public juce::Component
{
public:
    /** [message thread] Builds both views and shows the one the mode asks for. */
    explicit ScopView (PluginProcessor& processorToUse);
    ~ScopView() override;

    /** [message thread] Shows the offline view exactly while offline mode is active, the realtime
        view otherwise. */
    void updateViewVisibility();
    void resized() override;

    RealtimeScopView& getRealtimeView() noexcept { return realtimeView; }
    OfflineScopView& getOfflineView() noexcept { return offlineView; }

private:
    PluginProcessor& processor;
    RealtimeScopView realtimeView;
    OfflineScopView offlineView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopView)
};
