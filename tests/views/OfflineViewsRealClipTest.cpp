// The offline views on a real clip analysed by the real worker: the 1 kHz tone must come out where
// it belongs in the spectrum curve, the spectrogram image and the scope's bands.
#include "OfflineClipSupport.h"
#include "views/OfflineScopView.h"
#include "views/OfflineSpecView.h"

#include <gtest/gtest.h>

#include <algorithm>

using wek::test::OfflineClip;

TEST (OfflineViewsOnARealClip, TheSpectrumPeaksAtTheTone)
{
    // analyse is given a callback that ticks the view while the worker runs.
    OfflineClip clip (0.0f);
    std::vector<wek::spec::SpectrumSnapshot> snapshots;
    wek::spec::OfflineSpecView view (clip.processor, snapshots);
    view.isShowingTest = [] { return true; };
    view.setSize (1000, 480);
    clip.analyse ([&] { view.tick(); });

    const auto result = clip.processor.getAnalysisResult();
    ASSERT_NE (result, nullptr);
    ASSERT_NE (result->spec, nullptr);
    // The analysed span runs from 2 s for 6 s, which the scope case shows as 00:02.000 to
    // 00:08.000.
    EXPECT_DOUBLE_EQ (result->timelineStart, 2.0);
    EXPECT_NEAR (result->timelineDuration, 6.0, 1e-9);
    const auto live = result->spec->readPublishedLive();
    const auto fftSize = live.fftSize();
    ASSERT_GT (fftSize, 0);
    const auto* average = live.publishedAverage (wek::spec::st);
    // Searches bins 1..fftSize / 2 of the stereo average, skipping DC, and turns the peak bin k
    // into Hz as k * rate / fftSize, with one bin width of tolerance.
    int peak = 1;
    for (int k = 1; k <= fftSize / 2; ++k)
        if (average[k] > average[peak])
            peak = k;
    EXPECT_NEAR (peak * result->specSampleRate / fftSize, 1000.0, result->specSampleRate / fftSize);
}

TEST (OfflineViewsOnARealClip, TheMapShowsTheToneAsItsBrightestRow)
{
    OfflineClip clip (0.0f);
    // Left channel, map view and grey palette, so the brightest pixel marks the loudest row.
    wek::test::setPlainParameter (clip.processor, "spec/freq/monitor-mode", 2.0f); // L
    clip.processor.setSpecMapView (true);
    wek::test::setPlainParameter (clip.processor, "spec/map/palette", 1.0f); // grey: brightness follows level
    std::vector<wek::spec::SpectrumSnapshot> snapshots;
    wek::spec::OfflineSpecView view (clip.processor, snapshots);
    view.isShowingTest = [] { return true; };
    view.setSize (622, 322);
    clip.analyse ([&] { view.tick(); });

    const auto& image = view.getSpectrogramImage();
    const auto plot = view.getPlotBounds();
    ASSERT_EQ (image.getBounds(), plot.toNearestInt());
    const auto result = clip.processor.getAnalysisResult();
    ASSERT_NE (result, nullptr);
    ASSERT_NE (result->map, nullptr);
    // The map was analysed at one column per image pixel and one row per pixel row.
    EXPECT_EQ (result->map->columns, (std::uint64_t) image.getWidth()) << "one map column per pixel";
    EXPECT_EQ (result->map->rows, (std::uint64_t) image.getHeight());

    // Scans the middle pixel column for its brightest row and maps that row's centre back to Hz on
    // the hybrid scale.
    int brightest = 0;
    for (int y = 1; y < image.getHeight(); ++y)
        if (image.getPixelAt (image.getWidth() / 2, y).getBrightness() > image.getPixelAt (image.getWidth() / 2, brightest).getBrightness())
            brightest = y;
    const auto f = wek::frequency_scale::frequencyAt (wek::frequency_scale::Scale::hybrid, 20.0f, 20000.0f,
                                                      1.0f - ((float) brightest + 0.5f) / (float) image.getHeight());
    EXPECT_NEAR (f, 1000.0f, 40.0f);
}

TEST (OfflineViewsOnARealClip, TheScopeShowsTheToneInTheBandThatHoldsIt)
{
    OfflineClip clip (3.0f);
    // A cross-count of 5 splits the signal into the 6 bands asserted below.
    wek::test::setPlainParameter (clip.processor, "scop/cross-count", 5.0f);
    OfflineScopView view (clip.processor);
    view.isShowingTest = [] { return true; };
    view.setSize (622, 600);
    clip.analyse ([&] { view.tick(); });

    const auto* result = view.getShownResult();
    ASSERT_NE (result, nullptr);
    ASSERT_EQ (result->bandCount, 6u);
    ASSERT_EQ (result->widebandEnvelopes[0].maxima.size(), 600u);
    const auto peakOf = [] (const wek::scop::Envelope& e) { return *std::max_element (e.maxima.begin(), e.maxima.end()); };
    // Crossovers at 134, 523, 2093, 5000 and 10000 Hz: 1 kHz lies in band 3.
    for (std::size_t b = 0; b < 6; ++b)
        if (b != 2)
            EXPECT_LT (peakOf (result->bandEnvelopes[b][0]), 0.25f * peakOf (result->bandEnvelopes[2][0])) << b;
    EXPECT_NEAR (peakOf (result->bandEnvelopes[2][0]), 0.5f, 0.08f);
    // The tone swells to its peak in the middle of the clip.
    const auto& band3 = result->bandEnvelopes[2][0].maxima;
    // Column 300 sits mid-clip and column 20 near its start.
    EXPECT_GT (band3[300], 2.0f * band3[20]);
    EXPECT_EQ (view.getStartField (2).getText(), "00:02.000");
    EXPECT_EQ (view.getEndField (2).getText(), "00:08.000");
}
