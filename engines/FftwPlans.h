#pragma once

#include <array>
#include <cstddef>
#include <memory>

struct fftwf_plan_s;

namespace wek::fft
{
/** Deleter of buffers that come from FFTW's aligned allocator. */
struct FftwFree
{
    void operator() (float* data) const noexcept;
};

/** A float buffer aligned for FFTW's vector code. */
using AlignedFloats = std::unique_ptr<float[], FftwFree>;

/** [any thread but the audio thread] Allocates count zeroed floats with FFTW's alignment. */
AlignedFloats allocateAlignedFloats (std::size_t count);

/** The single-precision real-to-complex forward plans of the six analysis sizes (512 to 16384),
    measured once per process (FFTW_MEASURE) and shared by every stream. A plan is immutable after
    planning, so any number of threads may run it at once on their own buffers.

    The first use also makes FFTW's planner thread-safe, so that other code planning through FFTW
    (juce::dsp::FFT among them) at the same time cannot corrupt the planner. */
class FftwPlans
{
public:
    static constexpr int numSizes = 6;
    static constexpr int smallestOrder = 9;

    /** [any thread but the audio thread] The process-wide plans; the first call plans all six sizes
        (a fraction of a second) and later calls return at once. */
    static const FftwPlans& shared();

    /** [any thread] Whether the size index has a plan (FFTW could plan it). */
    bool hasPlan (int sizeIndex) const noexcept;

    /** [any thread] Forward real transform of N = 512 << sizeIndex samples, out of place: `input`
        holds N samples, `output` receives the interleaved real and imaginary parts of bins 0 to N/2
        (N + 2 floats). Both must come from allocateAlignedFloats. Returns false (and writes nothing)
        when the size has no plan. Allocates nothing and takes no lock. */
    bool forward (int sizeIndex, const float* input, float* output) const noexcept;

    ~FftwPlans();
    FftwPlans (const FftwPlans&) = delete;
    FftwPlans& operator= (const FftwPlans&) = delete;

private:
    FftwPlans();

    std::array<fftwf_plan_s*, numSizes> plans {};
};
} // namespace wek::fft
