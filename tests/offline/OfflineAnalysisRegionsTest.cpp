#include "OfflineAnalysisTestSupport.h"
#include "ara/AraTestSupport.h"
#include "offline/OfflineSourcePass.h"
#include "offline/SourceChoices.h"

#include <gtest/gtest.h>

#include <map>

using wek::ara::TestHost;
using wek::offline::AnalysisRequest;
using wek::offline::AnalysisResult;
using wek::test::ProgressLog;
namespace rec = wek::lvls::rec;

namespace
{
TestHost::AudioSourceSpec sineSource (const std::string& id, double seconds, double rate, double frequency, float amplitude = 0.5f,
                                      int channels = 2)
{
    TestHost::AudioSourceSpec spec;
    spec.persistentId = id;
    spec.name = id;
    spec.sampleRate = rate;
    spec.samples = wek::test::sineBuffer (channels, (int) std::lround (seconds * rate), rate, frequency, amplitude);
    return spec;
}

AnalysisRequest requestFor (std::uint8_t module, std::uint64_t columns = 8)
{
    AnalysisRequest request;
    request.module = module;
    request.columns = columns;
    request.takeSlot = 1;
    request.generation = 7;
    return request;
}

/** A document of one track; regions are added by each test. */
struct Document
{
    TestHost host { createARAFactory() };
    juce::ARARegionSequence* track = host.addRegionSequence ("Track", 0);
    std::vector<juce::ARAPlaybackRegion*> regions;

    juce::ARAPlaybackRegion* add (TestHost::AudioSourceSpec spec, double start, double duration, double startInSource = 0.0,
                                  const std::string& take = {})
    {
        auto* source = host.addAudioSource (spec);
        auto* modification = host.addAudioModification (source, take.empty() ? spec.persistentId + "-mod" : take);
        regions.push_back (host.addPlaybackRegion (modification, track, start, duration, startInSource, duration));
        return regions.back();
    }

    std::shared_ptr<AnalysisResult> analyse (const AnalysisRequest& request, ProgressLog* log = nullptr,
                                             const std::function<bool()>& cancel = wek::test::never(),
                                             const wek::offline::AudioSourceReaderFactory& readers = {})
    {
        ProgressLog unused;
        return wek::offline::analysePlaybackRegions (nullptr, regions, request, request.generation, cancel,
                                                     (log != nullptr ? log : &unused)->sink(), readers);
    }
};

/** A reader factory that notes the sources it was asked for. */
struct ReaderLog
{
    std::vector<const juce::ARAAudioSource*> sources;
    wek::offline::AudioSourceReaderFactory factory()
    {
        return [this] (juce::ARAAudioSource* source) -> std::unique_ptr<juce::AudioFormatReader>
        {
            sources.push_back (source);
            return std::make_unique<juce::ARAAudioSourceReader> (source);
        };
    }
};
} // namespace

