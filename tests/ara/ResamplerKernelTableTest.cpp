#include "PlaybackTestSupport.h"
#include "offline/BandlimitedResampler.h"

#include <gtest/gtest.h>

#include <array>

using wek::offline::BandlimitedResampler;

namespace
{
const auto& table() { return BandlimitedResampler::getKernelTable(); }
} // namespace

TEST (BandlimitedResampler, TableEntriesMatchADirectComputation)
{
    struct Entry
    {
        int level, phase, tap;
    };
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
    EXPECT_FLOAT_EQ (half[63], half[64]);
    EXPECT_GT (half[63], 0.6f);
}

TEST (BandlimitedResampler, PhasesAreMirrorImagesAndPassDcAtUnityGain)
{
    for (int level = 0; level < BandlimitedResampler::numLevels; ++level)
        for (int phase = 0; phase < BandlimitedResampler::numPhases; ++phase)
        {
            const auto* k = table().kernel (level, phase);
            const auto* mirror = table().kernel (level, 512 - phase);
            double sum = 0.0;
            for (int tap = 0; tap < BandlimitedResampler::numTaps; ++tap)
            {
                sum += k[tap];
                ASSERT_NEAR (k[tap], mirror[127 - tap], 1e-7) << level << " " << phase << " " << tap;
            }
            ASSERT_NEAR (sum, 1.0, 1e-5) << level << " " << phase;
        }

    // Whole-sample phases of the full band are unit impulses.
    for (int tap = 0; tap < BandlimitedResampler::numTaps; ++tap)
    {
        EXPECT_NEAR (table().kernel (0, 0)[tap], tap == 63 ? 1.0f : 0.0f, 1e-6f) << tap;
        EXPECT_NEAR (table().kernel (0, 512)[tap], tap == 64 ? 1.0f : 0.0f, 1e-6f) << tap;
    }
}

TEST (BandlimitedResampler, LevelAndPhaseRules)
{
    const std::array<std::pair<double, int>, 9> levels { { { 0.5, 0 }, { 1.0, 0 }, { 1.088, 1 }, { 44100.0 / 48000.0, 0 }, { 2.0, 4 }, { 4.0, 8 },
                                                         { 15.9, 15 }, { 16.0, 15 }, { 100.0, 15 } } };
    for (const auto& [step, level] : levels)
        EXPECT_EQ (BandlimitedResampler::levelForStep (step), level) << step;

    // Nearest 1/512, ties to even, clamped.
    const std::array<std::pair<double, int>, 6> phases { { { 0.5 / 512, 0 }, { 1.5 / 512, 2 }, { 2.5 / 512, 2 }, { 0.4 / 512, 0 }, { 1.0, 512 },
                                                         { 511.6 / 512, 512 } } };
    for (const auto& [fraction, phase] : phases)
        EXPECT_EQ (BandlimitedResampler::phaseForFraction (fraction), phase) << fraction * 512;
}

TEST (BandlimitedResamplerConcurrency, FirstUseFromSeveralThreadsBuildsOneTable)
{
    // The table may already exist in this process; either way every thread sees the same one.
    std::array<const BandlimitedResampler::KernelTable*, 4> seen {};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &BandlimitedResampler::getKernelTable(); });
    for (auto& t : threads)
        t.join();
    for (const auto* t : seen)
        EXPECT_EQ (t, &table());
    EXPECT_FLOAT_EQ (table().kernel (0, 0)[63], 1.0f);
}
