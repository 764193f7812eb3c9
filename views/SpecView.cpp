/*
 * Builds the spectrum page and keeps it in step with the snapshot state: the store reloads its
 * slots before either view gets them, visibility follows offline mode, and a timer drives tick.
 * Each tick reloads the slots, and only a change notifies the owner and repaints both views.
 */
#include "views/SpecView.h"

#include "processor/PluginProcessor.h"
#include "ui/UiEnvironment.h"

namespace
{
// Wraps the reload so it runs inside the member initialiser list, after snapshotStore is built and
// before realtimeView, which is declared after it, receives its snapshots.
wek::spec::SnapshotStore& synchronised (wek::spec::SnapshotStore& store)
{
    // The slots are loaded before any view that draws them exists.
    store.synchroniseState();
    return store;
}
} // namespace

SpecView::SpecView (PluginProcessor& processorToUse)
    : processor (processorToUse),
      snapshotStore (processorToUse),
      realtimeView (processorToUse, synchronised (snapshotStore).snapshots),
      offlineView (processorToUse, snapshotStore.snapshots)
{
    isShowingTest = [this] { return wek::ui::uiEnvironment().isShowing (*this); };
    addChildComponent (realtimeView);
    addChildComponent (offlineView);
    applyViewVisibility();
    resized();
    // 1000 / 20 gives a 50 ms interval, i.e. 20 ticks per second.
    wek::ui::uiEnvironment().startTimer (*this, 1000 / 20);
}

SpecView::~SpecView()
{
    wek::ui::uiEnvironment().stopTimer (*this);
}

void SpecView::applyViewVisibility()
{
    const auto offline = processor.isOfflineModeActive();
    offlineView.setVisible (offline);
    realtimeView.setVisible (! offline);
}

void SpecView::resized()
{
    const auto bounds = getLocalBounds();
    for (juce::Component* view : { (juce::Component*) &realtimeView, (juce::Component*) &offlineView })
    {
        // A page layout always lays both views out again, also when their size stays.
        if (view->getBounds() == bounds)
            view->resized();
        else
            view->setBounds (bounds);
    }
}

void SpecView::tick()
{
    // A hidden page skips even the reload. A false result from synchroniseState ends the tick
    // without a callback or repaint.
    if (! isShowingTest() || ! snapshotStore.synchroniseState())
        return;
    if (onSnapshotsChanged)
        onSnapshotsChanged();
    realtimeView.repaint();
    offlineView.repaint();
}
