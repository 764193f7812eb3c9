/*
 * Checks SpecProcessor's calibration, its live and map publishing, and its offline mean and map
 * paths against double-precision windowed DFTs computed by the test oracle. Each test builds a
 * prepared processor and feeds stereo test signals, either chunk by chunk through
 * processRealtimeChunk or through the offline block methods. It then reads the published averages
 * and maxima, the map rows, the published FFT sizes and the frame counters. Expected levels come
 * from the five view amplitudes (mean of both channels, left, right, mid, side), in the order that
 * the view loops index them, turned into dB. A zero amplitude reads exactly -300.
 */
#include "engines/SpecProcessor.h"
#include "spectrum/DftOracle.h"
#include "spectrum/SpecTestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace
{
using wek::fft::StereoFftStream;
using wek::spec::SpecProcessor;
using Settings = SpecProcessor::RealtimeSettings;

// Default rate for every processor here except the 51200 Hz averaging test; the size-change test
// also uses it to derive its averaging coefficient.
constexpr double sampleRate = 48000.0;

// prepare runs before any chunk is processed, so each test starts from a fresh, prepared processor
// at the rate it asks for.
std::unique_ptr<SpecProcessor> makeProcessor (double rate = sampleRate)
{
    auto processor = std::make_unique<SpecProcessor>();
    processor->prepare (rate);
    return processor;
}

// Splits the buffer into blockSize chunks, the last possibly shorter, and hands each one to
// processRealtimeChunk with the same settings. ResultsDoNotDependOnTheBlockSize checks that this
// split leaves no trace in the results.
void feed (SpecProcessor& processor, const juce::AudioBuffer<float>& buffer, const Settings& settings, int blockSize = 512)
{
    wek::test::forEachChunk (buffer, blockSize, [&] (const auto& chunk) { processor.processRealtimeChunk (chunk, settings, false); });
}

// Loads one bin of an atomic array, such as a map row returned by mapRows.
float published (const std::atomic<float>* values, int bin) { return values[bin].load(); }

// Each call takes a fresh readPublishedLive, so it sees the latest published live frame, and the
// frame is let go at the end of the expression.
float publishedAverage (const SpecProcessor& processor, int view, int bin) { return processor.readPublishedLive().publishedAverage (view)[bin]; }
float publishedMaximum (const SpecProcessor& processor, int view, int bin) { return processor.readPublishedLive().publishedMaximum (view)[bin]; }

/** The five view amplitudes of one bin from double-precision spectra, scaled by `scale`. */
std::array<double, 5> viewAmplitudes (std::complex<double> l, std::complex<double> r, double scale)
{
    // Example: for an in-phase bin-centred sine with l == r, mid = scale |2l| / 2 equals left and
    // side is 0. For the anti-phase sine (r == -l), mid is 0 and side equals left.
    const auto left = scale * std::abs (l), right = scale * std::abs (r);
    return { 0.5 * (left + right), left, right, scale * std::abs (l + r) / 2.0, scale * std::abs (l - r) / 2.0 };
}

TEST (SpecProcessorCalibration, BinCentredFullScaleSineReadsZeroDbLiveAndMinus6DbInTheMap)
{
    // Runs every supported FFT size, each with the right channel in phase and then in anti-phase.
    for (int sizeIndex = 0; sizeIndex < StereoFftStream::numSizes; ++sizeIndex)
        for (const auto antiPhase : { false, true })
        {
            const auto n = StereoFftStream::supportedFftSizes[(size_t) sizeIndex];
            // k = N / 16 falls exactly on a bin centre, e.g. bin 32 for N 512, so no leakage
            // lowers the peak below 0 dB.
            const auto k = n / 16;
            SCOPED_TRACE (testing::Message() << "N " << n << (antiPhase ? " anti-phase" : " in phase"));
            const auto sine = wek::test::binSine (k, n);
            // The 9000 samples beyond 2N are many 20 ms averaging times long (960 samples each at
            // 48 kHz), so the average has settled on the sine's level.
            const auto buffer = wek::test::makeStereo (2 * n + 9000, sine, [&] (int i) { return antiPhase ? -sine (i) : sine (i); });

            Settings settings;
            settings.sizeIndex = sizeIndex;
            settings.averageTimeMs = 20.0f;
            auto processor = makeProcessor();
            feed (*processor, buffer, settings);
            // Confirms that sizeIndex really selected N before the levels are judged at bin k.
            ASSERT_EQ (processor->publishedLiveFftSize.load(), n);

            using namespace wek::spec;
            // With the channels in phase the side view cancels; in anti-phase the mid view
            // cancels. The other four views must read full scale.
            const auto present = antiPhase ? std::array { st, left, right, side } : std::array { st, left, right, mid };
            const auto cancelled = antiPhase ? mid : side;
            for (const auto view : present)
            {
                EXPECT_NEAR (publishedAverage (*processor, view, k), 0.0, 0.01) << view;
                EXPECT_NEAR (publishedMaximum (*processor, view, k), 0.0, 0.01) << view;
            }
            // The cancelled view has to hit the -300 floor exactly in every bin up to N/2, not
            // just read a very low value.
            for (int bin = 0; bin <= n / 2; ++bin)
                ASSERT_EQ (publishedAverage (*processor, cancelled, bin), -300.0f) << bin;

            // Map rows are scaled as |X| / N instead of the live full-scale calibration, so the
            // same sine reads 20 log10 (0.5) = -6.0206 dB there.
            settings.mapView = true;
            for (const auto factorIndex : { 0, 4 })
            {
                // Overlap factors 0 and 4 both have to leave the map level unchanged; the same
                // processor keeps running between them.
                settings.timeOverlapIndex = factorIndex;
                feed (*processor, buffer, settings);
                ASSERT_EQ (processor->publishedMapFftSize.load(), n);
                for (const auto view : present)
                    EXPECT_NEAR (published (processor->mapRows (view), k), -6.0206, 0.01) << view << " factor " << factorIndex;
                for (int bin = 0; bin <= n / 2; ++bin)
                    ASSERT_EQ (published (processor->mapRows (cancelled), bin), -300.0f) << bin;
            }
        }
}

TEST (SpecProcessorCalibration, SilenceReadsMinus300InEveryViewAndBin)
{
    auto processor = makeProcessor();
    const auto buffer = wek::test::makeStereo (20000, wek::test::silence(), wek::test::silence());
    Settings settings;
    // Both modes run on one processor, and every array is checked up to maxBins, beyond N/2 as
    // well, including the map rows during the live run.
    for (const auto map : { false, true })
    {
        settings.mapView = map;
        feed (*processor, buffer, settings);
        for (int view = 0; view < wek::spec::numChannelViews; ++view)
            for (int bin = 0; bin < SpecProcessor::maxBins; ++bin)
            {
                ASSERT_EQ (publishedAverage (*processor, view, bin), -300.0f);
                ASSERT_EQ (publishedMaximum (*processor, view, bin), -300.0f);
                ASSERT_EQ (published (processor->mapRows (view), bin), -300.0f);
            }
    }
    // Once the map run is done, the map size shows that default settings select N 2048.
    EXPECT_EQ (processor->publishedMapFftSize.load(), 2048);
}

TEST (SpecProcessorCalibration, MonoInputHasNoSideAndEqualChannels)
{
    auto processor = makeProcessor();
    // A mono buffer is built from the left channel of a stereo noise buffer; the processor has to
    // derive both views from its one channel.
    const auto stereo = wek::test::makeStereo (10000, wek::test::whiteNoise (3), wek::test::silence());
    juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    feed (*processor, mono, {});
    ASSERT_GT (processor->publishedLiveFftSize.load(), 0);
    // Bins 0 to 1024 are N/2 + 1 bins at the default N 2048.
    for (int bin = 0; bin <= 1024; ++bin)
    {
        const auto l = publishedAverage (*processor, wek::spec::left, bin);
        ASSERT_EQ (publishedAverage (*processor, wek::spec::side, bin), -300.0f);
        // Right must equal left exactly, while mid and the stereo mean may differ by rounding
        // within 1e-4 dB.
        ASSERT_EQ (publishedAverage (*processor, wek::spec::right, bin), l);
        ASSERT_NEAR (publishedAverage (*processor, wek::spec::mid, bin), l, 1.0e-4);
        ASSERT_NEAR (publishedAverage (*processor, wek::spec::st, bin), l, 1.0e-4);
    }
}

TEST (SpecProcessorCalibration, AnOldValueFallsToOnePercentAfterTheAveragingTime)
{
    // fs 51200, N 512, hop 128, T 500 ms: 200 frames per averaging time.
    auto processor = makeProcessor (51200.0);
    // Bin 32 of N 512 is bin-centred, so its first frame reads 0 dB.
    const auto sine = wek::test::binSine (32, 512);
    // 512 samples give the first frame and 199 hops of 128 give 199 more: 200 frames in all, one
    // averaging time.
    const auto buffer = wek::test::makeStereo (512 + 199 * 128, sine, sine);
    Settings settings;
    settings.sizeIndex = 0;
    settings.averageTimeMs = 500.0f;

    // Per-frame coefficient a = 0.01^(hop / (fs T)) with fs T = 51200 x 0.5 = 25600 samples, so
    // a^200 = 0.01 after 200 frames.
    const auto a = std::pow (0.01, 128.0 / 25600.0);
    // A JUCE buffer built on existing channel pointers refers to the test buffer's samples without
    // copying; here it covers the first 512 of them.
    const auto firstFrames = juce::AudioBuffer<float> (const_cast<float* const*> (buffer.getArrayOfReadPointers()), 2, 512);
    feed (*processor, firstFrames, settings);
    const auto level = (double) publishedMaximum (*processor, wek::spec::left, 32);
    EXPECT_NEAR (level, 0.0, 0.01);
    // The first frame blends into an average that starts at -300: (1 - a) x level + a x (-300).
    EXPECT_NEAR (publishedAverage (*processor, wek::spec::left, 32), (1.0 - a) * level - 300.0 * a, 1.0e-3);

    // Covers the remaining 199 x 128 samples, starting at sample 512.
    const juce::AudioBuffer<float> rest (const_cast<float* const*> (buffer.getArrayOfReadPointers()), 2, 512, 199 * 128);
    feed (*processor, rest, settings);
    // After T the old value (-300 dB) keeps 1 % of its weight.
    EXPECT_NEAR (publishedAverage (*processor, wek::spec::left, 32), level + 0.01 * (-300.0 - level), 0.01);
}

TEST (SpecProcessorCalibration, FirstFrameComesOnlyAfterNSamples)
{
    for (int sizeIndex = 0; sizeIndex < StereoFftStream::numSizes; ++sizeIndex)
        for (const auto map : { false, true })
        {
            const auto n = StereoFftStream::supportedFftSizes[(size_t) sizeIndex];
            SCOPED_TRACE (testing::Message() << "N " << n << " map " << map);
            auto processor = makeProcessor();
            Settings settings;
            settings.sizeIndex = sizeIndex;
            settings.mapView = map;
            const auto buffer = wek::test::makeStereo (n, wek::test::whiteNoise (1), wek::test::whiteNoise (2));
            // The first N - 1 samples must not yet yield a frame or a published size.
            const juce::AudioBuffer<float> head (const_cast<float* const*> (buffer.getArrayOfReadPointers()), 2, n - 1);
            // The single sample at offset N - 1 completes the first window.
            const juce::AudioBuffer<float> last (const_cast<float* const*> (buffer.getArrayOfReadPointers()), 2, n - 1, 1);
            feed (*processor, head, settings);
            // The counters are captured before that last sample, so exactly one new live frame or
            // one new map row is expected.
            const auto live = processor->liveFrameCounter.load(), rows = processor->mapRowCounter.load();
            EXPECT_EQ ((map ? processor->publishedMapFftSize : processor->publishedLiveFftSize).load(), 0);
            feed (*processor, last, settings);
            if (map)
                EXPECT_EQ (processor->mapRowCounter.load(), rows + 1);
            else
                EXPECT_EQ (processor->liveFrameCounter.load(), live + 1);
            EXPECT_EQ ((map ? processor->publishedMapFftSize : processor->publishedLiveFftSize).load(), n);
        }
}

TEST (SpecProcessorCalibration, SizeChangeRestartsAveragesAndWorkingMaxima)
{
    auto processor = makeProcessor();
    Settings settings;
    settings.sizeIndex = 0;
    // 4096 samples of a bin-centred sine at N 512 leave a working maximum of 0 dB in bin 64.
    feed (*processor, wek::test::makeStereo (4096, wek::test::binSine (64, 512), wek::test::binSine (64, 512)), settings);
    ASSERT_NEAR (publishedMaximum (*processor, wek::spec::left, 64), 0.0, 0.01);

    settings.sizeIndex = 1;
    // Noise at 0.001 amplitude lies far below the old 0 dB maximum, so a maximum carried over from
    // N 512 would show at once.
    const auto quiet = wek::test::makeStereo (1024, wek::test::whiteNoise (5, 0.001), wek::test::whiteNoise (6, 0.001));
    const auto frames = processor->liveFrameCounter.load();
    const juce::AudioBuffer<float> head (const_cast<float* const*> (quiet.getArrayOfReadPointers()), 2, 1023);
    feed (*processor, head, settings);
    EXPECT_EQ (processor->liveFrameCounter.load(), frames); // N new samples needed
    const juce::AudioBuffer<float> last (const_cast<float* const*> (quiet.getArrayOfReadPointers()), 2, 1023, 1);
    feed (*processor, last, settings);
    EXPECT_EQ (processor->liveFrameCounter.load(), frames + 1);
    EXPECT_EQ (processor->publishedLiveFftSize.load(), 1024);

    // The first frame of the new size: maximum = its own level, average = (1 - a) x + a (-300).
    const auto a = StereoFftStream::averagingCoefficient (256, sampleRate, 500.0f);
    // Samples every 37th bin across the new size's 512 bins.
    for (int bin = 1; bin < 512; bin += 37)
    {
        const auto x = publishedMaximum (*processor, wek::spec::left, bin);
        EXPECT_LT (x, -40.0f) << bin;
        EXPECT_NEAR (publishedAverage (*processor, wek::spec::left, bin), (1.0f - a) * x - 300.0f * a, 1.0e-3) << bin;
    }
}

TEST (SpecProcessorCalibration, MapRowIsTheMaximumOfItsSubFrames)
{
    // mapHop = 512 / 8 / 4 = 16 samples, so four sub-frames make one map row.
    constexpr int n = 512, subFrames = 4, mapHop = n / 8 / subFrames; // 16
    const auto noiseL = wek::test::whiteNoise (7), noiseR = wek::test::whiteNoise (8);
    // A level that changes from sub-frame to sub-frame makes the maximum differ from any one frame.
    const auto envelope = [] (int i) { return (float) (0.05 + 0.95 * std::abs (std::sin (i * 0.01))); };
    const auto buffer = wek::test::makeStereo (n + 40 * mapHop, [&] (int i) { return envelope (i) * noiseL (i); },
                                               [&] (int i) { return envelope (i) * (0.5f * noiseL (i) + 0.5f * noiseR (i)); });
    const auto left = wek::test::channelOf (buffer, 0), right = wek::test::channelOf (buffer, 1);
    // The oracle windows the map sub-frames with a Gaussian and scales them by 1 / N.
    const auto window = wek::test::gaussianWindow (n);

    auto processor = makeProcessor();
    Settings settings;
    settings.sizeIndex = 0;
    settings.mapView = true;
    settings.timeOverlapIndex = 2;

    std::vector<std::array<std::vector<double>, 5>> subFrameLevels;
    int rowsChecked = 0;
    wek::test::ErrorBounds error;
    std::size_t fed = 0;
    // Chunks of one map hop let the oracle compute the spectrum of the last N samples after each
    // chunk.
    wek::test::forEachChunk (buffer, mapHop, [&] (const auto& chunk)
    {
        // Every chunk of one map hop completes one sub-frame once N samples are in.
        const auto rowsBefore = processor->mapRowCounter.load();
        processor->processRealtimeChunk (chunk, settings, false);
        fed += (std::size_t) chunk.getNumSamples();
        // No sub-frame exists until the first N samples are in.
        if (fed < (std::size_t) n)
            return;
        const auto end = fed;
        const auto l = wek::test::windowedDft (left, end - n, window), r = wek::test::windowedDft (right, end - n, window);
        std::array<std::vector<double>, 5> levels;
        for (int bin = 0; bin <= n / 2; ++bin)
        {
            const auto amplitudes = viewAmplitudes (l[(size_t) bin], r[(size_t) bin], 1.0 / n);
            for (int v = 0; v < 5; ++v)
                levels[(size_t) v].push_back (wek::test::decibels (amplitudes[(size_t) v]));
        }
        subFrameLevels.push_back (levels);

        // A row must be published on a multiple of four sub-frames and equal, bin by bin, the
        // maximum dB of the last four.
        if (processor->mapRowCounter.load() != rowsBefore)
        {
            ASSERT_EQ (subFrameLevels.size() % subFrames, 0u);
            for (int v = 0; v < 5; ++v)
                for (int bin = 0; bin <= n / 2; ++bin)
                {
                    // The maximum starts at the -300 floor that silent bins read.
                    auto expected = -300.0;
                    for (auto s = subFrameLevels.size() - subFrames; s < subFrameLevels.size(); ++s)
                        expected = std::max (expected, subFrameLevels[s][(size_t) v][(size_t) bin]);
                    error.add (published (processor->mapRows (v), bin) - expected);
                }
            ++rowsChecked;
        }
    });
    // 512 + 40 x 16 samples give 41 sub-frames, enough for up to 10 rows.
    EXPECT_GE (rowsChecked, 8);
    EXPECT_LT (error.maximum, 0.01);
    EXPECT_LT (error.rms(), 0.001);
}

TEST (SpecProcessorCalibration, ResultsDoNotDependOnTheBlockSize)
{
    const auto buffer = wek::test::makeStereo (30000, wek::test::whiteNoise (9), wek::test::whiteNoise (10, 0.3));
    for (const auto map : { false, true })
    {
        Settings settings;
        settings.sizeIndex = 1;
        settings.mapView = map;
        settings.timeOverlapIndex = 1;
        std::vector<std::vector<float>> results;
        // A fresh processor for each block size; block size 1 and 250 split frames and hops at
        // every possible point.
        for (const auto blockSize : { 4096, 1, 250, 512 })
        {
            auto processor = makeProcessor();
            feed (*processor, buffer, settings, blockSize);
            std::vector<float> values;
            const auto live = processor->readPublishedLive();
            for (int view = 0; view < wek::spec::numChannelViews; ++view)
                for (int bin = 0; bin <= 512; ++bin)
                {
                    values.push_back (live.publishedAverage (view)[bin]);
                    values.push_back (live.publishedMaximum (view)[bin]);
                    values.push_back (processor->mapRows (view)[bin].load());
                }
            results.push_back (values);
        }
        for (size_t i = 1; i < results.size(); ++i)
            EXPECT_EQ (results[i], results[0]) << "map " << map << " block size case " << i;
    }
}

//==============================================================================
TEST (SpecProcessorOffline, MeanSpectrumIsTheDbOfTheRmsAmplitude)
{
    constexpr int n = 512, hop = 256;
    const auto noiseL = wek::test::whiteNoise (11), noiseR = wek::test::whiteNoise (12);
    // Loud and quiet stretches: the RMS mean differs clearly from a mean of dB values.
    const auto gain = [] (int i) { return (i / 700) % 2 == 0 ? 1.0f : 0.01f; };
    const auto buffer = wek::test::makeStereo (n + 30 * hop, [&] (int i) { return gain (i) * noiseL (i); },
                                               [&] (int i) { return gain (i) * (0.7f * noiseL (i) + 0.3f * noiseR (i)); });
    const auto left = wek::test::channelOf (buffer, 0), right = wek::test::channelOf (buffer, 1);
    const auto window = wek::test::hannWindow (n);
    // Single-sided amplitude scaling divided by the Hann coherent gain, so a full-scale sine reads
    // amplitude 1.
    const auto scale = 2.0 / (wek::test::coherentGain (window) * n);

    auto processor = makeProcessor();
    std::array<std::vector<double>, 5> powerSums, decibelSums, maxima;
    for (int v = 0; v < 5; ++v)
        powerSums[(size_t) v].assign (n / 2 + 1, 0.0), decibelSums[(size_t) v].assign (n / 2 + 1, 0.0), maxima[(size_t) v].assign (n / 2 + 1, -300.0);
    int frames = 0;
    // The expectations below require the 500 and 0.5f arguments to give N 512 with hop 256, the
    // frames the oracle loop counts.
    wek::test::forEachChunk (buffer, 300, [&] (const auto& chunk) { processor->processOfflineMeanBlock (chunk, 500, 0.5f); });
    // The oracle frames end at N, N + 256 and so on, up to the buffer's length.
    for (size_t end = n; end <= left.size(); end += hop, ++frames)
    {
        const auto l = wek::test::windowedDft (left, end - n, window), r = wek::test::windowedDft (right, end - n, window);
        for (int bin = 0; bin <= n / 2; ++bin)
        {
            const auto amplitudes = viewAmplitudes (l[(size_t) bin], r[(size_t) bin], scale);
            for (int v = 0; v < 5; ++v)
            {
                powerSums[(size_t) v][(size_t) bin] += amplitudes[(size_t) v] * amplitudes[(size_t) v];
                decibelSums[(size_t) v][(size_t) bin] += wek::test::decibels (amplitudes[(size_t) v]);
                maxima[(size_t) v][(size_t) bin] = std::max (maxima[(size_t) v][(size_t) bin], wek::test::decibels (amplitudes[(size_t) v]));
            }
        }
    }

    EXPECT_EQ (processor->getOfflineFrameCount(), (std::uint64_t) frames);
    EXPECT_EQ (processor->publishedLiveFftSize.load(), n);
    wek::test::ErrorBounds meanError, maximumError;
    int binsTellingMeansApart = 0;
    for (int v = 0; v < 5; ++v)
        for (int bin = 0; bin <= n / 2; ++bin)
        {
            // Expected mean: the dB of the RMS amplitude, sqrt of the mean power over all frames.
            const auto expected = wek::test::decibels (std::sqrt (powerSums[(size_t) v][(size_t) bin] / frames));
            meanError.add (publishedAverage (*processor, v, bin) - expected);
            maximumError.add (publishedMaximum (*processor, v, bin) - maxima[(size_t) v][(size_t) bin]);
            // Counts bins where the RMS mean and the mean of dB values differ by more than 3 dB.
            // Over 1000 of the 5 x 257 bins shows that the signal tells the two apart.
            binsTellingMeansApart += std::abs (expected - decibelSums[(size_t) v][(size_t) bin] / frames) > 3.0 ? 1 : 0;
        }
    EXPECT_LT (meanError.maximum, 0.01);
    EXPECT_LT (meanError.rms(), 0.001);
    EXPECT_LT (maximumError.maximum, 0.01);
    EXPECT_LT (maximumError.rms(), 0.001);
    EXPECT_GT (binsTellingMeansApart, 1000);
}

TEST (SpecProcessorOffline, FftSizeChangeRestartsTheSums)
{
    auto processor = makeProcessor();
    const auto loud = wek::test::makeStereo (4096, wek::test::binSine (16, 512), wek::test::binSine (16, 512));
    // With the 0.0f argument, 4096 samples at N 512 give 8 frames, one per 512 samples.
    processor->processOfflineMeanBlock (loud, 512, 0.0f);
    ASSERT_EQ (processor->getOfflineFrameCount(), 8u);

    // One frame of silence at the new size: the mean is that frame alone.
    const auto quiet = wek::test::makeStereo (1024, wek::test::silence(), wek::test::silence());
    // One frame of silence at N 1024; the sums kept from N 512 must be dropped, so every bin reads
    // -300.
    processor->processOfflineMeanBlock (quiet, 1024, 0.0f);
    EXPECT_EQ (processor->getOfflineFrameCount(), 1u);
    EXPECT_EQ (processor->publishedLiveFftSize.load(), 1024);
    for (int bin = 0; bin <= 512; ++bin)
    {
        ASSERT_EQ (publishedAverage (*processor, wek::spec::left, bin), -300.0f) << bin;
        ASSERT_EQ (publishedMaximum (*processor, wek::spec::left, bin), -300.0f) << bin;
    }
}

TEST (SpecProcessorOffline, MapBlocksHandFramesToTheCallbackAndChangeNothingElse)
{
    auto processor = makeProcessor();
    const auto buffer = wek::test::makeStereo (3000, wek::test::whiteNoise (13), wek::test::whiteNoise (14));
    // Snapshots the counters that the offline map path must leave untouched.
    const auto counters = std::array { processor->liveFrameCounter.load(), processor->mapRowCounter.load(), processor->resetGeneration.load() };

    std::vector<wek::fft::StereoFftFrame> frames;
    processor->processOfflineMapBlock (buffer, 1000, 0, [&] (const wek::fft::StereoFftFrame& frame)
    {
        frames.push_back (frame);
        // The callback receives pointers into the map stream's own arrays; the frames stored here
        // are later compared only by their scalar fields.
        EXPECT_EQ (frame.left, processor->mapStream.getFrameLeft());
        EXPECT_EQ (frame.right, processor->mapStream.getFrameRight());
    });
    // Hop 0 acts as 1; N = 1024; the fresh stream's cleared ring counts as silence, so frames end
    // at 1, 2, ..., 3000.
    ASSERT_EQ (frames.size(), 3000u);
    EXPECT_EQ (frames.front().endOffset, 1);
    EXPECT_EQ (frames.back().endOffset, 3000);
    EXPECT_EQ (frames.front().fftSize, 1024);
    EXPECT_EQ (frames.front().hop, 1);
    EXPECT_EQ (frames.front().windowGain, 1.0f);

    // A full-scale bin-centred sine at the map scale |X| / N reads -6.02 dB.
    auto calibration = makeProcessor();
    float level = 0.0f;
    // A single 2048-sample frame of bin 100 at N 2048 and hop 2048. The callback takes elements
    // 200 and 201 as the pair making up bin 100 and divides the magnitude by windowGain x fftSize.
    calibration->processOfflineMapBlock (wek::test::makeStereo (2048, wek::test::binSine (100, 2048), wek::test::silence()), 2048, 2048,
                                         [&] (const wek::fft::StereoFftFrame& frame)
                                         {
                                             level = (float) wek::test::decibels (std::hypot (frame.left[200], frame.left[201])
                                                                                  / (frame.windowGain * frame.fftSize));
                                         });
    EXPECT_NEAR (level, -6.0206, 0.01);

    // An empty callback is accepted, and an empty buffer yields no frame at all.
    processor->processOfflineMapBlock (buffer, 1000, 64, {});
    processor->processOfflineMapBlock (juce::AudioBuffer<float> (2, 0), 1000, 64, [&] (const auto&) { ADD_FAILURE(); });
    EXPECT_EQ (counters, (std::array { processor->liveFrameCounter.load(), processor->mapRowCounter.load(), processor->resetGeneration.load() }));
    // The offline map path publishes no map size and no map row.
    EXPECT_EQ (processor->publishedMapFftSize.load(), 0);
    EXPECT_EQ (published (processor->mapRows (wek::spec::left), 10), -300.0f);
}
} // namespace

