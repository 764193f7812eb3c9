#include "engines/FftwPlans.h"

#include <fftw3.h>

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

constexpr double planningSecondsPerSize = 0.05;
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

    // A measured plan runs noticeably faster than an estimated one, but measuring all six sizes
    // without a bound takes over a second, which the first plug-in instance of a process would wait
    // for. Bounded per size, FFTW keeps the best plan found within the time.
    fftwf_set_timelimit (planningSecondsPerSize);
    for (int i = 0; i < numSizes; ++i)
    {
        const auto n = 1 << (smallestOrder + i);
        // Measured on scratch buffers of the allocator's alignment: FFTW_MEASURE overwrites them,
        // and every buffer later run through the plan has the same alignment.
        auto input = allocateAlignedFloats ((std::size_t) n);
        auto output = allocateAlignedFloats ((std::size_t) n + 2);
        plans[(std::size_t) i] = fftwf_plan_dft_r2c_1d (n, input.get(), reinterpret_cast<fftwf_complex*> (output.get()),
                                                        FFTW_MEASURE);
    }
    fftwf_set_timelimit (FFTW_NO_TIMELIMIT);
}

FftwPlans::~FftwPlans()
{
    for (auto* plan : plans)
        if (plan != nullptr)
            fftwf_destroy_plan (plan);
}

const FftwPlans& FftwPlans::shared()
{
    static const FftwPlans instance;
    return instance;
}

bool FftwPlans::hasPlan (int sizeIndex) const noexcept
{
    return sizeIndex >= 0 && sizeIndex < numSizes && plans[(std::size_t) sizeIndex] != nullptr;
}

bool FftwPlans::forward (int sizeIndex, const float* input, float* output) const noexcept
{
    if (! hasPlan (sizeIndex))
        return false;

    // The new-array interface runs the shared plan on the caller's buffers; FFTW only reads the input
    // of an out-of-place real-to-complex transform.
    fftwf_execute_dft_r2c (plans[(std::size_t) sizeIndex], const_cast<float*> (input),
                           reinterpret_cast<fftwf_complex*> (output));
    return true;
}
} // namespace wek::fft
