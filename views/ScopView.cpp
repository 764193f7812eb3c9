#include "views/ScopView.h"

#include "processor/PluginProcessor.h"

ScopView::ScopView (PluginProcessor& processorToUse) : processor (processorToUse), realtimeView (processorToUse)
{
    addChildComponent (realtimeView);
    updateViewVisibility();
}

ScopView::~ScopView() = default;

void ScopView::updateViewVisibility()
{
    realtimeView.setVisible (! processor.isOfflineModeActive());
    realtimeView.setBounds (getLocalBounds());
}

void ScopView::resized() { realtimeView.setBounds (0, 0, getWidth(), getHeight()); }
