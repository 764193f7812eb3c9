#pragma once

#include "engines/SharedInstance.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>

namespace wek::offline
{
/** The one background thread "WEK Reader" that fills the buffering readers of every playback
    renderer of the module. Each renderer holds a share (Shared): the first creates the thread, it
    stops when the last one lets go. Its first job builds the resampler's kernel table, so that the
    table is ready before a renderer's first prepareToPlay asks for it.

    A thread created while a ScopedDrivenByCaller lives is not started: its caller does the
    thread's work with runFor, on a clock of its own, so that what the readers hold at each block
    does not depend on how busy the machine is. */
class PlaybackReaderThread
{
public:
    /** [message thread to make or drop] A share of the module's thread, created when no share lives. */
    using Shared = SharedInstance<PlaybackReaderThread>;

    ~PlaybackReaderThread();

    /** The time-slice thread the buffering readers register with. */
    juce::TimeSliceThread& getThread() noexcept { return thread; }

    /** While one lives, threads created by acquire are left unstarted for runFor. */
    struct ScopedDrivenByCaller
    {
        ScopedDrivenByCaller() { driven.fetch_add (1); }
        ~ScopedDrivenByCaller() { driven.fetch_sub (1); }
        JUCE_DECLARE_NON_COPYABLE (ScopedDrivenByCaller)
    };

    /** True when this thread waits for runFor instead of running. */
    bool isDrivenByCaller() const noexcept { return drivenByCaller; }

    /** [the driving thread] Does what the thread does in ms milliseconds: calls each client when
        it is due and schedules its next call from what it returns (a negative value removes it),
        charging sliceCostMs of the clock for each call. Only on a thread left unstarted. */
    void runFor (double ms, double sliceCostMs = 0.05);

private:
    friend class SharedInstance<PlaybackReaderThread>;
    PlaybackReaderThread();

    struct KernelTableBuilder : juce::TimeSliceClient
    {
        int useTimeSlice() override; // builds the table once, then leaves the thread
    };

    static inline std::atomic<int> driven { 0 };

    KernelTableBuilder kernelTableBuilder;
    juce::TimeSliceThread thread { "WEK Reader" };
    const bool drivenByCaller;
    double clockMs = 0.0;
    std::map<juce::TimeSliceClient*, double> dueMs; // runFor's schedule

    JUCE_DECLARE_NON_COPYABLE (PlaybackReaderThread)
};
} // namespace wek::offline
