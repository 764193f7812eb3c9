/*
 * Stacks the realtime and offline scope views at full size and shows one by the processor's
 * offline-mode flag; the component does not watch the mode itself, so updateViewVisibility must
 * run whenever it changes.
 */
#include "views/ScopView.h"

#include "processor/PluginProcessor.h"

ScopView::ScopView (PluginProcessor& processorToUse)
    : processor (processorToUse), realtimeView (processorToUse), offlineView (processorToUse)
{
    // addChildComponent leaves both views hidden until updateViewVisibility picks one.
    addChildComponent (realtimeView);
    addChildComponent (offlineView);
    updateViewVisibility();
}

ScopView::~ScopView() = default;

void ScopView::updateViewVisibility()
{
    const auto offline = processor.isOfflineModeActive();
    realtimeView.setVisible (! offline);
    offlineView.setVisible (offline);
    resized();
}

void ScopView::resized()
{
    realtimeView.setBounds (getLocalBounds());
    offlineView.setBounds (getLocalBounds());
}
