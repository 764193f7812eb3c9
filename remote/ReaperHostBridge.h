#pragma once

#include "offline/SourceChoice.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace Steinberg { class FUnknown; }

/** Watcher of REAPER's project for one track (placeholder until the bridge lands). */
class ReaperHostBridge : private juce::Timer
{
public:
    using CatalogueCallback = std::function<bool (const std::vector<wek::offline::SourceChoice>&)>;

    ReaperHostBridge (CatalogueCallback callback, bool selectedTrack, std::function<bool()> pollCondition)
        : catalogueCallback (std::move (callback)), watchesSelectedTrack (selectedTrack), shouldPoll (std::move (pollCondition)) {}
    ~ReaperHostBridge() override { stopTimer(); }

    /** [message thread] Starts the poll timer. */
    void startPolling (int hz) { startTimerHz (hz); }
    /** [message thread] Looks for REAPER's extension interface on the host object. */
    void setHostApplication (Steinberg::FUnknown* host) { juce::ignoreUnused (host); }
    /** [message thread] Switches polling on or off. */
    void setEnabled (bool shouldBeEnabled) { enabled = shouldBeEnabled; }

    bool hasReaperInterface = false;
    bool catalogueBuilt = false;

private:
    void timerCallback() override {}

    CatalogueCallback catalogueCallback;
    bool watchesSelectedTrack;
    std::function<bool()> shouldPoll;
    bool enabled = true;
};
