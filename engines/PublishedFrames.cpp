#include "engines/PublishedFrames.h"

#include <utility>

namespace wek::dsp
{
// Why the writer never fills a slot a reader reads: a reader raises its slot's count and then checks
// that the slot is still the latest; the writer publishes another slot before it checks a count.
// All four steps are sequentially consistent, so when the writer sees a count of 0 and starts
// filling, the reader's check that follows sees the newer slot published and lets go; and when the
// reader's check succeeds, the writer's next check of that slot sees its count. A count falls with
// release order and is read with acquire order, so a reader's loads end before the writer's stores.

PublishedFrames::Frame::Frame (std::atomic<int>* heldCount, const float* frameValues, int frameTag) noexcept
    : readers (heldCount), values (frameValues), tag (frameTag)
{
}

PublishedFrames::Frame::Frame (Frame&& other) noexcept
    : readers (std::exchange (other.readers, nullptr)), values (std::exchange (other.values, nullptr)), tag (other.tag)
{
}

PublishedFrames::Frame::~Frame()
{
    if (readers != nullptr)
        readers->fetch_sub (1, std::memory_order_release);
}

PublishedFrames::PublishedFrames (std::size_t floatsPerFrame)
    : floatsPerSlot ((floatsPerFrame + 15) & ~std::size_t { 15 }), // every slot starts 64-byte aligned
      values (fft::allocateAlignedFloats (floatsPerSlot * numSlots))
{
}

float* PublishedFrames::beginFrame() noexcept
{
    // The slot published before the latest comes first: while no reader holds it, the writer
    // alternates between two slots, which stay in the cache better than three in turn.
    const auto latestIndex = published.load (std::memory_order_relaxed);
    for (const auto candidate : { previous, 3 - latestIndex - previous })
    {
        if (readers[(std::size_t) candidate].count.load (std::memory_order_seq_cst) == 0)
        {
            filling = candidate;
            return slot (candidate);
        }
    }
    filling = -1;
    return nullptr;
}

void PublishedFrames::publish (int size) noexcept
{
    if (filling < 0)
        return;
    sizes[(std::size_t) filling] = size;
    previous = published.load (std::memory_order_relaxed);
    published.store (filling, std::memory_order_seq_cst);
    filling = -1;
}

PublishedFrames::Frame PublishedFrames::read() const noexcept
{
    for (;;)
    {
        const auto index = published.load (std::memory_order_seq_cst);
        auto& count = readers[(std::size_t) index].count;
        count.fetch_add (1, std::memory_order_seq_cst);
        if (published.load (std::memory_order_seq_cst) == index)
            return Frame (&count, slot (index), sizes[(std::size_t) index]);
        count.fetch_sub (1, std::memory_order_release);
    }
}
} // namespace wek::dsp
