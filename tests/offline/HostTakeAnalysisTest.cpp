/*
 * Tests analysing host takes that are read from WAV files on disk instead of from document
 * regions. Each take carries a file path, a timeline start and length, a playback rate and a gain,
 * and the run's generation carries the host-file origin bit. TakeFiles writes the files into a
 * temporary folder that lives as long as the fixture, and hostRequest and analyse build and run a
 * request with a never-cancelling callback and a progress log. The tests cover progress weighted
 * by take length, one take per item chosen by slot, rate and gain, unreadable files, mono files,
 * takes resolved through an ARA document and a request where no take is selected.
 */
#include "OfflineAnalysisTestSupport.h"
#include "ara/AraTestSupport.h"
#include "offline/HostTakeAnalysis.h"

#include <gtest/gtest.h>

using wek::offline::AnalysisRequest;
using wek::offline::AnalysisResult;
using wek::offline::SourceChoice;
using wek::test::ProgressLog;
namespace rec = wek::lvls::rec;

namespace
{
/** WAV files in a temporary folder, removed with the fixture. */
struct TakeFiles
{
    // The temporary file only supplies a unique path: the constructor turns it into a directory,
    // and the destructor removes it with everything written inside.
    juce::TemporaryFile folder { "wek-host-takes" };
    TakeFiles() { folder.getFile().createDirectory(); }
    ~TakeFiles() { folder.getFile().deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }

    /** A take at start, length s, on a file of the given samples. */
    SourceChoice take (const juce::String& name, const juce::AudioBuffer<float>& samples, double rate, double start, double length,
                       const juce::String& item = {}, int occurrence = 1)
    {
        SourceChoice choice;
        // Without an item key the take is its own item, so takes with different names never
        // compete for a take slot.
        choice.itemKey = item.isEmpty() ? name : item;
        choice.takeId = name;
        choice.occurrence = occurrence;
        choice.hostTake = true;
        choice.start = start;
        choice.length = length;
        // writeWav's file gives an absolute path; a relative path is one of the failing cases
        // below.
        choice.filePath = wek::test::writeWav (file (name + ".wav"), samples, rate).getFullPathName();
        return choice;
    }
};

AnalysisRequest hostRequest (std::uint8_t module, std::vector<SourceChoice> takes, std::uint64_t columns = 8)
{
    AnalysisRequest request;
    request.module = module;
    request.columns = columns;
    request.takeSlot = 1;
    request.hostFile = true;
    request.sources = std::move (takes);
    return request;
}

std::shared_ptr<AnalysisResult> analyse (const AnalysisRequest& request, ProgressLog* log = nullptr,
                                         juce::ARADocumentControllerSpecialisation* controller = nullptr)
{
    ProgressLog unused;
    // No regions are passed, so the request's takes are the only sources; generation 3 has the
    // host-file origin bit set, and the first test expects the result to carry it back unchanged.
    return wek::offline::analysePlaybackRegions (controller, {}, request, 3 | AnalysisResult::hostFileOriginBit, wek::test::never(),
                                                 (log != nullptr ? log : &unused)->sink(), {});
}

std::array<float, rec::size> levelsOf (const AnalysisRequest& request)
{
    const auto result = analyse (request);
    EXPECT_NE (result, nullptr);
    // A null result yields an all-zero record, so the caller's comparisons still run after the
    // failed expectation.
    return result != nullptr ? result->lvls->readRecord() : std::array<float, rec::size> {};
}

juce::AudioBuffer<float> tone (float amplitude, double rate = 8000.0, double seconds = 0.5, int channels = 2)
{
    return wek::test::sineBuffer (channels, (int) (rate * seconds), rate, 440.0, amplitude);
}
} // namespace

TEST (HostTakeAnalysis, TakesWeighByTheirLengthInTheProgress)
{
    struct Case
    {
        std::uint8_t module;
        std::vector<float> milestones;
    };
    // Takes of 10 s and 30 s weigh 0.25 and 0.75. Module 2 reports 0.25 after the first take;
    // module 1's milestones fit two passes that each take half: 0.125, 0.5, 0.5 + 0.125 = 0.625,
    // then 1.
    for (const auto& c : { Case { 2, { 0.25f, 1.0f } }, Case { 1, { 0.125f, 0.5f, 0.625f, 1.0f } } })
    {
        SCOPED_TRACE ((int) c.module);
        TakeFiles files;
        // Lengths on the timeline; the files are shorter, which only clamps what is read.
        const auto request = hostRequest (c.module, { files.take ("ten", tone (0.5f), 8000, 0.0, 10.0), files.take ("thirty", tone (0.5f), 8000, 10.0, 30.0) });
        ProgressLog log;
        const auto result = analyse (request, &log);
        ASSERT_NE (result, nullptr);
        EXPECT_EQ (result->generation, 3 | AnalysisResult::hostFileOriginBit);
        // The duration is the takes' span on the timeline, 0 to 40 s, not the length of the files.
        EXPECT_DOUBLE_EQ (result->timelineDuration, 40.0);
        EXPECT_TRUE (log.isMonotonic());
        for (const auto milestone : c.milestones)
            EXPECT_TRUE (log.contains (milestone)) << milestone;
        EXPECT_EQ (log.values.back(), 1.0f);
    }
}

