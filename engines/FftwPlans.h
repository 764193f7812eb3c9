#pragma once

#include "engines/SharedInstance.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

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
    shared by every stream of the module through SharedFftwPlans: the streams own them together,
    and the plans go with the last stream, never before (a host may call exit while its audio thread
    still runs a transform). A plan is immutable after planning, so any number of threads may run
    it at once on their own buffers.

    The first share plans all six sizes by FFTW's estimate at once (milliseconds), then a background
    thread measures the best plan of each size (FFTW_MEASURE, without a time limit: about a second
    and a half in all) and swaps it in; until then a size runs on its estimated plan. Measuring in
    the background keeps the first plug-in instance from waiting, and measuring without a time limit
    keeps a busy machine from leaving a size on a slow plan: a bounded measurement there often timed
    only part of the candidates and kept plans up to three times slower than the best.

    FFTW's own state is left alone at exit: nothing here calls fftwf_cleanup or forgets wisdom.
    The module's load makes FFTW's planner thread-safe, so that other code planning through FFTW
    (juce::dsp::FFT among them) at the same time cannot corrupt the planner. */
class FftwPlans
{
public:
    static constexpr int numSizes = 6;
    static constexpr int smallestOrder = 9;

    /** [any thread, before the plans are made] Whether new plans are measured in the background (on
        by default). Results of one transform differ in their last bits between an estimated and a
        measured plan, so a process that compares the results of repeated analyses bit for bit (the
        unit tests) turns it off and runs the estimated plans throughout. */
    static void setMeasuringInBackground (bool shouldMeasure) noexcept;

    /** [any thread] Whether the size index has a plan (FFTW could plan it). */
    bool hasPlan (int sizeIndex) const noexcept;

    /** [any thread] Forward real transform of N = 512 << sizeIndex samples, out of place: `input`
        holds N samples, `output` receives the interleaved real and imaginary parts of bins 0 to N/2
        (N + 2 floats). Both must come from allocateAlignedFloats. Runs the measured plan once it is
        there, else the estimated one. Returns false (and writes nothing) when the size has no plan.
        Allocates nothing and takes no lock. */
    bool forward (int sizeIndex, const float* input, float* output) const noexcept;

    /** Name of the measuring thread, as debuggers and the system's thread list show it (at most
        15 characters, the longest name Linux keeps). */
    static constexpr const char* measuringThreadName = "WEK fft measure";

    /** [any thread] Number of plan sets alive in the module: one while any share lives, none
        once the last share has gone. */
    static int numAlive() noexcept { return alive.load(); }

    /** [any thread] Whether measuring has ended (every size measured, or given up). */
    bool isMeasured() const noexcept { return measuringDone.load(); }

    /** [any thread but the audio thread] Waits until measuring has ended; benchmarks time the plans
        a running plug-in uses. */
    void waitUntilMeasured() const;

    /** [any thread but the audio thread] Stops measuring (after the size being measured) and
        destroys the plans. */
    ~FftwPlans();
    FftwPlans (const FftwPlans&) = delete;
    FftwPlans& operator= (const FftwPlans&) = delete;

private:
    friend class SharedInstance<const FftwPlans>;

    /** Makes the estimated plans and starts measuring. */
    FftwPlans();
    void measureAll();

    static inline std::atomic<int> alive { 0 };

    std::array<fftwf_plan_s*, numSizes> estimated {};
    std::array<std::atomic<fftwf_plan_s*>, numSizes> measured {};
    std::atomic<bool> stopMeasuring { false };
    std::atomic<bool> measuringDone { false };
    mutable std::mutex doneMutex;
    mutable std::condition_variable doneCondition;
    std::thread measurer;
};

/** [any thread but the audio thread to make or drop] A share of the module's plans: the first one
    makes the estimated plans and starts measuring, later ones return at once. */
using SharedFftwPlans = SharedInstance<const FftwPlans>;
} // namespace wek::fft
