// The correlation page's two passes resample each source once: the first pass keeps what it fed
// the engines, within a budget, and the second replays it. The replay must feed exactly the samples
// a second resampling would.

#include "OfflineAnalysisTestSupport.h"
#include "OfflineFeedSupport.h"
#include "ara/AraTestSupport.h"
#include "offline/HostTakeAnalysis.h"
#include "offline/OfflineSourcePass.h"
#include "offline/ResampledAudioKeep.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

using wek::offline::AnalysisRequest;
using wek::offline::AnalysisResult;
using wek::offline::ResampledAudioKeep;

namespace
{
/** Forwards to another reader and adds the samples it reads to a count. */
class CountingReader : public juce::AudioFormatReader
{
public:
    // Takes ownership of the wrapped reader and keeps only a reference to the count, so the
    // counter must outlive the reader. The base gets no stream because every read goes to the
    // wrapped reader.
    CountingReader (std::unique_ptr<juce::AudioFormatReader> reader, std::int64_t& count)
        : juce::AudioFormatReader (nullptr, reader->getFormatName()), source (std::move (reader)), samplesRead (count)
    {
        // The format fields are copied so that callers, the resampler included, see the wrapped
        // reader's rate, length and channel count.
        sampleRate = source->sampleRate;
        bitsPerSample = source->bitsPerSample;
        lengthInSamples = source->lengthInSamples;
        numChannels = source->numChannels;
        usesFloatingPointData = source->usesFloatingPointData;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        // Counts sample frames requested rather than per channel, and counts them before the read,
        // so a failed read is counted too.
        samplesRead += numSamples;
        return source->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> source;
    std::int64_t& samplesRead;
};

// Each channel gets its own seed, seed and seed + 1, so calls whose seeds differ by two or more
// share no noise.
juce::AudioBuffer<float> noise (int samples, int seed)
{
    return wek::test::makeStereo (samples, wek::test::whiteNoise (seed, 0.5), wek::test::whiteNoise (seed + 1, 0.5));
}

// Every test here starts from these fields. The region test changes only the module.
AnalysisRequest correlationRequest()
{
    AnalysisRequest request;
    request.module = 1;
    request.columns = 8;
    request.takeSlot = 1;
    request.corrFftSize = 1024;
    request.corrMode = 2;
    return request;
}

/** Both published arrays of every mode, as one list to compare bit for bit. */
std::vector<float> publishedCorrelation (const AnalysisResult& result)
{
    // Three modes, each with its average and minimum array of 8193 values, make one list of 3 × 2
    // × 8193 = 49158 floats.
    std::vector<float> all;
    for (int mode = 0; mode < 3; ++mode)
        for (const auto* values : { result.corr->publishedAverage (mode), result.corr->publishedMinimum (mode) })
        {
            const auto copy = wek::test::copyPublished (values, 8193);
            all.insert (all.end(), copy.begin(), copy.end());
        }
    return all;
}
} // namespace

TEST (ResampledAudioKeep, KeepsSourcesWithinItsBudget)
{
    // The budget is 100 stereo float frames, 800 bytes, and each request reserves length × 2 ×
    // sizeof(float). Worked through: 60 frames take 480 bytes; 50 more would make 110 frames and
    // fail; 40 fill it to exactly 100; then even 1 more fails.
    ResampledAudioKeep keep (100 * 2 * sizeof (float));
    auto* first = keep.audioFor (0, 60, 0.5);
    ASSERT_NE (first, nullptr);
    EXPECT_FALSE (first->complete);
    EXPECT_EQ (keep.getBytesKept(), 60 * 2 * sizeof (float));

    EXPECT_EQ (keep.audioFor (1, 50, 0.5), nullptr) << "beyond the rest of the budget";
    EXPECT_NE (keep.audioFor (2, 40, 2.0), nullptr) << "a smaller source still fits";
    EXPECT_EQ (keep.audioFor (3, 1, 2.0), nullptr) << "the budget is spent";
    EXPECT_EQ (keep.getBytesKept(), 100 * 2 * sizeof (float));

    // Kept audio is found by source, length and ratio together; a change in either of the last two
    // misses.
    EXPECT_EQ (keep.audioFor (0, 60, 0.5), first) << "the same source finds its audio";
    EXPECT_EQ (keep.audioFor (0, 61, 0.5), nullptr) << "another length is other audio";
    EXPECT_EQ (keep.audioFor (0, 60, 0.25), nullptr) << "another ratio is other audio";

    // A default budget still refuses a zero length. The largest length must be refused before
    // length × 8 bytes is computed or allocated.
    ResampledAudioKeep large;
    EXPECT_EQ (large.audioFor (0, 0, 1.0), nullptr);
    EXPECT_EQ (large.audioFor (0, std::numeric_limits<std::int64_t>::max(), 1.0), nullptr) << "any length is checked before allocating";
    EXPECT_EQ (large.getBytesKept(), 0u);
}

TEST (ResampledAudioKeep, ReplayFeedsWhatASecondResamplingWouldFeed)
{
    // 1.3 s at 44.1 kHz (fourteen blocks at 48 kHz) with non-finite samples, read with a gain.
    auto samples = noise (57330, 5);
    // The NaN and the infinity fall inside the segment from 1234 to 57000. The replay therefore
    // has to reproduce whatever the engine makes of non-finite input.
    samples.setSample (0, 10000, std::numeric_limits<float>::quiet_NaN());
    samples.setSample (1, 40000, std::numeric_limits<float>::infinity());
    wek::offline::SourceSegment segment;
    segment.startSample = 1234;
    segment.endSample = 57000;
    segment.gain = 0.7f;

    struct Run
    {
        std::vector<float> published;
        std::int64_t secondPassReads = 0;
    };
    // Each call builds a new result and a new counting reader, so runs share neither published
    // arrays nor read counts. A null keep means nothing is kept.
    const auto twoPasses = [&] (ResampledAudioKeep* keep)
    {
        auto result = wek::offline::makeAnalysisResult (correlationRequest(), 1);
        std::int64_t reads = 0;
        CountingReader reader (wek::test::memoryReader (samples, 44100.0), reads);
        wek::offline::PageFlags feed;
        feed.correlation = true;
        const auto pass = [&]
        {
            // Each pass restarts the source. Between the two passes beginOfflineMinimumPass is
            // called, giving the order pass, begin minimum pass, pass.
            result->corr->restartOfflineSource();
            wek::offline::SourceMainPass main (*result, reader, segment, 48000.0, 1);
            EXPECT_TRUE (main.isResampling());
            EXPECT_EQ (main.run (feed, {}, nullptr, wek::test::never(), [] (double) {}, keep, 3), wek::offline::SourceOutcome::analysed);
        };
        pass();
        result->corr->beginOfflineMinimumPass();
        // The count is taken after the first pass, so the difference covers only the second pass.
        const auto firstPassReads = reads;
        pass();
        return Run { publishedCorrelation (*result), reads - firstPassReads };
    };

    const auto reference = twoPasses (nullptr);
    // A non-zero reference count makes the zero expected from the replay a real difference.
    EXPECT_GT (reference.secondPassReads, 0);

    // 1000 bytes hold 125 stereo frames. The segment resampled to 48 kHz is tens of thousands of
    // frames, so tooSmall keeps nothing.
    ResampledAudioKeep roomy, tooSmall (1000);
    const auto kept = twoPasses (&roomy);
    EXPECT_EQ (kept.secondPassReads, 0) << "the second pass replays";
    EXPECT_GT (roomy.getBytesKept(), 0u);
    EXPECT_TRUE (kept.published == reference.published);

    const auto unkept = twoPasses (&tooSmall);
    EXPECT_EQ (unkept.secondPassReads, reference.secondPassReads) << "without room the source is resampled again";
    EXPECT_EQ (tooSmall.getBytesKept(), 0u);
    EXPECT_TRUE (unkept.published == reference.published);
}

TEST (ResampledAudioKeep, CorrelationPageReadsAResampledRegionOnce)
{
    // A 48 kHz region fixes the rate; the 44.1 kHz region after it goes through the kernel.
    wek::ara::TestHost host { createARAFactory() };
    // Two half-second regions, 24000 frames at 48 kHz and 22050 at 44.1 kHz, sit end to end at 0
    // and 0.5 s. Their noise seeds are 3 and 5, so they share no noise.
    auto* track = host.addRegionSequence ("Track", 0);
    std::vector<juce::ARAPlaybackRegion*> regions;
    int seed = 1;
    for (const auto& [id, rate] : { std::pair { std::string ("direct"), 48000.0 }, std::pair { std::string ("resampled"), 44100.0 } })
    {
        wek::ara::TestHost::AudioSourceSpec spec;
        spec.persistentId = spec.name = id;
        spec.sampleRate = rate;
        spec.samples = noise ((int) rate / 2, seed += 2);
        regions.push_back (host.addPlaybackRegion (host.addAudioModification (host.addAudioSource (spec), id + "-mod"), track,
                                                   0.5 * (double) regions.size(), 0.5));
    }

    const auto samplesRead = [&] (std::uint8_t module)
    {
        std::map<std::string, std::int64_t> reads;
        // Every reader the analysis opens is wrapped so its reads add to a tally per source name.
        // reads[...] creates the entry at zero. A reference into a std::map stays valid while
        // later entries are inserted.
        const wek::offline::AudioSourceReaderFactory factory = [&reads] (juce::ARAAudioSource* source) -> std::unique_ptr<juce::AudioFormatReader>
        {
            return std::make_unique<CountingReader> (std::make_unique<juce::ARAAudioSourceReader> (source), reads[source->getName()]);
        };
        auto request = correlationRequest();
        request.module = module;
        EXPECT_NE (wek::offline::analysePlaybackRegions (nullptr, regions, request, 1, wek::test::never(), [] (float) {}, factory), nullptr);
        return reads;
    };
    // Module 2 gives the per-source baseline. Under module 1 the 48 kHz source is read twice as
    // much, while the resampled one is read no more than under module 2. The first check keeps
    // that equality from passing on zeros.
    auto levels = samplesRead (2), correlation = samplesRead (1);
    EXPECT_GT (levels["resampled"], 0);
    EXPECT_EQ (correlation["resampled"], levels["resampled"]);
    EXPECT_EQ (correlation["direct"], 2 * levels["direct"]);
}

TEST (ResampledAudioKeep, CorrelationPageReadsAResampledHostTakeOnce)
{
    // A 44.1 kHz take after a 48 kHz one; its file is overwritten with silence as the second pass
    // starts. Kept, the second pass still sees the noise the first pass read.
    juce::TemporaryFile folder { "wek-kept-takes" };
    folder.getFile().createDirectory();
    const auto fileOf = [&] (const char* name) { return folder.getFile().getChildFile (name); };
    // Each take's start and length of 0.5 s match its sample count: 24000 at 48 kHz or 22050 at
    // 44.1 kHz.
    const auto takeOf = [&] (const char* name, const juce::AudioBuffer<float>& samples, double rate, double startTime)
    {
        wek::offline::SourceChoice choice;
        choice.itemKey = choice.takeId = name;
        choice.occurrence = 1;
        choice.hostTake = true;
        choice.start = startTime;
        choice.length = 0.5;
        choice.filePath = wek::test::writeWav (fileOf (name), samples, rate).getFullPathName();
        return choice;
    };
    const auto resampled = noise (22050, 7);
    auto request = correlationRequest();
    request.hostFile = true;
    request.sources = { takeOf ("direct.wav", noise (24000, 9), 48000.0, 0.0), takeOf ("resampled.wav", resampled, 44100.0, 0.5) };

    const auto run = [&] (bool overwriteBetweenPasses)
    {
        // The noise is rewritten at the start of every run because an earlier run may have left
        // silence in the file.
        wek::test::writeWav (fileOf ("resampled.wav"), resampled, 44100.0);
        bool overwritten = false;
        const std::function<void (float)> progress = [&] (float p)
        {
            // The overwrite happens at most once, when progress first reaches 0.5. The check on
            // overwritten confirms that progress did get there.
            if (overwriteBetweenPasses && ! overwritten && p >= 0.5f)
            {
                juce::AudioBuffer<float> silence (2, 22050);
                silence.clear();
                wek::test::writeWav (fileOf ("resampled.wav"), silence, 44100.0);
                overwritten = true;
            }
        };
        // No playback regions are passed; the sources come from request.sources, read from their
        // files.
        const auto result = wek::offline::analysePlaybackRegions (nullptr, {}, request, 1 | AnalysisResult::hostFileOriginBit,
                                                                  wek::test::never(), progress, {});
        EXPECT_NE (result, nullptr);
        EXPECT_EQ (overwritten, overwriteBetweenPasses);
        return result != nullptr ? publishedCorrelation (*result) : std::vector<float> {};
    };
    const auto untouched = run (false);
    // The untouched run goes first while the file still holds noise. Equal results then show that
    // the second pass replayed the kept audio instead of reading the silence.
    EXPECT_TRUE (run (true) == untouched);
    folder.getFile().deleteRecursively();
}
