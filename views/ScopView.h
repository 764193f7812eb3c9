#pragma once

#include "views/RealtimeScopView.h"

/** The scope page: a plain container holding the realtime scope view at its full size, shown
    while offline mode is not active. Message thread only. */
class ScopView : public juce::Component
{
public:
    /** [message thread] Builds the realtime view and shows it unless offline mode is active. */
    explicit ScopView (PluginProcessor& processorToUse);
    ~ScopView() override;

    /** [message thread] Shows the realtime view exactly while offline mode is not active. */
    void updateViewVisibility();
    void resized() override;

    RealtimeScopView& getRealtimeView() noexcept { return realtimeView; }

private:
    PluginProcessor& processor;
    RealtimeScopView realtimeView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopView)
};