TEST (HostTakeAnalysis, TakeSlotTwoPrefersAnItemsSecondTake)
{
    TakeFiles files;
    // Item X's two takes differ in amplitude, so a column's maximum shows which one was read.
    const std::vector<SourceChoice> takes { files.take ("x1", tone (0.1f), 8000, 0.0, 0.5, "X", 1), files.take ("x2", tone (0.8f), 8000, 0.0, 0.5, "X", 2),
                                            files.take ("y1", tone (0.3f), 8000, 1.0, 0.5, "Y", 1) };
    for (const auto slot : { 1, 2 })
    {
        SCOPED_TRACE (slot);
        auto request = hostRequest (3, takes, 4);
        request.takeSlot = slot;
        const auto result = analyse (request);
        ASSERT_NE (result, nullptr);
        // Columns 0..1 hold item X, column 3 item Y (which has one take and is read in either slot).
        const auto& left = result->widebandEnvelopes[0];
        // A sine's envelope maximum is close to its amplitude: 0.8 when slot 2 picks x2, 0.1 when
        // slot 1 picks x1.
        EXPECT_NEAR (left.maxima[0], slot == 2 ? 0.8f : 0.1f, 0.02f);
        EXPECT_NEAR (left.maxima[3], 0.3f, 0.02f);
    }
}

TEST (HostTakeAnalysis, PlaybackRateSpreadsTheSourceAndGainScalesTheLevels)
{
    TakeFiles files;
    // One second of silence, then one second of tone.
    juce::AudioBuffer<float> samples (2, 16000);
    samples.clear();
    const auto loud = tone (0.5f, 8000.0, 1.0);
    for (int c = 0; c < 2; ++c)
        samples.copyFrom (c, 8000, loud, c, 0, 8000);

    for (const auto rate : { 1.0, 2.0 })
    {
        SCOPED_TRACE (rate);
        auto take = files.take ("spread", samples, 8000, 0.0, 1.0);
        take.rate = rate;
        const auto result = analyse (hostRequest (3, { take }, 4));
        ASSERT_NE (result, nullptr);
        const auto& left = result->widebandEnvelopes[0];
        // At rate 2 one timeline second covers both source seconds: the tone fills the second half.
        EXPECT_EQ (left.maxima[0], 0.0f);
        EXPECT_EQ (left.maxima[1], 0.0f);
        // Only at rate 2 does the last column reach the tone; at rate 1 the one-second take ends
        // before source second 1.
        EXPECT_EQ (left.maxima[3] > 0.4f, rate == 2.0);
    }

    auto full = files.take ("gain", tone (0.5f, 8000.0, 2.0), 8000, 0.0, 2.0);
    auto half = full;
    half.gain = 0.5;
    const auto a = levelsOf (hostRequest (2, { full })), b = levelsOf (hostRequest (2, { half }));
    // Halving the gain lowers the RMS by 20 * log10(2), about 6.02 dB.
    EXPECT_NEAR (a[rec::wholeRunRms] - b[rec::wholeRunRms], 20.0f * std::log10 (2.0f), 0.01f);

    // The map ignores the gain.
    auto mapOf = [] (const SourceChoice& take)
    {
        auto request = hostRequest (0, { take }, 4);
        request.buildMap = true;
        request.mapRows = 32;
        const auto result = analyse (request);
        EXPECT_NE (result, nullptr);
        return result != nullptr ? result->map->stView : std::vector<float> {};
    };
    const auto mapFull = mapOf (full);
    EXPECT_FALSE (mapFull.empty());
    EXPECT_EQ (mapFull, mapOf (half));
}

