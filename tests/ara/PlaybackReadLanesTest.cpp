/*
 * Checks that the playback renderer keeps every block correct when several regions read one source
 * at once, when a playing region is split, when a lane sits idle before a distant region, and when
 * a large document is edited between blocks. Each test adds and assigns its regions to a
 * PlaybackRig, attaches a DrivenPlayback, prepares at 48 kHz in 512-sample blocks, then locates
 * and plays a run of blocks. It expects zero failed blocks from play, then compares the output
 * with source samples, a RegionModel sum, or an ArrangementModel built from the renderer's
 * regions.
 */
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

/** A 10 s stereo source whose samples differ everywhere. */
wek::ara::TestHost::AudioSourceSpec longSource() { return wek::test::distinctSource ("long", rate, 480000); }
} // namespace

TEST (PlaybackReadLanes, SimultaneousRegionsOfOneSourceEachKeepTheirReadAhead)
{
    // Regions of one source at once, from source offsets apart: every block plays, and plays the
    // sum of the regions.
    struct Case
    {
        const char* name;
        // All regions start at playback time 0 and last 3 s; only their source start differs.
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
        // The modification the first region was made on, so that every further region reads the
        // same source through it.
        auto* modification = rig.host.getDocument().getAudioSources().front()->getAudioModifications().front();
        for (size_t k = 1; k < c.offsets.size(); ++k)
            rig.renderer().addPlaybackRegion (rig.host.addPlaybackRegion (modification, nullptr, 0.0, 3.0, c.offsets[k], 3.0));
        driven.attach();
        rig.prepare (rate, blockSize);

        // 282 × 512 = 144384 samples, just past the regions' 3 s end at 144000.
        constexpr int blocks = 282; // 3 s
        juce::AudioBuffer<float> out (2, blocks * blockSize);
        driven.locate (rig, 0, blockSize);
        EXPECT_EQ (driven.play (rig, 0, blocks, blockSize, rate, &out), 0);

        // The step of 97 does not divide 512, so the checked samples land at every kind of offset
        // within a block.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); i += 97)
            {
                double expected = 0.0;
                for (const auto offset : c.offsets)
                {
                    // Source and output rate are both 48 kHz, so each model reads its offset's
                    // samples without resampling.
                    RegionModel model { samples.getReadPointer (ch), samples.getNumSamples(), rate, rate, 0.0, 3.0, offset, 3.0 };
                    // The span start is the start of the block holding i; for example i = 1000
                    // gives 1000 - 488 = 512.
                    expected += model.at (i - i % blockSize, i);
                }
                // Up to eight float regions are summed, hence a tolerance rather than exact
                // equality.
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
    // The callback runs after block k has played, so the edit takes effect from block k + 1.
    const auto failed = driven.play (rig, 0, blocks, blockSize, rate, &out, [&] (int k)
                                     {
                                         // Block 100 starts at sample 51200, about 1.07 s, well
                                         // before the 1.5 s cut.
                                         if (k != 100) // about 1.07 s in
                                             return;
                                         juce::ARAPlaybackRegion* second = nullptr;
                                         {
                                             // The trim and the new region are made inside one
                                             // edit cycle, which closes at the brace below.
                                             const wek::ara::TestHost::ScopedEditCycle edit (rig.host);
                                             rig.host.trimPlaybackRegion (first, 0.0, 1.5, 0.0, 1.5);
                                             // The new region starts at playback 1.5 s and reads
                                             // the source from 1.5 s, so it continues exactly
                                             // where the trimmed one stops.
                                             second = rig.host.addPlaybackRegion (modification, nullptr, 1.5, 1.5, 1.5, 1.5);
                                         }
                                         // Assigned to the renderer only after the edit cycle has
                                         // closed.
                                         rig.renderer().addPlaybackRegion (second);
                                     });
    EXPECT_EQ (failed, 0);
    // Playback and source both start at 0 at the same rate, so output sample i must equal source
    // sample i exactly up to 3 s (144000) and be silent after.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), i < 144000 ? samples.getSample (ch, i) : 0.0f) << "channel " << ch << " sample " << i;
}

TEST (PlaybackReadLanes, AnIdleLaneWaitsWhereItsNextRegionStarts)
{
    // A lane that plays nothing waits where its next region starts, however far into a source
    // longer than its read-ahead that is: no block fails when the region begins.
    struct Region
    {
        double start, duration, sourceStart; // seconds
    };
    struct Case
    {
        const char* name;
        double sourceSeconds;
        std::vector<Region> regions;
        // Case one locates at 1.0 s and plays to 2.6 s, crossing into the region at 2.0 s that
        // reads 8 s into the source. Case two locates inside the region at 2.5 s, then back to 1.0
        // s, and plays into a region whose start is a quarter sample past 2.0 s.
        std::vector<double> locates; // stopped blocks, each followed by a pre-roll; playing starts at the last
    };
    const std::array cases {
        Case { "two regions of a 10 s source 8 s apart in it, on one lane", 10.0, { { 0.0, 1.5, 0.0 }, { 2.0, 1.5, 8.0 } }, { 1.0 } },
        Case { "a region 30 s into a 40 s source, located into and then before", 40.0, { { 2.0 + 0.25 / rate, 1.0, 30.0 } }, { 2.5, 1.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DrivenPlayback driven;
        PlaybackRig rig;
        auto spec = wek::test::distinctSource ("long", rate, (int) (c.sourceSeconds * rate));
        wek::test::SourceSamples sources;
        auto* source = rig.host.addAudioSource (spec);
        // The samples are moved only after addAudioSource has taken the spec, and are kept under
        // the source for the ArrangementModel.
        sources[source] = std::move (spec.samples);
        auto* modification = rig.host.addAudioModification (source, "long-m");
        rig.bind();
        for (const auto& r : c.regions)
            rig.renderer().addPlaybackRegion (rig.host.addPlaybackRegion (modification, nullptr, r.start, r.duration, r.sourceStart, r.duration));
        driven.attach();
        rig.prepare (rate, blockSize);
        // Both cases play a single source, so one reader serves every region of it.
        ASSERT_EQ (rig.renderer().getNumReaders(), 1u) << "one lane";

        for (const auto seconds : c.locates)
            driven.locate (rig, (std::int64_t) (seconds * rate), blockSize);
        constexpr int blocks = 150; // 1.6 s
        // The last locate is where playing starts; for example 1.0 s gives sample 48000.
        const auto start = (std::int64_t) (c.locates.back() * rate);
        juce::AudioBuffer<float> out (2, blocks * blockSize);
        out.clear();
        EXPECT_EQ (driven.play (rig, start, blocks, blockSize, rate, &out), 0);
        // mismatchIn returns an empty string when the output matches the model, and otherwise
        // describes the first difference.
        EXPECT_EQ (wek::test::ArrangementModel (rig.renderer().getPlaybackRegions(), sources, rate).mismatchIn (out, start, blockSize), "");
    }
}

TEST (PlaybackReadLanes, ADocumentOfAThousandRegionsPlaysWhatIsInForceAtEachBlockWhileItIsEdited)
{
    // 1,000 regions of 0.5 s over 200 mono sources of 2.5 s (longer than a lane's read-ahead) on a
    // 10 s timeline, at positions that are no whole samples (every region resamples), all played
    // for 10 s, while after every fourth block a region is added, moved or removed. Every block
    // plays the regions as the last edit before it left them, sample for sample.
    DrivenPlayback driven;
    PlaybackRig rig;
    constexpr int sources = 200;
    constexpr double sourceSeconds = 2.5;
    std::vector<juce::ARAAudioModification*> modifications;
    wek::test::SourceSamples samples;
    for (int k = 0; k < sources; ++k)
    {
        // Mono sources; k shifts the phase of the fast sine so each source differs.
        auto spec = wek::test::functionSource ("s" + std::to_string (k), rate, (int) (sourceSeconds * rate), 1,
                                               [k] (int, int i) { return 0.01 * std::sin (0.05 * i + k) + 0.002 * std::sin (0.0013 * i); });
        auto* source = rig.host.addAudioSource (spec);
        samples[source] = std::move (spec.samples);
        modifications.push_back (rig.host.addAudioModification (source, "m" + std::to_string (k)));
    }
    rig.bind();
    driven.attach();

    // A fixed seed makes the arrangement and the sequence of edits the same on every run.
    std::mt19937 random (52);
    const auto anywhere = [&random] (double from, double to) { return std::uniform_real_distribution<double> (from, to) (random); };
    std::vector<juce::ARAPlaybackRegion*> regions;
    const auto add = [&]
    {
        // Each region lasts 0.5 s and its source start is drawn from 0 to 2.0 s, so it always ends
        // within the 2.5 s source.
        auto* region = rig.host.addPlaybackRegion (modifications[random() % sources], nullptr, anywhere (0.0, 10.0), 0.5,
                                                   anywhere (0.0, sourceSeconds - 0.5), 0.5);
        rig.renderer().addPlaybackRegion (region);
        regions.push_back (region);
    };
    for (int k = 0; k < 1000; ++k)
        add();
    // Prepared only after all 1,000 regions are assigned.
    rig.prepare (rate, blockSize);

    constexpr int blocks = 938;
    juce::AudioBuffer<float> out (2, blocks * blockSize), block (2, blockSize);
    out.clear();
    int changes = 0, wrongBlocks = 0;
    std::string firstWrong;
    driven.locate (rig, 0, blockSize);
    const auto failed = driven.play (rig, 0, blocks, blockSize, rate, &out, [&] (int k)
                                     {
                                         // Block k played what is assigned now: the edit follows.
                                         for (int c = 0; c < 2; ++c)
                                             block.copyFrom (c, 0, out, c, k * blockSize, blockSize);
                                         // Built from the regions assigned now, which are those in
                                         // force while block k played, since this block's edit
                                         // comes after the check.
                                         const auto in = wek::test::ArrangementModel (rig.renderer().getPlaybackRegions(), samples, rate);
                                         // Every wrong block is counted, but only the first one's
                                         // description is kept.
                                         if (auto wrong = in.mismatchIn (block, (std::int64_t) k * blockSize); ! wrong.empty() && wrongBlocks++ == 0)
                                             firstWrong = "block " + std::to_string (k) + ", " + wrong;

                                         // Edits come after blocks 3, 7, 11 and so on.
                                         if (k % 4 != 3)
                                             return;
                                         const auto which = (size_t) (random() % regions.size());
                                         // Changes cycle add, move, remove; over the 234 edits of
                                         // this run that is 78 of each, so about 1,000 regions
                                         // stay in the document.
                                         if (changes % 3 == 0)
                                             add();
                                         else if (changes % 3 == 1)
                                             rig.host.movePlaybackRegion (regions[which], nullptr, anywhere (0.0, 10.0), 0.5);
                                         else
                                         {
                                             rig.host.removePlaybackRegion (regions[which]);
                                             // The local list drops the region too, so later moves
                                             // and removals never pick it again.
                                             regions.erase (regions.begin() + (std::ptrdiff_t) which);
                                         }
                                         ++changes;
                                     });
    EXPECT_EQ (failed, 0);
    EXPECT_EQ (wrongBlocks, 0) << "first: " << firstWrong;
}
