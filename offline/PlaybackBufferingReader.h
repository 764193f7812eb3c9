#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace wek::offline
{
/** Reads a source ahead on a background thread so that the audio thread can take samples without
    waiting on the host: the equivalent of juce::BufferingAudioReader (same pre-load and time-out
    behaviour) whose audio-thread side takes no lock, allocates nothing and waits only until a
    deadline the caller gives. juce::BufferingAudioReader takes a mutex on every read, shared with
    the thread that fills it, so it cannot serve on the audio thread.

    The samples sit in a ring of `capacity` samples per channel. The buffered range (first sample
    and length, one atomic word) only ever names samples the ring holds completely; the reader
    thread shrinks the range before it overwrites a slot and waits for a read in progress to finish
    first, so a reader never sees a sample being written. One audio-thread reader at a time. */
class PlaybackBufferingReader : private juce::TimeSliceClient
{
public:
    /** Takes ownership of source and registers with the thread; samplesToBuffer is the ring's
        length per channel. */
    PlaybackBufferingReader (std::unique_ptr<juce::AudioFormatReader> source, juce::TimeSliceThread& thread, int samplesToBuffer);
    /** [message thread] Leaves the thread (waits when it is filling this reader). */
    ~PlaybackBufferingReader() override;

    /** [audio thread] Copies numSamples samples from startSample on (sample positions outside the
        source read as silence) into the first numDestChannels channels of dest at destOffset;
        channels the source lacks are cleared. Waits for the reader thread until the deadline
        (juce::Time::getMillisecondCounterHiRes) at most; false, with the samples cleared, when
        they did not arrive by then. */
    bool read (float* const* dest, int numDestChannels, int destOffset, juce::int64 startSample, int numSamples, double deadlineMs) noexcept;

    /** [audio thread] Moves the read-ahead to position without reading. */
    void prime (juce::int64 position) noexcept;
    /** [message thread] Moves the read-ahead to position and has the thread fill it next. */
    void primeSoon (juce::int64 position);

    /** [any thread] True when the samples startSample .. + numSamples (clipped to the source) are
        buffered. */
    bool isBuffered (juce::int64 startSample, int numSamples) const noexcept;

    /** [any thread] The position the last read or prime asked for. */
    juce::int64 getWantedPosition() const noexcept { return wanted.load (std::memory_order_acquire); }

    int getCapacity() const noexcept { return capacity; }
    juce::int64 getLengthInSamples() const noexcept { return length; }

private:
    int useTimeSlice() override;
    bool fill (juce::int64 position, int count);

    static constexpr int lengthBits = 24;
    static std::uint64_t pack (juce::int64 start, juce::int64 count) noexcept { return ((std::uint64_t) start << lengthBits) | (std::uint64_t) count; }
    static juce::int64 startOf (std::uint64_t range) noexcept { return (juce::int64) (range >> lengthBits); }
    static juce::int64 endOf (std::uint64_t range) noexcept { return startOf (range) + (juce::int64) (range & ((1u << lengthBits) - 1)); }

    std::unique_ptr<juce::AudioFormatReader> source;
    juce::TimeSliceThread& thread;
    const int channels;
    const juce::int64 length;
    const int capacity, chunk;
    juce::AudioBuffer<float> ring;
    juce::HeapBlock<float*> chunkPointers;

    std::atomic<std::uint64_t> range { 0 };       // written by the reader thread only
    std::atomic<juce::int64> wanted { 0 };        // written by the audio thread
    std::atomic<bool> reading { false };          // an audio-thread copy is in progress
    juce::int64 lastTarget = -1;                  // reader thread only
};
} // namespace wek::offline
