#include "engines/FftwPlans.h"

#include <fftw3.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <new>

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
    for (int i = 0; i < numSizes; ++i)
        estimated[(std::size_t) i] = planSize (i, FFTW_ESTIMATE);
    if (measureInBackground.load())
        measurer = std::thread ([this] { measureAll(); });
    else
        measuringDone.store (true);
    ++alive;
}

void FftwPlans::setMeasuringInBackground (bool shouldMeasure) noexcept
{
    measureInBackground.store (shouldMeasure);
}

void FftwPlans::measureAll()
{
    juce::Thread::setCurrentThreadName (measuringThreadName);
    for (int i = 0; i < numSizes && ! stopMeasuring.load(); ++i)
        if (estimated[(std::size_t) i] != nullptr)
            measured[(std::size_t) i].store (planSize (i, FFTW_MEASURE));

    {
        const std::lock_guard<std::mutex> lock (doneMutex);
        measuringDone.store (true);
    }
    doneCondition.notify_all();
}

void FftwPlans::waitUntilMeasured() const
{
    std::unique_lock<std::mutex> lock (doneMutex);
    doneCondition.wait (lock, [this] { return measuringDone.load(); });
}

FftwPlans::~FftwPlans()
{
    stopMeasuring.store (true);
    if (measurer.joinable())
        measurer.join();
    for (auto& plan : measured)
        if (auto* p = plan.exchange (nullptr))
            fftwf_destroy_plan (p);
    for (auto* plan : estimated)
        if (plan != nullptr)
            fftwf_destroy_plan (plan);
    --alive;
}

bool FftwPlans::hasPlan (int sizeIndex) const noexcept
{
    return sizeIndex >= 0 && sizeIndex < numSizes && estimated[(std::size_t) sizeIndex] != nullptr;
}

bool FftwPlans::forward (int sizeIndex, const float* input, float* output) const noexcept
{
    if (! hasPlan (sizeIndex))
        return false;

    // Acquire: a plan swapped in by the measuring thread is seen whole.
    auto* plan = measured[(std::size_t) sizeIndex].load (std::memory_order_acquire);
    if (plan == nullptr)
        plan = estimated[(std::size_t) sizeIndex];
    // The new-array interface runs the shared plan on the caller's buffers; FFTW only reads the input
    // of an out-of-place real-to-complex transform.
    fftwf_execute_dft_r2c (plan, const_cast<float*> (input), reinterpret_cast<fftwf_complex*> (output));
    return true;
}
} // namespace wek::fft
