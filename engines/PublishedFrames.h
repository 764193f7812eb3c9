#pragma once

#include "engines/FftwPlans.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace wek::dsp
{
/** Whole frames of per-bin arrays handed from one writer thread to readers on any threads, without
    a lock and without a value written while it is read.

    Three slots of `floatsPerFrame` floats, each with a size tag and a count of readers. The writer
    fills a slot that is neither the latest nor held by a reader, with plain (vectorisable) stores,
    then publishes it with one atomic store. A reader holds the latest slot while it reads: its count
    keeps the writer out, and what it reads is one complete frame. The writer never waits: when
    readers hold both other slots, beginFrame() finds none and the frame is not published (the readers
    keep the one before). A reader holds its slot only while it copies. */
class PublishedFrames
{
public:
    static constexpr int numSlots = 3; // the slot indices 0, 1, 2 add up to 3

    /** One published frame held for reading; released when destroyed. Empty (no data) only when
        moved from. */
    class Frame
    {
    public:
        Frame (Frame&& other) noexcept;
        Frame& operator= (Frame&&) = delete;
        Frame (const Frame&) = delete;
        Frame& operator= (const Frame&) = delete;
        ~Frame();

        /** The frame's floatsPerFrame values. */
        const float* data() const noexcept { return values; }
        /** The size tag it was published with. */
        int size() const noexcept { return tag; }

    private:
        friend class PublishedFrames;
        Frame (std::atomic<int>* readers, const float* values, int tag) noexcept;

        std::atomic<int>* readers = nullptr;
        const float* values = nullptr;
        int tag = 0;
    };

    /** [message thread] Allocates the slots, all values zero; slot 0 is published with size 0. */
    explicit PublishedFrames (std::size_t floatsPerFrame);

    /** [writer's thread] A slot to fill: not the latest and held by no reader, or nullptr when
        readers hold every such slot. Its values are those of an older frame. */
    float* beginFrame() noexcept;
    /** [writer's thread] The size tag the slot of the last successful beginFrame() was last published
        with (0 for a slot never published): what its values beyond the new frame's may still hold. */
    int fillingSize() const noexcept { return filling >= 0 ? sizes[(std::size_t) filling] : 0; }
    /** [writer's thread] Makes the slot of the last successful beginFrame() the latest, with a size tag. */
    void publish (int size) noexcept;

    /** [writer's thread] The latest frame's values and size (the writer never changes them). */
    const float* latest() const noexcept { return slot (published.load (std::memory_order_relaxed)); }
    int latestSize() const noexcept { return sizes[(std::size_t) published.load (std::memory_order_relaxed)]; }

    /** [any thread] Holds the latest frame for reading. Lock-free: retries only while the writer
        publishes between two of its loads. */
    Frame read() const noexcept;

    PublishedFrames (const PublishedFrames&) = delete;
    PublishedFrames& operator= (const PublishedFrames&) = delete;

private:
    float* slot (int index) const noexcept { return values.get() + (std::size_t) index * floatsPerSlot; }

    /** One count per slot, each on its own cache line, so that readers do not slow the writer's loads. */
    struct alignas (64) ReaderCount
    {
        std::atomic<int> count { 0 };
    };

    std::size_t floatsPerSlot;
    fft::AlignedFloats values;
    std::array<int, numSlots> sizes {};
    mutable std::array<ReaderCount, numSlots> readers;
    std::atomic<int> published { 0 };
    /** The writer's: the slot published before the latest (never the latest), and the slot it fills. */
    int previous = 1;
    int filling = -1;
};
} // namespace wek::dsp
