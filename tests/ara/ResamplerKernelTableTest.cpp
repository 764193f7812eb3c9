/*
 * Checks the process-wide kernel table of BandlimitedResampler and its interpolate routine against
 * direct computations. Single entries are compared with RegionModel::kernelTap, and every level
 * and phase is checked to mirror its partner and sum to 1. The tests also check the rules that
 * pick a level from a step and a phase from a fraction, and that concurrent first calls see one
 * table. Finally, interpolate is compared with a double-precision tap sum, including outputs whose
 * taps fall outside the source window. Every test reads the table through table(), so the results
 * hold whether or not an earlier test already built it.
 */
#include "PlaybackTestSupport.h"
#include "offline/BandlimitedResampler.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using wek::offline::BandlimitedResampler;

namespace
{
// Each test reads the single table returned by getKernelTable through this accessor.
const auto& table() { return BandlimitedResampler::getKernelTable(); }
} // namespace

TEST (BandlimitedResampler, TableEntriesMatchADirectComputation)
{
    struct Entry
    {
        int level, phase, tap;
    };
    // The entries spread over levels 0 to 15, phases 0 to 512, and taps near both ends and the
    // middle. The tolerance is 2e-7 absolute plus 1e-6 relative, which covers float storage of a
    // double-computed value; for example, an expected 0.5 allows 7e-7.
    constexpr std::array<Entry, 9> entries { { { 0, 0, 63 }, { 0, 256, 63 }, { 0, 256, 64 }, { 1, 100, 60 }, { 4, 511, 10 }, { 8, 37, 70 },
                                               { 15, 512, 64 }, { 15, 300, 0 }, { 7, 1, 127 } } };
    for (const auto& e : entries)
    {
        SCOPED_TRACE (testing::Message() << "level " << e.level << " phase " << e.phase << " tap " << e.tap);
        const auto expected = wek::test::RegionModel::kernelTap (e.level, e.phase, e.tap);
        EXPECT_NEAR (table().kernel (e.level, e.phase)[e.tap], expected, 2e-7 + 1e-6 * std::abs (expected));
    }
    // Half-way between two samples at full band: the two nearest taps weigh the same and most.
    const auto* half = table().kernel (0, 256);
    // Phase 256 of 512 is a half-sample offset, so taps 63 and 64 lie symmetrically around the
    // point and must be equal.
    EXPECT_FLOAT_EQ (half[63], half[64]);
    EXPECT_GT (half[63], 0.6f);
}

TEST (BandlimitedResampler, PhasesAreMirrorImagesAndPassDcAtUnityGain)
{
    for (int level = 0; level < BandlimitedResampler::numLevels; ++level)
        for (int phase = 0; phase < BandlimitedResampler::numPhases; ++phase)
        {
            const auto* k = table().kernel (level, phase);
            // Phases p and 512 - p stand for fractions f and 1 - f, so one kernel must equal the
            // other reversed (tap against 127 - tap). When phase is 0, this read reaches phase
            // 512.
            const auto* mirror = table().kernel (level, 512 - phase);
            double sum = 0.0;
            for (int tap = 0; tap < BandlimitedResampler::numTaps; ++tap)
            {
                sum += k[tap];
                ASSERT_NEAR (k[tap], mirror[127 - tap], 1e-7) << level << " " << phase << " " << tap;
            }
            // Taps summing to 1 mean a constant input passes through unchanged. The 1e-5 allows
            // for float rounding over the 128 taps.
            ASSERT_NEAR (sum, 1.0, 1e-5) << level << " " << phase;
        }

    // Whole-sample phases of the full band are unit impulses.
    for (int tap = 0; tap < BandlimitedResampler::numTaps; ++tap)
    {
        // Phase 0 lands exactly on a sample, which sits at tap 63. Phase 512 lands on the next
        // sample, at tap 64, so each kernel is a single 1.
        EXPECT_NEAR (table().kernel (0, 0)[tap], tap == 63 ? 1.0f : 0.0f, 1e-6f) << tap;
        EXPECT_NEAR (table().kernel (0, 512)[tap], tap == 64 ? 1.0f : 0.0f, 1e-6f) << tap;
    }
}

TEST (BandlimitedResampler, LevelAndPhaseRules)
{
    // Steps up to 1 stay at level 0, including 44100/48000 ≈ 0.919. Step 2 gives level 4, step 4
    // gives level 8, and anything from 15.9 up clamps at 15.
    const std::array<std::pair<double, int>, 9> levels { { { 0.5, 0 }, { 1.0, 0 }, { 1.088, 1 }, { 44100.0 / 48000.0, 0 }, { 2.0, 4 }, { 4.0, 8 },
                                                         { 15.9, 15 }, { 16.0, 15 }, { 100.0, 15 } } };
    for (const auto& [step, level] : levels)
        EXPECT_EQ (BandlimitedResampler::levelForStep (step), level) << step;

    // Nearest 1/512, ties to even, clamped.
    const std::array<std::pair<double, int>, 6> phases { { { 0.5 / 512, 0 }, { 1.5 / 512, 2 }, { 2.5 / 512, 2 }, { 0.4 / 512, 0 }, { 1.0, 512 },
                                                         { 511.6 / 512, 512 } } };
    // 0.5/512 rounds to the even 0, while 1.5/512 and 2.5/512 both round to the even 2. 511.6/512
    // rounds up to 512, and 1.0 stays at 512, the top phase.
    for (const auto& [fraction, phase] : phases)
        EXPECT_EQ (BandlimitedResampler::phaseForFraction (fraction), phase) << fraction * 512;
}