TEST (HostTakeAnalysis, BadFilesFailOnlyTheirOwnTake)
{
    TakeFiles files;
    const auto good = files.take ("good", tone (0.5f, 8000.0, 1.0), 8000, 0.0, 1.0);
    const auto reference = levelsOf (hostRequest (2, { good }));

    // A truncated file: the header promises two seconds, half a second is left.
    auto truncated = files.take ("truncated", tone (0.9f, 8000.0, 2.0), 8000, 0.0, 1.0);
    {
        juce::MemoryBlock bytes;
        juce::File (truncated.filePath).loadFileAsData (bytes);
        bytes.setSize (bytes.getSize() / 4);
        juce::File (truncated.filePath).replaceWithData (bytes.getData(), bytes.getSize());
    }
    // Not audio at all, a missing file, a file without samples, a relative path.
    auto garbage = good;
    garbage.filePath = files.file ("garbage.wav").getFullPathName();
    files.file ("garbage.wav").replaceWithText ("not a wave file");
    auto missing = good;
    missing.filePath = files.file ("missing.wav").getFullPathName();
    auto empty = files.take ("empty", juce::AudioBuffer<float> (2, 0), 8000, 0.0, 1.0);
    auto relative = good;
    relative.filePath = "good.wav";

    for (const auto& bad : { truncated, garbage, missing, empty, relative })
    {
        SCOPED_TRACE (bad.filePath);
        auto first = bad;
        // The bad take gets its own item; the copies of good would otherwise share item "good" and
        // compete with it for the take slot.
        first.itemKey = first.takeId = "bad";
        const auto request = hostRequest (2, { first, good });
        ProgressLog log;
        const auto result = analyse (request, &log);
        ASSERT_NE (result, nullptr);
        // The record must equal good's alone: a bad take adds nothing, does not fail the run, and
        // progress still ends at 1.
        EXPECT_EQ (result->lvls->readRecord(), reference);
        EXPECT_EQ (log.values.back(), 1.0f);
    }
}

TEST (HostTakeAnalysis, MonoFilesFeedBothChannels)
{
    TakeFiles files;
    for (const auto rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        // A 48 kHz take with equal channels fixes the run's rate; the mono take follows.
        const auto request = hostRequest (2, { files.take ("st", tone (0.5f, 48000.0, 0.5, 2), 48000, 0.0, 0.5),
                                               files.take ("mono", tone (0.5f, rate, 1.0, 1), rate, 0.5, 1.0) });
        const auto record = levelsOf (request);
        // Equal left and right RMS and a side level below -100 dB show the single channel copied
        // to both.
        EXPECT_NEAR (record[rec::wholeRunRms], record[rec::wholeRunRms + 1], 0.01f);
        EXPECT_LT (record[rec::wholeRunRms + 3], -100.0f) << "no side signal";
    }
}

TEST (HostTakeAnalysis, TakesFoundInTheDocumentAreReadThroughIt)
{
    wek::ara::TestHost host (createARAFactory());
    auto spec = wek::test::sourceSpec ("00ff", 24000, 0.3);
    host.addAudioSource (spec);
    auto* controller = host.getSpecialisation<juce::ARADocumentControllerSpecialisation>();

    SourceChoice take;
    take.itemKey = take.takeId = "T";
    take.hostTake = true;
    take.persistentId = "00FF";
    take.length = 0.5;
    const auto request = hostRequest (2, { take });
    // With the controller, the take without a file path is found in the document and read from it,
    // which fixes the levels rate at 48 kHz.
    const auto result = analyse (request, nullptr, controller);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->lvlsSampleRate, 48000.0);
    EXPECT_GT (result->lvls->readRecord()[rec::wholeRunRms], -10.0f);

    // Without the document the take has no file: nothing is read, the run still succeeds.
    const auto alone = analyse (request);
    ASSERT_NE (alone, nullptr);
    // lvlsSampleRate stays 0 because no take was read.
    EXPECT_EQ (alone->lvlsSampleRate, 0.0);
}

TEST (HostTakeAnalysis, NoSelectedTakeGivesAnEmptySuccess)
{
    SourceChoice second;
    second.itemKey = second.takeId = "X";
    second.hostTake = true;
    second.occurrence = 2;
    // At slot 1 the item's only take is occurrence 2, and no fallback to it happens, so nothing is
    // analysed.
    const auto result = analyse (hostRequest (3, { second }, 4));
    ASSERT_NE (result, nullptr);
    EXPECT_TRUE (result->noSources);
    // Even with no sources, the wideband envelopes are sized to the 4 columns and finished to
    // zero.
    ASSERT_EQ (result->widebandEnvelopes[0].maxima.size(), 4u);
    EXPECT_EQ (result->widebandEnvelopes[0].maxima[2], 0.0f);
}
