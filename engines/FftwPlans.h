#pragma once

#include "engines/SharedInstance.h"
#include "platform/host/ExportedFunction.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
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

    Releasing the last share never waits for a measurement. FFTW cannot stop one part way, and its
    planner lock, which every planner call takes (destroying a plan too), stays taken until the size
    ends: so a share released while its thread measures leaves the plans to that thread, which stops
    after the size it measures and then destroys them. The module is pinned in the process first, so
    a host that unloads it cannot take the code from under the thread (where the module cannot be
    pinned, the release waits for the size as before). A share made while such a thread still runs
    takes its plans over, measuring on, so that it neither plans again nor waits for the planner.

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

    /** [any thread] Number of stores of FFTW plans in the module: those of the living plan set, and
        those a released set left to a measuring thread that has not yet destroyed them. */
    static int numPlanStores() noexcept;

    /** [any thread] Number of measuring threads of the module that have not yet ended, whether a
        plan set holds their plans or not. */
    static int numMeasuringThreads() noexcept;

    /** [any thread] The size index a measuring thread of the module is measuring now, or -1. */
    static int sizeBeingMeasured() noexcept;

    /** [any thread] Whether measuring has ended (every size measured, or given up). */
    bool isMeasured() const noexcept;

    /** [any thread but the audio thread] Waits until measuring has ended; benchmarks time the plans
        a running plug-in uses. */
    void waitUntilMeasured() const;

    /** [any thread but the audio thread] Destroys the plans, or leaves them to the measuring thread
        while it measures a size: never waits for a measurement. */
    ~FftwPlans();
    FftwPlans (const FftwPlans&) = delete;
    FftwPlans& operator= (const FftwPlans&) = delete;

    /** The plans and the measuring state, owned together by a plan set and its measuring thread
        (opaque outside the plans' own code). */
    struct Store;

private:
    friend class SharedInstance<const FftwPlans>;

    /** Takes over the plans a released set left to a measuring thread that still measures, or makes
        the estimated plans and starts measuring. */
    FftwPlans();
    static void measureAll (std::shared_ptr<Store> store);

    static inline std::atomic<int> alive { 0 };

    std::shared_ptr<Store> store;
    std::thread measurer;
};

/** [any thread but the audio thread to make or drop] A share of the module's plans: the first one
    makes the estimated plans and starts measuring, later ones return at once. */
using SharedFftwPlans = SharedInstance<const FftwPlans>;
} // namespace wek::fft

/** The size index the module's measuring thread measures now (-1 when none) and the number of
    measuring threads that have not yet ended, exported for a measuring host that releases the
    plug-in while a measurement runs (it finds the symbols by name). [any thread] */
extern "C" WEK_EXPORTED_FUNCTION int wek_fft_size_being_measured();
extern "C" WEK_EXPORTED_FUNCTION int wek_fft_measuring_threads();
