#pragma once

#include <atomic>
#include <memory>

namespace wek::scop
{
/** The hand-over of designed kernels from a designer thread to the audio thread: a pending slot
    that the designer fills and the audio thread empties when it adopts, and a retired slot where
    the audio thread leaves the kernel it replaced for the designer to free. A pending kernel waits
    while the retired slot is occupied, so the audio thread never has to free or keep more than one
    replaced kernel. Every operation is one sequentially consistent atomic exchange or load. */
template <typename Kernel>
class KernelSlots
{
public:
    KernelSlots() = default;
    ~KernelSlots() { clear(); }

    /** [designer thread] Puts a kernel in the pending slot and frees the one it displaces (which
        the audio thread never adopted). */
    void offer (std::unique_ptr<Kernel> kernel) noexcept { delete pending.exchange (kernel.release()); }

    /** [audio thread] When the retired slot is empty and a kernel is pending, moves `active` into
        the retired slot and returns the pending kernel, which the caller then uses; otherwise
        returns null and changes nothing. Never allocates or frees. */
    Kernel* adopt (Kernel* active) noexcept
    {
        if (retired.load() != nullptr)
            return nullptr;
        auto* adopted = pending.exchange (nullptr);
        if (adopted != nullptr)
            retired.store (active);
        return adopted;
    }

    /** [designer thread] Frees the retired kernel, if there is one. */
    void freeRetired() noexcept { delete retired.exchange (nullptr); }

    /** [any thread] Whether a replaced kernel waits to be freed. */
    bool hasRetired() const noexcept { return retired.load() != nullptr; }

    /** [owner's thread, neither other thread running] Frees the pending and the retired kernel. */
    void clear() noexcept
    {
        delete pending.exchange (nullptr);
        freeRetired();
    }

    KernelSlots (const KernelSlots&) = delete;
    KernelSlots& operator= (const KernelSlots&) = delete;

private:
    std::atomic<Kernel*> pending { nullptr };
    std::atomic<Kernel*> retired { nullptr };
};
} // namespace wek::scop
