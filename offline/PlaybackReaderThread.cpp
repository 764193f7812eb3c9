#include "offline/PlaybackReaderThread.h"

#include "offline/BandlimitedResampler.h"

#include <mutex>

namespace wek::offline
{
std::shared_ptr<PlaybackReaderThread> PlaybackReaderThread::acquire()
{
    static std::mutex mutex;
    static std::weak_ptr<PlaybackReaderThread> shared;

    const std::scoped_lock scope (mutex);
    auto thread = shared.lock();
    if (thread == nullptr)
    {
        thread.reset (new PlaybackReaderThread());
        shared = thread;
    }
    return thread;
}

PlaybackReaderThread::PlaybackReaderThread()
{
    thread.addTimeSliceClient (&kernelTableBuilder);
    thread.startThread (juce::Thread::Priority::high);
}

PlaybackReaderThread::~PlaybackReaderThread()
{
    thread.removeAllClients();
    thread.stopThread (4000);
}

int PlaybackReaderThread::KernelTableBuilder::useTimeSlice()
{
    BandlimitedResampler::getKernelTable();
    return -1;
}
} // namespace wek::offline