TEST (OfflineAnalysisRegions, TakeSlotSelectsOneTakePerItem)
{
    struct Case
    {
        const char* name;
        bool twoTakes;
        std::int32_t slot;
        std::vector<std::string> expected; // takes read, in order
    };
    const Case cases[] = {
        { "two takes, slot 1: the first in choice order", true, 1, { "a", "c" } },
        { "two takes, slot 2: only the second", true, 2, { "b", "c" } },
        { "one take, slot 1", false, 1, { "a", "c" } },
        { "one take, slot 2 still uses it", false, 2, { "a", "c" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Document doc;
        std::map<const juce::ARAAudioSource*, std::string> takeOf;
        const auto add = [&] (const std::string& take, double start)
        {
            auto* region = doc.add (sineSource ("s" + take, 0.2, 48000, 440), start, 0.2, 0.0, take);
            takeOf[region->getAudioModification()->getAudioSource()] = take;
        };
        // Listed "b" before "a": choices order takes by identifier, so "a" is the item's first take.
        if (c.twoTakes)
            add ("b", 0.0);
        add ("a", 0.0);
        // A second item with one take is analysed in either slot.
        add ("c", 1.0);

        auto request = requestFor (2);
        request.takeSlot = c.slot;
        ReaderLog log;
        const auto result = doc.analyse (request, nullptr, wek::test::never(), log.factory());
        ASSERT_NE (result, nullptr);
        std::vector<std::string> read;
        for (const auto* source : log.sources)
            read.push_back (takeOf[source]);
        EXPECT_EQ (read, c.expected);
        EXPECT_DOUBLE_EQ (result->timelineDuration, 1.2);
    }
}

TEST (OfflineAnalysisRegions, RegionsWithoutAMatchingTakeAreNotAnalysed)
{
    Document doc;
    doc.add (sineSource ("s0", 0.2, 48000, 440), 0.5, 0.2);
    auto request = requestFor (2);
    wek::offline::SourceChoice other;
    other.itemKey = "ITEM:500000";
    other.takeId = "MOD:someone-else";
    request.sources = { other };

    ReaderLog log;
    const auto result = doc.analyse (request, nullptr, wek::test::never(), log.factory());
    ASSERT_NE (result, nullptr);
    EXPECT_TRUE (result->noSources);
    EXPECT_TRUE (log.sources.empty());
    EXPECT_EQ (result->timelineDuration, 0.0);
    EXPECT_EQ (result->generation, 7u);

    // The same request with the region's own choice analyses it.
    request.sources = wek::offline::makeSourceChoices (doc.regions);
    const auto analysed = doc.analyse (request);
    ASSERT_NE (analysed, nullptr);
    EXPECT_FALSE (analysed->noSources);
    EXPECT_DOUBLE_EQ (analysed->timelineStart, 0.5);
}

TEST (OfflineAnalysisRegions, LaterRegionsAtAnotherRateAreResampledToTheFirstRate)
{
    // A 1 kHz sine at -6 dBFS in a 44.1 kHz region, then in a 48 kHz region: the run stays at 44.1 kHz
    // and the resampled region meters like the first.
    const auto levels = [] (std::vector<double> rates)
    {
        Document doc;
        double start = 0.0;
        for (const auto rate : rates)
        {
            doc.add (sineSource ("s" + std::to_string (start), 2.0, rate, 1000.0), start, 2.0);
            start += 2.0;
        }
        const auto result = doc.analyse (requestFor (2));
        EXPECT_NE (result, nullptr);
        return result;
    };
    const auto mixed = levels ({ 44100.0, 48000.0 });
    const auto single = levels ({ 44100.0, 44100.0 });
    ASSERT_TRUE (mixed != nullptr && single != nullptr);
    EXPECT_EQ (mixed->lvlsSampleRate, 44100.0);
    const auto a = mixed->lvls->readRecord(), b = single->lvls->readRecord();
    for (const auto entry : { rec::wholeRunRms, rec::wholeRunRms + 1, rec::integrated })
        EXPECT_NEAR (a[(std::size_t) entry], b[(std::size_t) entry], 0.01f) << "entry " << entry;
    EXPECT_NEAR (a[rec::maxTruePeak], 0.5f, 0.005f);

    // The correlation page fixes its rate the same way.
    Document doc;
    doc.add (sineSource ("c0", 0.5, 44100.0, 1000.0), 0.0, 0.5);
    doc.add (sineSource ("c1", 0.5, 48000.0, 1000.0), 0.5, 0.5);
    const auto corr = doc.analyse (requestFor (1));
    ASSERT_NE (corr, nullptr);
    EXPECT_EQ (corr->corrSampleRate, 44100.0);
}

TEST (OfflineAnalysisRegions, SourceLengthAtTheAnalysisRateFollowsTheRateRatio)
{
    // Ten seconds at 48 kHz read for a 44.1 kHz run: ten seconds of output at 44.1 kHz.
    const auto samples = wek::test::sineBuffer (2, 480000, 48000.0, 1000.0, 0.5f);
    const auto reader = wek::test::memoryReader (samples, 48000.0);
    wek::offline::AnalysisResult result;
    wek::offline::SourceSegment segment;
    segment.endSample = 480000;
    wek::offline::SourceMainPass pass (result, *reader, segment, 44100.0, 1);
    ASSERT_TRUE (pass.isReadable());
    EXPECT_EQ (pass.getOutputLength(), 441000);

    // A reported rate thousands of times off is not resampled (nor allocated for).
    wek::offline::SourceMainPass bogus (result, *reader, segment, 4.0, 1);
    EXPECT_FALSE (bogus.isReadable());
    EXPECT_EQ (bogus.run ({}, {}, nullptr, wek::test::never(), [] (double) {}), wek::offline::SourceOutcome::skipped);
}

TEST (OfflineAnalysisRegions, RegionStartingBeforeItsSourceKeepsItsTimeMapping)
{
    // The region starts half a second before its source: samples are read from 0, but they belong to
    // the second half of the timeline.
    Document doc;
    doc.add (sineSource ("s0", 1.0, 48000, 500.0), 0.0, 1.0, -0.5);
    const auto result = doc.analyse (requestFor (3, 4));
    ASSERT_NE (result, nullptr);
    const auto& left = result->widebandEnvelopes[0];
    ASSERT_EQ (left.maxima.size(), 4u);
    EXPECT_EQ (left.maxima[0], 0.0f);
    EXPECT_EQ (left.maxima[1], 0.0f);
    EXPECT_GT (left.maxima[2], 0.4f);
    EXPECT_GT (left.maxima[3], 0.4f);
}

TEST (OfflineAnalysisRegions, RegionsWeighEquallyInTheProgress)
{
    Document doc;
    doc.add (sineSource ("s0", 0.1, 48000, 440), 0.0, 0.1);
    doc.add (sineSource ("s1", 0.5, 48000, 440), 1.0, 0.5);
    doc.add (sineSource ("s2", 0.2, 48000, 440), 2.0, 0.2);
    ProgressLog log;
    ASSERT_NE (doc.analyse (requestFor (2), &log), nullptr);
    EXPECT_TRUE (log.isMonotonic());
    EXPECT_TRUE (log.contains (1.0f / 3.0f));
    EXPECT_TRUE (log.contains (2.0f / 3.0f));
    EXPECT_EQ (log.values.back(), 1.0f);
}

TEST (OfflineAnalysisRegions, CorrelationProgressCrossesHalfBetweenItsPasses)
{
    Document doc;
    doc.add (sineSource ("s0", 0.5, 48000, 440), 0.0, 0.5);
    doc.add (sineSource ("s1", 0.3, 48000, 440), 1.0, 0.3);
    ProgressLog log;
    const auto result = doc.analyse (requestFor (1), &log);
    ASSERT_NE (result, nullptr);
    EXPECT_TRUE (result->corr->isMinimumPass());
    EXPECT_TRUE (log.isMonotonic());
    EXPECT_TRUE (log.contains (0.25f));
    EXPECT_TRUE (log.contains (0.5f));
    EXPECT_TRUE (log.contains (0.75f));
    EXPECT_LT (log.values.front(), 0.5f);
    EXPECT_EQ (log.values.back(), 1.0f);
}

TEST (OfflineAnalysisRegions, CancelFailedReadOrMissingReaderGiveNoResult)
{
    Document doc;
    doc.add (sineSource ("s0", 0.5, 48000, 440), 0.0, 0.5);
    doc.add (sineSource ("s1", 0.5, 48000, 440), 1.0, 0.5);

    // Cancelled once the second correlation pass reported progress.
    ProgressLog log;
    const auto cancel = [&log] { return ! log.values.empty() && log.values.back() > 0.6f; };
    EXPECT_EQ (doc.analyse (requestFor (1), &log, cancel), nullptr);
    EXPECT_GT (log.values.back(), 0.6f);
    EXPECT_LT (log.values.back(), 1.0f);

    // A factory without a reader for the source.
    EXPECT_EQ (doc.analyse (requestFor (2), nullptr, wek::test::never(), [] (juce::ARAAudioSource*) { return nullptr; }), nullptr);

    // A host that cannot deliver the samples, with and without a factory.
    doc.host.setReadsFail (true);
    for (const auto module : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (module);
        EXPECT_EQ (doc.analyse (requestFor ((std::uint8_t) module)), nullptr);
    }
    ReaderLog readers;
    EXPECT_EQ (doc.analyse (requestFor (2), nullptr, wek::test::never(), readers.factory()), nullptr);
    doc.host.setReadsFail (false);
    EXPECT_NE (doc.analyse (requestFor (2)), nullptr);
}

TEST (OfflineAnalysisRegions, FullScaleSineReadsItsGoldenLevelsAndSpectrum)
{
    // A full-scale sine on both channels: 0 dB RMS (the meter adds 3.01 dB so a sine reads like its
    // peak), true peak 1, 0 LUFS (BS.1770: -3.01 LKFS per channel at 997 Hz), no side signal.
    Document doc;
    doc.add (sineSource ("s0", 5.0, 48000, 997.0, 1.0f), 0.0, 5.0);
    const auto levels = doc.analyse (requestFor (2));
    ASSERT_NE (levels, nullptr);
    const auto record = levels->lvls->readRecord();
    EXPECT_NEAR (record[rec::wholeRunRms], 0.0f, 0.01f);
    EXPECT_NEAR (record[rec::wholeRunRms + 1], 0.0f, 0.01f);
    EXPECT_LT (record[rec::wholeRunRms + 3], -100.0f);
    EXPECT_NEAR (record[rec::maxTruePeak], 1.0f, 0.01f);
    EXPECT_NEAR (record[rec::integrated], 0.0f, 0.05f);

    // The same at the frequency of bin 300 of a 4096-point FFT: 0 dB at that bin, nothing 40 bins away.
    Document tone;
    tone.add (sineSource ("s1", 2.0, 48000, 300.0 * 48000.0 / 4096.0, 1.0f), 0.0, 2.0);
    auto request = requestFor (0);
    request.specFftSize = 4096;
    request.specOverlap = 0.5f;
    const auto spectrum = tone.analyse (request);
    ASSERT_NE (spectrum, nullptr);
    EXPECT_EQ (spectrum->specSampleRate, 48000.0);
    EXPECT_NEAR (spectrum->spec->readPublishedLive().publishedAverage (wek::spec::st)[300], 0.0f, 0.01f);
    EXPECT_LT (spectrum->spec->readPublishedLive().publishedAverage (wek::spec::st)[340], -100.0f);
}

TEST (OfflineAnalysisRegions, MonoSourceFeedsBothChannelsDirectAndResampled)
{
    for (const auto rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        // A stereo 48 kHz region with equal channels fixes the run's rate; the mono region follows.
        Document doc;
        doc.add (sineSource ("st", 0.5, 48000.0, 700.0, 0.5f, 2), 0.0, 0.5);
        doc.add (sineSource ("mono", 1.0, rate, 1000.0, 0.5f, 1), 0.5, 1.0);
        const auto levels = doc.analyse (requestFor (2));
        ASSERT_NE (levels, nullptr);
        const auto record = levels->lvls->readRecord();
        EXPECT_NEAR (record[rec::wholeRunRms], record[rec::wholeRunRms + 1], 0.01f);
        EXPECT_LT (record[rec::wholeRunRms + 3], -100.0f) << "no side signal";

        const auto corr = doc.analyse (requestFor (1));
        ASSERT_NE (corr, nullptr);
        const auto bin = (int) std::lround (1000.0 * corr->corrFftSize / 48000.0);
        EXPECT_NEAR (corr->corr->average (0)[bin], 1.0f, 1.0e-3f);
    }
}

TEST (OfflineAnalysisRegions, MapPassRunsEachRegionAtItsOwnRate)
{
    Document doc;
    doc.add (sineSource ("a", 1.0, 44100.0, 1000.0), 0.0, 1.0);
    doc.add (sineSource ("b", 1.0, 48000.0, 1000.0), 1.0, 1.0);
    auto request = requestFor (0, 16);
    request.buildMap = true;
    request.mapRows = 64;
    ProgressLog log;
    const auto result = doc.analyse (request, &log);
    ASSERT_NE (result, nullptr);
    ASSERT_NE (result->map, nullptr);
    EXPECT_EQ (result->specSampleRate, 44100.0);
    ASSERT_EQ (result->map->timeSpans.size(), 2u);
    EXPECT_DOUBLE_EQ (result->map->timeSpans[0].end, 0.5);
    EXPECT_DOUBLE_EQ (result->map->timeSpans[1].start, 0.5);
    EXPECT_TRUE (log.contains (0.5f));
    EXPECT_EQ (log.values.back(), 1.0f);
    // Every column of both halves received frames; none from the silence after a region.
    for (std::uint64_t column = 0; column < 16; ++column)
        EXPECT_GT (result->map->columnFrameCounts[column], 0) << column;
}

TEST (OfflineAnalysisRegions, AMapResultCountsItsSpectraAndGridsInItsMemory)
{
    // What the worker's cache budget weighs: 16 columns of 1025 bins (FFT 2048) and five grids of
    // 64 x 16 cells, plus the 56 envelope lists of 16 columns and a few bytes of bookkeeping.
    Document doc;
    doc.add (sineSource ("a", 1.0, 48000.0, 1000.0), 0.0, 1.0);
    auto request = requestFor (0, 16);
    request.buildMap = true;
    request.mapRows = 64;
    const auto result = doc.analyse (request);
    ASSERT_NE (result, nullptr);
    ASSERT_NE (result->map, nullptr);
    ASSERT_EQ (result->map->bins, 1025u);
    const std::size_t mapCells = (16 * 1025 + 5 * 64 * 16) * sizeof (float);
    const std::size_t envelopes = 56 * 2 * 16 * sizeof (float);
    EXPECT_GE (result->memoryBytes(), mapCells);
    EXPECT_LE (result->memoryBytes(), mapCells + envelopes + 1024);
    EXPECT_LE (result->memoryBytes() - result->map->memoryBytes(), envelopes);
}

TEST (OfflineAnalysisRegions, MapPassIgnoresFramesCentredAfterTheRegion)
{
    // Two regions of 0.1 s with 0.1 s of nothing between them, at a hop of one sample: the frame
    // centred on the first sample after the first region (in the silence read past it) would land
    // in the gap's first column.
    Document doc;
    doc.add (sineSource ("a", 0.1, 48000.0, 1000.0), 0.0, 0.1);
    doc.add (sineSource ("b", 0.1, 48000.0, 1000.0), 0.2, 0.1);
    auto request = requestFor (0, 900);
    request.specFftSize = 512;
    request.buildMap = true;
    request.mapRows = 16;
    request.mapTimeOverlap = 0.9375f;
    const auto result = doc.analyse (request);
    ASSERT_NE (result, nullptr);
    const auto& counts = result->map->columnFrameCounts;
    ASSERT_EQ (counts.size(), 900u);
    for (std::size_t column = 0; column < 900; ++column)
        if (column < 300 || column > 600)
            EXPECT_GT (counts[column], 0) << column;
        else if (column < 599)
            EXPECT_EQ (counts[column], 0) << column;
}

TEST (OfflineAnalysisRegions, RegionAtABogusRateIsSkippedNotResampled)
{
    // A source claiming 1 GHz after a 48 kHz region: resampling it would take a scratch of
    // 20833 x 4096 samples per block. It is left out; the rest of the run is unchanged.
    const auto run = [] (bool withBogus)
    {
        Document doc;
        doc.add (sineSource ("good", 0.5, 48000.0, 1000.0), 0.0, 0.5);
        if (withBogus)
            doc.add (sineSource ("bogus", 2.0e-6, 1.0e9, 1.0e6), 1.0, 2.0e-6);
        ProgressLog log;
        const auto result = doc.analyse (requestFor (2), &log);
        EXPECT_NE (result, nullptr);
        EXPECT_EQ (log.values.back(), 1.0f);
        return result != nullptr ? result->lvls->readRecord() : std::array<float, rec::size> {};
    };
    EXPECT_EQ (run (true), run (false));
}
