#include "engines/FftwPlans.h"

#include "platform/host/ExportedFunction.h"
#include "platform/host/ModulePin.h"

#include <fftw3.h>
#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <type_traits>

namespace wek::fft
{
namespace
{
// FFTW's planner keeps global state. Installing its own planner lock at load time, before any
// thread can plan, serialises our planning with every other FFTW user in the process.
const bool plannerIsThreadSafe = []
{
    fftwf_make_planner_thread_safe();
    return true;
}();

std::atomic<bool> measureInBackground { true };
std::atomic<int> storesAlive { 0 };
std::atomic<int> measuringThreads { 0 };
std::atomic<int> measuringSize { -1 };

/** A plan of size index i on scratch buffers of the allocator's alignment (every buffer later run
    through the plan has the same alignment); FFTW_MEASURE overwrites them. Null when FFTW cannot plan. */
fftwf_plan planSize (int sizeIndex, unsigned flags)
{
    const auto n = 1 << (FftwPlans::smallestOrder + sizeIndex);
    auto input = allocateAlignedFloats ((std::size_t) n);
    auto output = allocateAlignedFloats ((std::size_t) n + 2);
    return fftwf_plan_dft_r2c_1d (n, input.get(), reinterpret_cast<fftwf_complex*> (output.get()), flags);
}
} // namespace

struct FftwPlans::Store
{
    Store() { ++storesAlive; }

    /** Runs on whichever side lets go last: the plan set, or its measuring thread. */
    ~Store()
    {
        for (auto& plan : measured)
            if (auto* p = plan.exchange (nullptr))
                fftwf_destroy_plan (p);
        for (auto* plan : estimated)
            if (plan != nullptr)
                fftwf_destroy_plan (plan);
        --storesAlive;
    }

    std::array<fftwf_plan, numSizes> estimated {};
    std::array<std::atomic<fftwf_plan>, numSizes> measured {};
    std::atomic<bool> done { false };