// Published frames rotate through three slots, each computed from the working arrays while they
// change; a slot last published at another FFT size still holds that size's bins. Every path that
// changes the working arrays (an FFT size change, a new pass, a view switch, a reset, readers holding
// the spare slots) must leave the latest frame equal to them. After every chunk of a run through
// those paths, both published arrays equal the working ones in every bin, also beyond N/2.
TEST (SpecProcessorLive, PublishedArraysFollowTheWorkingOnesThroughEveryChange)
{
    auto processor = makeProcessor();
    const auto noise = wek::test::makeStereo (20000, wek::test::whiteNoise (3), wek::test::whiteNoise (4, 0.3));
    const auto loud = wek::test::makeStereo (20000, wek::test::whiteNoise (5, 4.0), wek::test::whiteNoise (6, 4.0));

    // Each step may set a reset or new-pass flag first, then feeds its buffer at one size and
    // mode, optionally with readers holding frames.
    struct Step
    {
        const char* what;
        int sizeIndex;
        const juce::AudioBuffer<float>* buffer;
        bool resetFirst, newPassFirst, mapView, readersHoldSpareFrames;
    };
    const Step steps[] {
        { "noise at 512", 0, &noise, false, false, false, false },
        { "louder noise, the hold rises", 0, &loud, false, false, false, false },
        { "quiet again, the hold stays", 0, &noise, false, false, false, false },
        { "size up to 2048", 2, &noise, false, false, false, false },
        { "size down to 1024", 1, &loud, false, false, false, false },
        { "size down to 512 while readers hold both spare frames", 0, &loud, false, false, false, true },
        { "new pass", 1, &noise, false, true, false, false },
        { "reset", 1, &noise, true, false, false, false },
        { "to the map and back", 1, &noise, false, false, true, false },
        { "back to the curves", 1, &loud, false, false, false, false },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        if (step.resetFirst)
            processor->resetRequested.store (true);
        if (step.newPassFirst)
            processor->newPassRequested.store (true);
        Settings settings;
        settings.sizeIndex = step.sizeIndex;
        settings.mapView = step.mapView;
        // Chunks of 700 samples span several frames at every size, so one chunk can publish many
        // frames.
        wek::test::forEachChunk (*step.buffer, 700, [&] (const auto& chunk)
        {
            if (step.readersHoldSpareFrames)
            {
                // Two readers hold the latest frame of two successive chunks: of the next chunk's
                // frames only the first finds a free slot, and the rest wait for the chunk after.
                auto first = std::optional<SpecProcessor::PublishedLive> (processor->readPublishedLive());
                processor->processRealtimeChunk (chunk, settings, false);
                auto second = std::optional<SpecProcessor::PublishedLive> (processor->readPublishedLive());
                // Copies the first 257 bins of view 0 from the first held frame to prove that
                // later publishing leaves it alone.
                const auto held = std::vector<float> (first->publishedAverage (0), first->publishedAverage (0) + 257);
                processor->processRealtimeChunk (chunk, settings, false);
                EXPECT_EQ (std::vector<float> (first->publishedAverage (0), first->publishedAverage (0) + 257), held);
                first.reset();
                second.reset();
            }
            const auto framesBefore = processor->liveFrameCounter.load();
            // Frozen after the readers let go: no new frame, only what they kept from being published.
            processor->paused = step.readersHoldSpareFrames;
            processor->processRealtimeChunk (chunk, settings, false);
            processor->paused = false;
            // Exactly one new frame: the frame held back while both spare slots were taken.
            if (step.readersHoldSpareFrames)
                ASSERT_EQ (processor->liveFrameCounter.load(), framesBefore + 1);
            // Map runs and chunks that produced no live frame have nothing new to compare.
            if (step.mapView || processor->liveFrameCounter.load() == framesBefore)
                return;
            const auto live = processor->readPublishedLive();
            // Both the frame's own size and the published size must match the working size after
            // each change.
            ASSERT_EQ (live.fftSize(), processor->getLiveFftSize());
            ASSERT_EQ (processor->publishedLiveFftSize.load(), processor->getLiveFftSize());
            for (int v = 0; v < 5; ++v)
                for (int bin = 0; bin < SpecProcessor::maxBins; ++bin)
                {
                    ASSERT_EQ (live.publishedMaximum (v)[bin], processor->liveMaximum (v)[bin]) << "view " << v << ", bin " << bin;
                    ASSERT_EQ (live.publishedAverage (v)[bin], processor->liveAverage (v)[bin]) << "view " << v << ", bin " << bin;
                }
        });
    }
}
