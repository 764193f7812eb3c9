#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace wek::offline
{
/** The one background thread "WEK Reader" that fills the buffering readers of every playback
    renderer of the module. The first renderer creates it, later ones share it; it stops when the
    last one lets go. Its first job builds the resampler's kernel table, so that the table is
    ready before a renderer's first prepareToPlay asks for it. */
class PlaybackReaderThread
{
public:
    /** [message thread] The running thread, created when no renderer holds it. */
    static std::shared_ptr<PlaybackReaderThread> acquire();

    ~PlaybackReaderThread();

    /** The time-slice thread the buffering readers register with. */
    juce::TimeSliceThread& getThread() noexcept { return thread; }

private:
    PlaybackReaderThread();

    struct KernelTableBuilder : juce::TimeSliceClient
    {
        int useTimeSlice() override; // builds the table once, then leaves the thread
    };

    KernelTableBuilder kernelTableBuilder;
    juce::TimeSliceThread thread { "WEK Reader" };

    JUCE_DECLARE_NON_COPYABLE (PlaybackReaderThread)
};
} // namespace wek::offline