    // Guarded by mutex: whether a plan set holds the plans, and whether the measuring thread,
    // finding none after a size, has stopped for good (no set may take the plans over then).
    std::mutex mutex;
    std::condition_variable doneCondition;
    bool held = true;
    bool abandoned = false;
};

namespace
{
/** The store a released plan set left to its measuring thread, for the next set to take over. It
    sits in static storage built on first use and never destroyed: a measuring thread may still
    reach it while the process exits. Lock order: this lock, then a store's. */
struct LeftStore
{
    std::mutex mutex;
    std::shared_ptr<FftwPlans::Store> store;
};

LeftStore& leftStore() noexcept
{
    alignas (LeftStore) static constinit std::byte storage[sizeof (LeftStore)] {};
    static LeftStore* const instance = ::new (static_cast<void*> (storage)) LeftStore();
    static_assert (std::is_trivially_destructible_v<decltype (storage)>, "static destruction must leave the store alone");
    return *instance;
}
} // namespace

void FftwFree::operator() (float* data) const noexcept { fftwf_free (data); }

AlignedFloats allocateAlignedFloats (std::size_t count)
{
    auto* data = fftwf_alloc_real (count > 0 ? count : 1);
    if (data == nullptr)
        throw std::bad_alloc();
    std::memset (data, 0, sizeof (float) * (count > 0 ? count : 1));
    return AlignedFloats (data);
}

FftwPlans::FftwPlans()
{
    static_cast<void> (plannerIsThreadSafe);
    {
        auto& left = leftStore();
        const std::lock_guard<std::mutex> leftLock (left.mutex);
        if (auto taken = std::move (left.store))
        {
            const std::lock_guard<std::mutex> lock (taken->mutex);
            if (! taken->abandoned)
            {
                taken->held = true;
                store = std::move (taken);
            }
        }
    }

    if (store == nullptr)
    {
        store = std::make_shared<Store>();
        for (int i = 0; i < numSizes; ++i)
            store->estimated[(std::size_t) i] = planSize (i, FFTW_ESTIMATE);
        if (measureInBackground.load())
        {
            ++measuringThreads;
            try
            {
                measurer = std::thread (measureAll, store);
            }
            catch (const std::system_error&)
            {
                // No thread to measure on: the sizes keep their estimated plans.
                --measuringThreads;
                store->done.store (true);
            }
        }
        else
        {
            store->done.store (true);
        }
    }
    ++alive;
}

void FftwPlans::setMeasuringInBackground (bool shouldMeasure) noexcept
{
    measureInBackground.store (shouldMeasure);
}

void FftwPlans::measureAll (std::shared_ptr<Store> store)
{
    juce::Thread::setCurrentThreadName (measuringThreadName);
    bool abandoned = false;
    for (int i = 0; i < numSizes && ! abandoned; ++i)
    {
        if (store->estimated[(std::size_t) i] != nullptr)
        {
            measuringSize.store (i);
            // Release: a transform that takes the measured plan sees it whole.
            store->measured[(std::size_t) i].store (planSize (i, FFTW_MEASURE), std::memory_order_release);
            measuringSize.store (-1);
        }

        const std::lock_guard<std::mutex> lock (store->mutex);
        abandoned = store->abandoned = ! store->held;
        if (! abandoned && i == numSizes - 1)
            store->done.store (true);
    }
    store->doneCondition.notify_all();

    if (abandoned)
    {
        auto& left = leftStore();
        const std::lock_guard<std::mutex> leftLock (left.mutex);
        if (left.store == store)
            left.store.reset();
    }
    // The plans go here unless a plan set still holds them.
    store.reset();
    --measuringThreads;
}

bool FftwPlans::isMeasured() const noexcept { return store->done.load(); }

void FftwPlans::waitUntilMeasured() const
{
    std::unique_lock<std::mutex> lock (store->mutex);
    store->doneCondition.wait (lock, [this] { return store->done.load(); });
}

FftwPlans::~FftwPlans()
{
    // A thread that still measures keeps running in this module's code after the set has gone.
    const bool canLeave = ! store->done.load() && platform::pinModuleInProcess();
    bool left = false;
    {
        auto& leftPlans = leftStore();
        const std::lock_guard<std::mutex> leftLock (leftPlans.mutex);
        const std::lock_guard<std::mutex> lock (store->mutex);
        store->held = false;
        if (canLeave && ! store->done.load())
        {
            leftPlans.store = store;
            left = true;
        }
    }

    if (measurer.joinable())
    {
        // Joining a thread that has finished (or, unpinned, stops after its size) frees it here.
        if (left)
            measurer.detach();
        else
            measurer.join();
    }
    store.reset();
    --alive;
}

int FftwPlans::numPlanStores() noexcept { return storesAlive.load(); }

int FftwPlans::numMeasuringThreads() noexcept { return measuringThreads.load(); }

int FftwPlans::sizeBeingMeasured() noexcept { return measuringSize.load(); }

bool FftwPlans::hasPlan (int sizeIndex) const noexcept
{
    return sizeIndex >= 0 && sizeIndex < numSizes && store->estimated[(std::size_t) sizeIndex] != nullptr;
}

bool FftwPlans::forward (int sizeIndex, const float* input, float* output) const noexcept
{
    if (! hasPlan (sizeIndex))
        return false;

    // Acquire: a plan swapped in by the measuring thread is seen whole.
    auto* plan = store->measured[(std::size_t) sizeIndex].load (std::memory_order_acquire);
    if (plan == nullptr)
        plan = store->estimated[(std::size_t) sizeIndex];
    // The new-array interface runs the shared plan on the caller's buffers; FFTW only reads the input
    // of an out-of-place real-to-complex transform.
    fftwf_execute_dft_r2c (plan, const_cast<float*> (input), reinterpret_cast<fftwf_complex*> (output));
    return true;
}
} // namespace wek::fft

int wek_fft_size_being_measured() { return wek::fft::FftwPlans::sizeBeingMeasured(); }

int wek_fft_measuring_threads() { return wek::fft::FftwPlans::numMeasuringThreads(); }
