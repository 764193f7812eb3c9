#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using wek::test::ArrangementModel;
using wek::test::DrivenPlayback;
using wek::test::PlaybackRig;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A region the host edits (0.4 s for 1 s, from 2 s of its source) and one it leaves alone (from
    0 s for 4 s, from 1 s of another source), both assigned, played from 0.5 s; the reader thread is
    driven, and every block renders on an audio thread of its own. */
struct EditedDocument
{
    EditedDocument()
    {
        for (const auto& [id, start, duration, sourceStart] : { std::tuple { "steady", 0.0, 4.0, 1.0 }, std::tuple { "edited", 0.4, 1.0, 2.0 } })
        {
            const auto samples = rig.addAssignedRegion (wek::test::distinctSource (id, rate, 480000, start), start, duration, sourceStart, duration);
            sources[rig.host.getDocument().getAudioSources().back()] = samples;
        }
        edited = rig.renderer().getPlaybackRegions().back();
        driven.attach();
        rig.prepare (rate, blockSize);
        driven.locate (rig, position, blockSize);
    }

    ArrangementModel assigned() { return { rig.renderer().getPlaybackRegions(), sources, rate }; }

    /** Plays the next block and checks it against what the arrangement plays there. */
    void playsNext (const ArrangementModel& arrangement, const char* when)
    {
        SCOPED_TRACE (when);
        EXPECT_TRUE (driven.playBlockOnAudioThread (rig, block, position, rate)) << "the block at " << position << " failed";
        EXPECT_EQ (arrangement.mismatchIn (block, position), "");
        position += blockSize;
    }

    DrivenPlayback driven; // before the rig, whose renderer takes the driven reader thread
    PlaybackRig rig;
    wek::test::SourceSamples sources;
    juce::ARAPlaybackRegion* edited = nullptr;
    juce::AudioBuffer<float> block { 2, blockSize };
    std::int64_t position = 24000;
};

struct Edit
{
    const char* name;
    std::function<void (EditedDocument&)> make;
};

const std::array edits {
    Edit { "moved by 50 ms and a third of a sample",
           [] (EditedDocument& d) { d.rig.host.movePlaybackRegion (d.edited, nullptr, 0.45 + 1.0 / (3.0 * rate), 1.0); } },
    Edit { "trimmed to other samples of its source", [] (EditedDocument& d) { d.rig.host.trimPlaybackRegion (d.edited, 3.0, 0.5, 0.4, 0.5); } },
    Edit { "removed", [] (EditedDocument& d) { d.rig.host.removePlaybackRegion (d.edited); } },
};

/** Plays a few blocks, makes the edit inside an edit cycle while blocksInside blocks play, then
    plays on: the blocks up to the end of the cycle play the regions as they were, every block after
    it plays them as the edit left them. */
void editWhilePlaying (const Edit& edit, int blocksInside)
{
    SCOPED_TRACE (edit.name);
    EditedDocument document;
    const auto before = document.assigned();
    for (int k = 0; k < 3; ++k)
        document.playsNext (before, "before the edit cycle");

    {
        const wek::ara::TestHost::ScopedEditCycle cycle (document.rig.host);
        edit.make (document);
        for (int k = 0; k < blocksInside; ++k)
            document.playsNext (before, "inside the edit cycle");
    }

    const auto after = document.assigned();
    ASSERT_NE (after.mismatchIn (document.block, document.position - blockSize), "") << "the edit changes nothing one could hear";
    for (int k = 0; k < 6; ++k)
        document.playsNext (after, "after the edit cycle");
}
} // namespace

TEST (PlaybackEditCycle, BlocksInsideAnEditCyclePlayThePlanPublishedBeforeIt)
{
    for (const auto& edit : edits)
        editWhilePlaying (edit, 8);
}

TEST (PlaybackEditCycle, TheFirstBlockAfterAnEditCyclePlaysItsEdits)
{
    for (const auto& edit : edits)
        editWhilePlaying (edit, 0);
}
