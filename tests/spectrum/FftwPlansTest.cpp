#include "engines/FftwPlans.h"
#include "engines/StereoFftStream.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <memory>
#include <optional>

namespace
{
using wek::fft::FftwPlans;
using wek::fft::SharedFftwPlans;
using wek::fft::StereoFftStream;

/** Whether the plans transform an impulse at sample 0 of every size into a flat spectrum (every
    bin 1 + 0i), the size's transform being the one thing that can be checked without an oracle. */
void expectImpulsesTransformFlat (const FftwPlans& plans)
{
    for (int sizeIndex = 0; sizeIndex < FftwPlans::numSizes; ++sizeIndex)
    {
        SCOPED_TRACE (testing::Message() << "size index " << sizeIndex);
        const auto n = (std::size_t) StereoFftStream::supportedFftSizes[(std::size_t) sizeIndex];
        auto input = wek::fft::allocateAlignedFloats (n);
        auto output = wek::fft::allocateAlignedFloats (n + 2);
        input[0] = 1.0f;
        ASSERT_TRUE (plans.forward (sizeIndex, input.get(), output.get()));
        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            ASSERT_FLOAT_EQ (output[2 * k], 1.0f) << k;
            ASSERT_FLOAT_EQ (output[2 * k + 1], 0.0f) << k;
        }
    }
}

/** Turns background measuring on for a scope, and back off with the measured plans forgotten: FFTW
    keeps what it measured as wisdom, and estimated plans made later in this process would take it,
    while the other tests compare repeated analyses bit for bit on estimated plans. */
struct ScopedMeasuring
{
    ScopedMeasuring() { FftwPlans::setMeasuringInBackground (true); }
    ~ScopedMeasuring()
    {
        FftwPlans::setMeasuringInBackground (false);
        fftwf_forget_wisdom();
    }
};

TEST (FftwPlansLifetime, StreamsHoldOnePlanSetThatGoesWithTheLastOfThem)
{
    const auto before = SharedFftwPlans::count();
    std::optional<StereoFftStream> first;
    first.emplace();
    EXPECT_EQ (SharedFftwPlans::count(), before + 1);
    {
        const StereoFftStream second;
        const SharedFftwPlans third;
        EXPECT_EQ (SharedFftwPlans::count(), before + 3);
        const SharedFftwPlans copy (third);
        EXPECT_EQ (copy.get(), third.get()) << "every share refers to the one plan set";
    }
    EXPECT_EQ (SharedFftwPlans::count(), before + 1);
    first.reset();
    EXPECT_EQ (SharedFftwPlans::count(), before);

    // A host that releases its last instance and makes another gets working plans again.
    const SharedFftwPlans again;
    expectImpulsesTransformFlat (*again);
}

TEST (FftwPlansLifetime, DroppingTheLastShareWhileMeasuringStopsTheMeasurer)
{
    if (SharedFftwPlans::count() != 0)
        GTEST_SKIP() << "plans made by another test are still held";

    const ScopedMeasuring measuring;
    {
        // A host scanning the plug-in makes an instance and releases it at once: the measuring
        // thread is still on the first size and must stop before the plans go.
        const SharedFftwPlans shortLived;
        EXPECT_FALSE (shortLived->isMeasured());
    }
    EXPECT_EQ (SharedFftwPlans::count(), 0u);

    const SharedFftwPlans plans;
    plans->waitUntilMeasured();
    EXPECT_TRUE (plans->isMeasured());
    expectImpulsesTransformFlat (*plans);
}
} // namespace
