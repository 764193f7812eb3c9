#pragma once

#include "processor/PluginProcessor.h"

/** The processor's private offline parts the tests drive directly (friend of PluginProcessor). */
struct PluginProcessorTestAccess
{
    static ReaperHostBridge& ownTrack (PluginProcessor& p) { return p.ownTrackBridge; }
    static ReaperHostBridge& selectedTrack (PluginProcessor& p) { return p.selectedTrackBridge; }
    static wek::offline::Worker& hostFileWorker (PluginProcessor& p) { return p.hostFileWorker; }
    static void setLiveHost (PluginProcessor& p, bool live) { p.liveHostOverride = live ? 1 : 0; }
    static void runMessageTick (PluginProcessor& p) { p.runMessageTick(); }
    /** The period the processor's message tick runs at, in ms (0 while it is stopped). */
    static int messageTickPeriodMs (PluginProcessor& p) { return p.messageTick.getTimerInterval(); }
    static bool ownTrackCatalogue (PluginProcessor& p, const std::vector<wek::offline::SourceChoice>& c) { return p.handleOwnTrackCatalogue (c); }
};
