#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace wek::offline
{
/** Hands immutable objects (lists the audio thread reads) from other threads to the one audio
    thread without locks, allocations or frees on the audio thread: the reader announces the object
    it reads (a hazard pointer) and the publisher frees a replaced object only once no reader
    announces it. The audio thread never owns a reference, so nothing is ever freed there (a
    std::shared_ptr loaded atomically would lock in libstdc++ and could drop the last reference).

    One reading thread at a time; any number of publishing threads (they serialise on a lock). */
template <typename T>
class AudioThreadSlot
{
public:
    AudioThreadSlot() = default;
    ~AudioThreadSlot() { jassert (inUse.load() == nullptr); }

    /** [any thread but the audio thread] Replaces the object (null: nothing to read). */
    void publish (std::shared_ptr<const T> object)
    {
        const juce::ScopedLock scope (publisherLock);
        exchange (std::move (object));
    }

    /** [any thread but the audio thread] Replaces the object by what update makes of the current
        one (null when there is none), atomically with respect to other publishers. */
    template <typename Update>
    void modify (Update&& update)
    {
        const juce::ScopedLock scope (publisherLock);
        exchange (update (published.get()));
    }

    /** [any thread but the audio thread] The object last published. */
    std::shared_ptr<const T> getPublished() const
    {
        const juce::ScopedLock scope (publisherLock);
        return published;
    }

    /** [any thread but the audio thread] Waits until the reader no longer holds any object but the
        current one, then frees every replaced object. After this, nothing published before can be
        read any more. */
    void synchronise()
    {
        for (;;)
        {
            {
                const juce::ScopedLock scope (publisherLock);
                const auto* pinned = inUse.load (std::memory_order_seq_cst);
                if (pinned == nullptr || pinned == current.load (std::memory_order_seq_cst))
                {
                    retired.clear();
                    return;
                }
            }
            std::this_thread::yield();
        }
    }

    /** [audio thread] Pins the current object for the reader's lifetime. */
    class Reader
    {
    public:
        explicit Reader (const AudioThreadSlot& slot) noexcept : owner (slot)
        {
            for (;;)
            {
                object = owner.current.load (std::memory_order_seq_cst);
                owner.inUse.store (object, std::memory_order_seq_cst);
                if (owner.current.load (std::memory_order_seq_cst) == object)
                    return;
            }
        }
        ~Reader() { owner.inUse.store (nullptr, std::memory_order_seq_cst); }

        const T* get() const noexcept { return object; }
        const T* operator->() const noexcept { return object; }

    private:
        const AudioThreadSlot& owner;
        const T* object = nullptr;
        JUCE_DECLARE_NON_COPYABLE (Reader)
    };

private:
    void exchange (std::shared_ptr<const T> object)
    {
        if (published != nullptr)
            retired.push_back (std::move (published));
        published = std::move (object);
        current.store (published.get(), std::memory_order_seq_cst);

        // A reader that announced an object before the exchange keeps it until a later publish.
        const auto* pinned = inUse.load (std::memory_order_seq_cst);
        retired.erase (std::remove_if (retired.begin(), retired.end(), [pinned] (const auto& o) { return o.get() != pinned; }), retired.end());
    }

    std::atomic<const T*> current { nullptr };
    mutable std::atomic<const T*> inUse { nullptr };
    juce::CriticalSection publisherLock;
    std::shared_ptr<const T> published;
    std::vector<std::shared_ptr<const T>> retired;

    JUCE_DECLARE_NON_COPYABLE (AudioThreadSlot)
};
} // namespace wek::offline
