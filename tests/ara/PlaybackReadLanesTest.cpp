#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using wek::test::DrivenPlayback;
using wek::test::PlaybackRig;
using wek::test::RegionModel;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A 10 s stereo source whose samples differ everywhere, so a read from the wrong place shows. */
wek::ara::TestHost::AudioSourceSpec longSource()
{
    return wek::test::functionSource ("long", rate, 480000, 2, [] (int c, int i) { return 0.2 * std::sin (0.0007 * i + 0.3 * c) + 1e-6 * (i % 1000); });
}
} // namespace

TEST (PlaybackReadLanes, SimultaneousRegionsOfOneSourceEachKeepTheirReadAhead)
{
    // Regions of one source at once, from source offsets apart: every block plays, and plays the
    // sum of the regions.
    struct Case
    {
        const char* name;
        std::vector<double> offsets; // source second each region starts at
    };
    const std::array cases {
        Case { "two, 0.5 s apart", { 0.0, 0.5 } },
        Case { "two, 5 s apart", { 0.0, 5.0 } },
        Case { "eight, 0.6 s apart", { 0.0, 0.6, 1.2, 1.8, 2.4, 3.0, 3.6, 4.2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DrivenPlayback driven;
        PlaybackRig rig;
        const auto samples = rig.addAssignedRegion (longSource(), 0.0, 3.0, c.offsets[0], 3.0);
        auto* modification = rig.host.getDocument().getAudioSources().front()->getAudioModifications().front();
        for (size_t k = 1; k < c.offsets.size(); ++k)
            rig.renderer().addPlaybackRegion (rig.host.addPlaybackRegion (modification, nullptr, 0.0, 3.0, c.offsets[k], 3.0));
        driven.attach();
        rig.prepare (rate, blockSize);

        constexpr int blocks = 282; // 3 s
        juce::AudioBuffer<float> out (2, blocks * blockSize);
        driven.locate (rig, 0, blockSize);
        EXPECT_EQ (driven.play (rig, 0, blocks, blockSize, rate, &out), 0);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); i += 97)
            {
                double expected = 0.0;
                for (const auto offset : c.offsets)
                {
                    RegionModel model { samples.getReadPointer (ch), samples.getNumSamples(), rate, rate, 0.0, 3.0, offset, 3.0 };
                    expected += model.at (i - i % blockSize, i);
                }
                ASSERT_NEAR (out.getSample (ch, i), expected, 1e-5) << "channel " << ch << " sample " << i;
            }
    }
}

TEST (PlaybackReadLanes, ClipSplitWhilePlayingPlaysOnThroughTheCut)
{
    // The host splits a playing clip: it trims the region to 1.5 s and adds one for the rest, both
    // reading on where the first left off.
    DrivenPlayback driven;
    PlaybackRig rig;
    const auto samples = rig.addAssignedRegion (longSource(), 0.0, 3.0);
    auto* first = rig.renderer().getPlaybackRegions().front();
    auto* modification = first->getAudioModification();
    driven.attach();
    rig.prepare (rate, blockSize);

    constexpr int blocks = 282;
    juce::AudioBuffer<float> out (2, blocks * blockSize);
    driven.locate (rig, 0, blockSize);
    const auto failed = driven.play (rig, 0, blocks, blockSize, rate, &out, [&] (int k)
                                     {
                                         if (k != 100) // about 1.07 s in
                                             return;
                                         juce::ARAPlaybackRegion* second = nullptr;
                                         {
                                             const wek::ara::TestHost::ScopedEditCycle edit (rig.host);
                                             rig.host.trimPlaybackRegion (first, 0.0, 1.5, 0.0, 1.5);
                                             second = rig.host.addPlaybackRegion (modification, nullptr, 1.5, 1.5, 1.5, 1.5);
                                         }
                                         rig.renderer().addPlaybackRegion (second);
                                     });
    EXPECT_EQ (failed, 0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), i < 144000 ? samples.getSample (ch, i) : 0.0f) << "channel " << ch << " sample " << i;
}

TEST (PlaybackReadLanes, ADocumentOfAThousandRegionsPlaysWithoutAFailedBlockWhileItIsEdited)
{
    // 1,000 regions of 0.5 s over 200 mono sources of 2 s on a 10 s timeline, all played for 10 s,
    // while after every fourth block a region is added, moved or removed.
    DrivenPlayback driven;
    PlaybackRig rig;
    constexpr int sources = 200;
    std::vector<juce::ARAAudioModification*> modifications;
    for (int k = 0; k < sources; ++k)
    {
        auto* source = rig.host.addAudioSource (wek::test::functionSource ("s" + std::to_string (k), rate, 96000, 1, [k] (int, int i)
                                                                            { return 0.01 * std::sin (0.001 * i + k); }));
        modifications.push_back (rig.host.addAudioModification (source, "m" + std::to_string (k)));
    }
    rig.bind();
    driven.attach();

    std::mt19937 random (52);
    const auto anywhere = [&random] (int from, int to) { return (double) (from + (int) (random() % (std::uint32_t) (to - from))) / 1000.0; };
    std::vector<juce::ARAPlaybackRegion*> regions;
    const auto add = [&]
    {
        // Whole milliseconds: every region reads its source sample for sample.
        auto* region = rig.host.addPlaybackRegion (modifications[random() % sources], nullptr, anywhere (0, 10000), 0.5, anywhere (0, 1500), 0.5);
        rig.renderer().addPlaybackRegion (region);
        regions.push_back (region);
    };
    for (int k = 0; k < 1000; ++k)
        add();
    rig.prepare (rate, blockSize);

    int changes = 0;
    driven.locate (rig, 0, blockSize);
    const auto failed = driven.play (rig, 0, 938, blockSize, rate, nullptr, [&] (int k)
                                     {
                                         if (k % 4 != 3)
                                             return;
                                         const auto which = (size_t) (random() % regions.size());
                                         if (changes % 3 == 0)
                                             add();
                                         else if (changes % 3 == 1)
                                             rig.host.movePlaybackRegion (regions[which], nullptr, anywhere (0, 10000), 0.5);
                                         else
                                         {
                                             rig.host.removePlaybackRegion (regions[which]);
                                             regions.erase (regions.begin() + (std::ptrdiff_t) which);
                                         }
                                         ++changes;
                                     });
    EXPECT_EQ (failed, 0);
    EXPECT_EQ (changes, 234);
}
