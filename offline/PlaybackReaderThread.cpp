/*
 * Runs time-slice clients, the resampler kernel table builder and whatever readers register,
 * either on a high-priority background thread or, when driven was above zero at construction, only
 * inside runFor, which steps a simulated clock instead of real time.
 */
#include "offline/PlaybackReaderThread.h"

#include "offline/BandlimitedResampler.h"

namespace wek::offline
{
PlaybackReaderThread::PlaybackReaderThread() : drivenByCaller (driven.load() > 0)
{
    thread.addTimeSliceClient (&kernelTableBuilder);
    if (! drivenByCaller)
        thread.startThread (juce::Thread::Priority::high);
}

PlaybackReaderThread::~PlaybackReaderThread()
{
    thread.removeAllClients();
    thread.stopThread (4000);
}

void PlaybackReaderThread::runFor (double ms, double sliceCostMs)
{
    jassert (drivenByCaller);
    if (! drivenByCaller)
        return;

    // Clients come and go between calls (readers are made and dropped on the message thread):
    // those that joined are due now, those that left are forgotten.
    std::map<juce::TimeSliceClient*, double> current;
    for (int i = 0; i < thread.getNumClients(); ++i)
    {
        auto* client = thread.getClient (i);
        const auto found = dueMs.find (client);
        current.emplace (client, found != dueMs.end() ? found->second : clockMs);
    }
    dueMs = std::move (current);

    const auto end = clockMs + ms;
    for (;;)
    {
        // Picks the client due earliest; on a tie the first in map order wins.
        auto next = dueMs.end();
        for (auto it = dueMs.begin(); it != dueMs.end(); ++it)
            if (next == dueMs.end() || it->second < next->second)
                next = it;
        if (next == dueMs.end() || next->second > end)
            break;

        // The clock never moves back, and each slice adds sliceCostMs however long it really took.
        clockMs = juce::jmax (clockMs, next->second);
        const auto wait = next->first->useTimeSlice();
        clockMs += sliceCostMs;
        // A negative wait removes the client, both here and from the thread.
        if (wait < 0)
        {
            thread.removeTimeSliceClient (next->first);
            dueMs.erase (next);
        }
        else
            next->second = clockMs + wait;
    }
    // Idle time counts too, so the next call starts after this window.
    clockMs = juce::jmax (clockMs, end);
}

int PlaybackReaderThread::KernelTableBuilder::useTimeSlice()
{
    // Builds the shared kernel table once; returning -1 then drops this builder.
    BandlimitedResampler::getKernelTable();
    return -1;
}
} // namespace wek::offline
