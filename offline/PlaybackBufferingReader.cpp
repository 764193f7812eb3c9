#include "offline/PlaybackBufferingReader.h"

#include <algorithm>

#if JUCE_INTEL
 #include <immintrin.h>
#endif

namespace wek::offline
{
namespace
{
constexpr int maximumCapacity = (1 << 23); // fits the range word's length field
constexpr juce::int64 maximumStart = (juce::int64) 1 << 39;

inline void relax() noexcept
{
#if JUCE_INTEL
    _mm_pause();
#endif
}

void clearChannels (float* const* dest, int numDestChannels, int offset, int count) noexcept
{
    if (count <= 0)
        return;
    for (int c = 0; c < numDestChannels; ++c)
        if (dest[c] != nullptr)
            juce::FloatVectorOperations::clear (dest[c] + offset, count);
}
} // namespace

PlaybackBufferingReader::PlaybackBufferingReader (std::unique_ptr<juce::AudioFormatReader> sourceReader, juce::TimeSliceThread& timeSliceThread,
                                                  int samplesToBuffer)
    : source (std::move (sourceReader)), thread (timeSliceThread), channels ((int) source->numChannels),
      length (juce::jlimit ((juce::int64) 0, maximumStart, source->lengthInSamples)),
      capacity (juce::jlimit (1024, maximumCapacity, samplesToBuffer)), chunk (juce::jmin (4096, capacity / 4)),
      ring (juce::jmax (1, channels), capacity), chunkPointers ((size_t) juce::jmax (1, channels))
{
    ring.clear();
    thread.addTimeSliceClient (this);
}

PlaybackBufferingReader::~PlaybackBufferingReader() { thread.removeTimeSliceClient (this); }

void PlaybackBufferingReader::prime (juce::int64 position) noexcept
{
    wanted.store (juce::jlimit ((juce::int64) 0, length, position), std::memory_order_release);
}

void PlaybackBufferingReader::primeSoon (juce::int64 position)
{
    prime (position);
    thread.moveToFrontOfQueue (this);
}

bool PlaybackBufferingReader::isBuffered (juce::int64 startSample, int numSamples) const noexcept
{
    const auto a = juce::jlimit ((juce::int64) 0, length, startSample);
    const auto b = juce::jlimit ((juce::int64) 0, length, startSample + numSamples);
    const auto r = range.load (std::memory_order_acquire);
    return a >= b || (startOf (r) <= a && b <= endOf (r));
}

bool PlaybackBufferingReader::read (float* const* dest, int numDestChannels, int destOffset, juce::int64 startSample, int numSamples,
                                    double deadlineMs) noexcept
{
    if (numSamples <= 0)
        return true;

    // The part of the span inside the source; a span wholly before or after it (or any span of an
    // empty source) is silence, and lead must stay inside the span, so it is only taken from a
    // non-empty overlap.
    const auto a = juce::jlimit ((juce::int64) 0, length, startSample);
    const auto b = juce::jlimit ((juce::int64) 0, length, startSample + numSamples);
    if (a >= b)
    {
        clearChannels (dest, numDestChannels, destOffset, numSamples);
        return true;
    }
    const auto lead = (int) (a - startSample), count = (int) (b - a);

    clearChannels (dest, numDestChannels, destOffset, lead);
    clearChannels (dest, numDestChannels, destOffset + lead + count, numSamples - lead - count);
    for (int c = channels; c < numDestChannels; ++c)
        if (dest[c] != nullptr)
            juce::FloatVectorOperations::clear (dest[c] + destOffset + lead, count);

    wanted.store (a, std::memory_order_release);
    for (;;)
    {
        // Announce the copy before looking at the range: the reader thread shrinks the range
        // before it looks for a copy in progress, so one of the two always sees the other.
        reading.store (true, std::memory_order_seq_cst);
        const auto r = range.load (std::memory_order_seq_cst);
        if (startOf (r) <= a && b <= endOf (r))
        {
            const auto first = (int) (a % capacity);
            const auto head = juce::jmin (count, capacity - first);
            for (int c = 0; c < juce::jmin (numDestChannels, channels); ++c)
            {
                if (dest[c] == nullptr)
                    continue;
                juce::FloatVectorOperations::copy (dest[c] + destOffset + lead, ring.getReadPointer (c, first), head);
                if (head < count)
                    juce::FloatVectorOperations::copy (dest[c] + destOffset + lead + head, ring.getReadPointer (c, 0), count - head);
            }
            reading.store (false, std::memory_order_release);
            return true;
        }
        reading.store (false, std::memory_order_release);

        if (juce::Time::getMillisecondCounterHiRes() >= deadlineMs)
        {
            clearChannels (dest, juce::jmin (numDestChannels, channels), destOffset + lead, count);
            return false;
        }
        for (int i = 0; i < 64; ++i)
            relax();
    }
}

bool PlaybackBufferingReader::fill (juce::int64 position, int count)
{
    // [reader thread] The slots of position .. + count are outside the published range here.
    const auto first = (int) (position % capacity);
    const auto head = juce::jmin (count, capacity - first);
    const auto readInto = [this] (int slot, juce::int64 from, int n)
    {
        for (int c = 0; c < channels; ++c)
            chunkPointers[c] = ring.getWritePointer (c, slot);
        return source->readSamples (reinterpret_cast<int* const*> (chunkPointers.get()), channels, 0, from, n);
    };
    return readInto (first, position, head) && (head == count || readInto (0, position + head, count - head));
}

int PlaybackBufferingReader::useTimeSlice()
{
    const auto target = wanted.load (std::memory_order_acquire);
    auto r = range.load (std::memory_order_relaxed);
    auto start = startOf (r), end = endOf (r);

    if (target < start || target > end)
    {
        // A jump: forget everything and start again at the new position.
        start = end = target;
        range.store (pack (start, 0), std::memory_order_seq_cst);
    }

    // Keep a quarter of the ring behind the read position (other regions of the same source,
    // interpolation windows reaching back) and fill the rest ahead of it.
    const auto fillTo = juce::jmin (length, target + (juce::int64) (capacity - capacity / 4));
    if (end >= fillTo)
    {
        // Full: look again soon while the position moves (playback), rarely while it rests.
        const auto moved = target != lastTarget;
        lastTarget = target;
        return moved ? 2 : 10;
    }

    const auto count = (int) juce::jmin ((juce::int64) chunk, fillTo - end);
    const auto newStart = juce::jmax (start, end + count - capacity);
    if (newStart != start)
        range.store (pack (newStart, end - newStart), std::memory_order_seq_cst);

    // The slots about to be written lie outside the range just published, but a copy that began
    // before may still be taking them: let it finish first.
    if (reading.load (std::memory_order_seq_cst))
        return 0;

    if (! fill (end, count))
        return 20; // the host cannot deliver now (sample access off, source going away): try later

    range.store (pack (newStart, end + count - newStart), std::memory_order_release);
    return 0;
}
} // namespace wek::offline