TEST (BandlimitedResamplerConcurrency, FirstUseFromSeveralThreadsBuildsOneTable)
{
    // The table may already exist in this process; either way every thread sees the same one.
    std::array<const BandlimitedResampler::KernelTable*, 4> seen {};
    std::vector<std::thread> threads;
    // Four threads race on first use, and each records the address it got. All four must equal the
    // address table() returns afterwards.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &BandlimitedResampler::getKernelTable(); });
    for (auto& t : threads)
        t.join();
    for (const auto* t : seen)
        EXPECT_EQ (t, &table());
    // This spot-checks that the shared table is filled: phase 0 of level 0 is the unit impulse at
    // tap 63.
    EXPECT_FLOAT_EQ (table().kernel (0, 0)[63], 1.0f);
}

// interpolate against the sum it stands for, in double: for one, two and three channels (pairs share
// the kernel loads, an odd channel runs alone), steps up, down and across, and outputs whose 128
// taps reach past either end of the window (those positions count as silence). The kernel's sums
// run in float in another order, so they agree within float rounding (128 roundings) of the sum of the magnitudes.
TEST (BandlimitedResampler, InterpolationEqualsTheKernelSumInsideAndAtTheEdges)
{
    constexpr int windowLength = 700;
    std::mt19937 engine (3);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::array<std::vector<float>, 3> windows;
    for (auto& w : windows)
    {
        w.resize (windowLength);
        for (auto& x : w)
            x = sample (engine);
    }
    const float* sources[] { windows[0].data(), windows[1].data(), windows[2].data() };

    struct Case
    {
        int channels;
        double offset, step;
        int count;
    };
    // The last output of the step-2 case sits at 0.25 + 359 * 2 = 718.25, and the three-channel
    // case starts at -20. Together they put taps past both ends of the 700-sample window.
    const Case cases[] { { 2, 63.0, 48000.0 / 44100.0, 500 }, { 1, 70.3, 0.73, 600 }, { 3, -20.0, 1.5, 480 }, { 2, 0.25, 2.0, 360 },
                         { 3, 100.0, 0.1, 900 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, offset " << c.offset << ", step " << c.step);
        const auto level = BandlimitedResampler::levelForStep (c.step);
        std::array<std::vector<float>, 3> outputs;
        float* destinations[3];
        for (int ch = 0; ch < 3; ++ch)
            outputs[(size_t) ch].assign ((size_t) c.count, 99.0f), destinations[ch] = outputs[(size_t) ch].data();
        BandlimitedResampler::interpolate (table(), level, sources, c.channels, windowLength, c.offset, c.step, destinations, c.count);

        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < c.count; ++i)
            {
                if (ch >= c.channels)
                {
                    ASSERT_EQ (outputs[(size_t) ch][(size_t) i], 99.0f) << "channel " << ch << " is not one of the outputs";
                    continue;
                }
                // Output i sits at offset + i * step. The floor gives the base sample and the
                // fraction gives the phase; for example, offset 70.3, step 0.73, i 1 gives 71.03,
                // so base 71 and phase round(0.03 * 512) = 15.
                const auto position = c.offset + (double) i * c.step;
                const auto d = std::floor (position);
                const auto* kernel = table().kernel (level, BandlimitedResampler::phaseForFraction (position - d));
                double expected = 0.0, magnitude = 0.0;
                // Tap l reads sample d - tapsBefore + l. Samples outside 0 to 699 are skipped,
                // which is the same as treating them as silence.
                for (int l = 0; l < BandlimitedResampler::numTaps; ++l)
                    if (const auto at = (std::int64_t) d - BandlimitedResampler::tapsBefore + l; at >= 0 && at < windowLength)
                    {
                        expected += (double) windows[(size_t) ch][(size_t) at] * (double) kernel[l];
                        magnitude += std::abs ((double) windows[(size_t) ch][(size_t) at] * (double) kernel[l]);
                    }
                // The bound scales with the sum of magnitudes rather than the result, because
                // cancelling terms keep their float error. The 1e-30 keeps the bound positive when
                // every tap falls outside the window.
                ASSERT_NEAR (outputs[(size_t) ch][(size_t) i], expected, 1e-5 * magnitude + 1e-30) << "channel " << ch << ", output " << i;
            }
    }
}
