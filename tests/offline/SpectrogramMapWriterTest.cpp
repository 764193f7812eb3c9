// The spectrogram map writer: levels, rows and column spectra of hand-made frames against values
// computed from their definitions, the per-column maxima across frames and sources, rates and
// the finishing of the grids; and a sweep through the map stream, whose peak moves row by row.

#include "offline/SpectrogramMapWriter.h"
#include "spectrum/DftOracle.h"
#include "spectrum/SpecTestSignals.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using wek::offline::SpectrogramMap;
using wek::offline::SpectrogramMapWriter;

namespace
{
constexpr float floorDb = -200.0f;

/** A hand-made frame of size N: bin i of the left channel holds left (i) (real), the right
    channel right (i) (imaginary), so that |L + R| = |L - R| = sqrt (l^2 + r^2). */
struct HandFrame
{
    std::vector<float> left, right;
    int n;

    HandFrame (int size, const std::function<float (int)>& l, const std::function<float (int)>& r)
        : left ((std::size_t) size + 2), right ((std::size_t) size + 2), n (size)
    {
        for (int i = 0; i <= size / 2; ++i)
            left[2 * (std::size_t) i] = l (i), right[2 * (std::size_t) i + 1] = r (i);
    }

    wek::fft::StereoFftFrame frame() const { return { left.data(), right.data(), n, n / 4, 1.0f, 0 }; }

    /** Levels in dB of the five views at bin i, in double precision from the definitions. */
    std::array<double, 5> levels (int i) const
    {
        const auto l = std::abs (left[2 * (std::size_t) i]) / n, r = std::abs (right[2 * (std::size_t) i + 1]) / n;
        const auto both = std::hypot (l, r) / 2;
        const auto db = [] (double a) { return a > 0.0 ? std::max (20.0 * std::log10 (a), -200.0) : -200.0; };
        return { db ((l + r) / 2), db (l), db (r), db (both), db (both) };
    }
};

SpectrogramMap makeMap (std::uint64_t columns, std::uint64_t rows)
{
    SpectrogramMap map;
    map.columns = columns;
    map.rows = SpectrogramMap::clampRows (rows);
    map.fftSize = 2048;
    return map;
}

const std::vector<float>& grid (const SpectrogramMap& map, int view)
{
    const std::vector<float>* grids[] { &map.stView, &map.leftView, &map.rightView, &map.midView, &map.sideView };
    return *grids[view];
}

float cell (const SpectrogramMap& map, int view, std::uint64_t row, std::uint64_t column)
{
    return grid (map, view)[(std::size_t) (row * map.columns + column)];
}

/** Expected row value of a frame: the dB levels interpolated at the row's position on the bins. */
double expectedRow (const HandFrame& f, int view, double rate, std::uint64_t row, std::uint64_t rows)
{
    const auto frequency = SpectrogramMap::rowFrequency (row, rows);
    const auto binWidth = (double) ((float) rate / (float) f.n);
    if (frequency > rate / 2)
        return floorDb;
    const auto p = std::clamp (frequency / binWidth, 1.0, (double) (f.n / 2));
    const auto lo = (int) std::floor (p);
    const auto hi = std::min (lo + 1, f.n / 2);
    const auto a = f.levels (lo)[(std::size_t) view], b = f.levels (hi)[(std::size_t) view];
    return a + (b - a) * (p - lo);
}
} // namespace

TEST (SpectrogramMapWriter, RowsAndSpectraFollowTheFrameLevels)
{
    constexpr std::uint64_t columns = 3, rows = 120;
    constexpr double rate = 48000.0;
    auto map = makeMap (columns, rows);
    SpectrogramMapWriter writer (map);

    // A falling spectrum on the left, a rising one on the right, one empty bin.
    const HandFrame frame (1024, [] (int i) { return i == 7 ? 0.0f : 400.0f / (1.0f + (float) i); },
                           [] (int i) { return 0.5f * (float) i; });
    writer.addFrameAtColumn (frame.frame(), rate, 1);
    // Only a column's first frame allocates (its bucket); later frames, at any rate, do not.
    auto copy = makeMap (columns, rows);
    SpectrogramMapWriter second (copy);
    second.addFrameAtColumn (frame.frame(), rate, 1);
    EXPECT_REALTIME_SAFE (second.addFrameAtColumn (frame.frame(), 44100.0, 1); second.addFrameAtColumn (frame.frame(), rate, 1));
    writer.finish();

    EXPECT_EQ (map.columns, columns);
    EXPECT_EQ (map.bins, 513u);
    EXPECT_EQ (map.fftSize, 1024u);
    EXPECT_EQ (map.sampleRate, rate);
    EXPECT_EQ (map.columnFrameCounts, (std::vector<std::int32_t> { 0, 1, 0 }));
    ASSERT_EQ (map.columnSpectra.size(), 3u * 513u);
    for (int i = 0; i <= 512; ++i)
        ASSERT_NEAR (map.columnSpectra[513 + (std::size_t) i], frame.levels (i)[0], 1.0e-3) << "bin " << i;
    EXPECT_EQ (map.columnSpectra[0], floorDb);

    for (int view = 0; view < 5; ++view)
    {
        SCOPED_TRACE (view);
        ASSERT_EQ (grid (map, view).size(), (std::size_t) (rows * columns));
        for (std::uint64_t row = 0; row < rows; ++row)
        {
            ASSERT_NEAR (cell (map, view, row, 1), expectedRow (frame, view, rate, row, rows), 1.0e-3) << "row " << row;
            ASSERT_EQ (cell (map, view, row, 0), floorDb);
            ASSERT_EQ (cell (map, view, row, 2), floorDb);
        }
    }
    // The bottom rows lie below the first bin and read bin 1.
    EXPECT_NEAR (cell (map, 1, rows - 1, 1), frame.levels (1)[1], 1.0e-3);
}

TEST (SpectrogramMapWriter, ColumnsKeepTheHighestLevelOfEveryFrameAndSource)
{
    constexpr std::uint64_t rows = 64;
    auto map = makeMap (2, rows);
    SpectrogramMapWriter writer (map);

    const HandFrame quietLow (2048, [] (int i) { return i < 100 ? 50.0f : 1.0f; }, [] (int) { return 1.0f; });
    const HandFrame loudHigh (2048, [] (int i) { return i >= 100 ? 300.0f : 2.0f; }, [] (int) { return 1.0f; });
    writer.addFrameAtColumn (quietLow.frame(), 48000.0, 0);
    writer.addFrameAtColumn (loudHigh.frame(), 48000.0, 0);
    // The second source, read at 96 kHz, lands in the same column; its rows are placed by
    // absolute frequency, its spectrum on the 48 kHz grid of the map (bin j at j / 2 of its own).
    const HandFrame fast (2048, [] (int i) { return 10.0f + (float) i; }, [] (int) { return 0.0f; });
    writer.addFrameAtColumn (fast.frame(), 96000.0, 0);
    writer.finish();

    EXPECT_EQ (map.sampleRate, 48000.0);
    EXPECT_EQ (map.columnFrameCounts[0], 3);
    for (std::uint64_t row = 0; row < rows; ++row)
        for (int view = 0; view < 5; ++view)
        {
            const auto expected = std::max ({ expectedRow (quietLow, view, 48000.0, row, rows), expectedRow (loudHigh, view, 48000.0, row, rows),
                                              expectedRow (fast, view, 96000.0, row, rows) });
            ASSERT_NEAR (cell (map, view, row, 1 - 1), expected, 1.0e-3) << "row " << row << " view " << view;
        }
    for (int j = 0; j <= 1024; ++j)
    {
        const auto half = j / 2;
        const auto a = fast.levels (half)[0], b = fast.levels (std::min (half + 1, 1024))[0];
        const auto fastLevel = a + (b - a) * (j / 2.0 - half);
        const auto expected = std::max ({ quietLow.levels (j)[0], loudHigh.levels (j)[0], fastLevel });
        ASSERT_NEAR (map.columnSpectra[(std::size_t) j], expected, 1.0e-3) << "bin " << j;
    }
    EXPECT_EQ (map.columnFrameCounts[1], 0);
    EXPECT_EQ (cell (map, 0, 5, 1), floorDb);
}

TEST (SpectrogramMapWriter, RowsAboveTheNyquistFrequencyStayEmpty)
{
    constexpr std::uint64_t rows = 100;
    auto map = makeMap (1, rows);
    SpectrogramMapWriter writer (map);
    const HandFrame frame (1024, [] (int) { return 100.0f; }, [] (int) { return 100.0f; });
    writer.addFrameAtColumn (frame.frame(), 32000.0, 0);
    writer.finish();
    int above = 0;
    for (std::uint64_t row = 0; row < rows; ++row)
    {
        const auto value = cell (map, 0, row, 0);
        if (SpectrogramMap::rowFrequency (row, rows) > 16000.0)
        {
            EXPECT_EQ (value, floorDb);
            ++above;
        }
        else
        {
            EXPECT_GT (value, -60.0f);
        }
    }
    EXPECT_GT (above, 2);
}

TEST (SpectrogramMapWriter, InvalidFramesAndEmptyRuns)
{
    auto map = makeMap (4, 10);
    SpectrogramMapWriter writer (map);
    const HandFrame frame (512, [] (int) { return 1.0f; }, [] (int) { return 1.0f; });
    writer.addFrameAtColumn (frame.frame(), 0.0, 0);
    writer.addFrameAtColumn (frame.frame(), -1.0, 0);
    writer.addFrameAtColumn (frame.frame(), 48000.0, 4);
    auto degenerate = frame.frame();
    degenerate.fftSize = 1;
    writer.addFrameAtColumn (degenerate, 48000.0, 0);
    for (std::uint64_t c = 0; c < 4; ++c)
        EXPECT_EQ (writer.bucket (c), nullptr);
    EXPECT_EQ (map.sampleRate, 0.0);

    // A run without frames: every count 0, every cell at the floor, no column spectra.
    writer.finish();
    EXPECT_EQ (map.columnFrameCounts, std::vector<std::int32_t> (4, 0));
    EXPECT_TRUE (map.columnSpectra.empty());
    for (int view = 0; view < 5; ++view)
        EXPECT_EQ (grid (map, view), std::vector<float> (40, floorDb));

    // A column whose spectrum has another length than the final bin count keeps its rows only.
    auto mixed = makeMap (2, 10);
    SpectrogramMapWriter mixedWriter (mixed);
    mixedWriter.addFrameAtColumn (frame.frame(), 48000.0, 0);
    const HandFrame larger (1024, [] (int) { return 2.0f; }, [] (int) { return 2.0f; });
    mixedWriter.addFrameAtColumn (larger.frame(), 48000.0, 1);
    mixedWriter.finish();
    EXPECT_EQ (mixed.bins, 513u);
    EXPECT_EQ (mixed.columnSpectra[0], floorDb);
    EXPECT_GT (mixed.columnSpectra[513], -100.0f);
    EXPECT_GT (cell (mixed, 0, 5, 0), -100.0f);
}

TEST (SpectrogramMapWriter, SweepPeakMovesRowByRow)
{
    // A full-scale logarithmic sweep from 40 Hz to 16 kHz over 8 s, read through the map stream
    // the way the map pass reads a source: frames every column, placed by their centre.
    constexpr double rate = 48000.0, seconds = 8.0, f0 = 40.0, f1 = 16000.0;
    constexpr int n = 4096;
    constexpr std::uint64_t columns = 160, rows = 240;
    const auto length = (int) (rate * seconds);
    const auto k = std::log (f1 / f0) / seconds;
    const auto frequencyAt = [&] (double t) { return f0 * std::exp (k * t); };
    juce::AudioBuffer<float> source (2, length + n / 2);
    source.clear();
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        const auto x = (float) std::sin (2.0 * std::numbers::pi * f0 * (std::exp (k * t) - 1.0) / k);
        source.setSample (0, i, x);
        source.setSample (1, i, x);
    }

    auto map = makeMap (columns, rows);
    SpectrogramMapWriter writer (map);
    wek::spec::SpecProcessor spec;
    spec.prepare (rate);
    const auto hop = std::max (1, (int) std::llround (rate * seconds / (double) columns));
    std::vector<double> centreTimes (columns, -1.0);
    for (int p = 0; p < source.getNumSamples(); p += 4096)
    {
        const auto count = std::min (4096, source.getNumSamples() - p);
        float* channels[] { source.getWritePointer (0, p), source.getWritePointer (1, p) };
        const juce::AudioBuffer<float> block (channels, 2, count);
        spec.processOfflineMapBlock (block, n, hop, [&] (const wek::fft::StereoFftFrame& frame)
        {
            const auto centre = p + frame.endOffset - n / 2;
            if (centre < 0 || centre >= length)
                return;
            const auto column = std::min<std::uint64_t> (columns - 1, (std::uint64_t) std::floor ((double) centre / length * columns));
            writer.addFrameAtColumn (frame, rate, column);
            centreTimes[column] = centre / rate;
        });
    }
    writer.finish();

    // Every column got a frame, from the first on.
    for (std::uint64_t c = 0; c < columns; ++c)
        ASSERT_GE (map.columnFrameCounts[c], 1) << "column " << c;

    int previousPeak = (int) rows;
    for (std::uint64_t c = 2; c + 2 < columns; ++c)
    {
        int peak = 0;
        for (std::uint64_t row = 1; row < rows; ++row)
            if (cell (map, 0, row, c) > cell (map, 0, (std::uint64_t) peak, c))
                peak = (int) row;
        // The row nearest the sweep's frequency at the centre of the column's frame.
        const auto f = frequencyAt (centreTimes[c]);
        int nearest = 0;
        for (std::uint64_t row = 1; row < rows; ++row)
            if (std::abs (std::log (SpectrogramMap::rowFrequency (row, rows) / f)) < std::abs (std::log (SpectrogramMap::rowFrequency ((std::uint64_t) nearest, rows) / f)))
                nearest = (int) row;
        EXPECT_LE (std::abs (peak - nearest), 1) << "column " << c << " at " << f << " Hz";
        EXPECT_LE (peak, previousPeak) << "column " << c;
        previousPeak = peak;
        // A full-scale sine reads -6 dB on the map's scale. Higher up, the sweep moves by many
        // bins within one frame and spreads its energy over them, so only the position counts.
        if (f < 1000.0)
            EXPECT_NEAR (cell (map, 0, (std::uint64_t) peak, c), -6.02f, 1.0f) << "column " << c;
        EXPECT_LT (cell (map, 4, (std::uint64_t) peak, c), -150.0f);
    }
    EXPECT_LT (previousPeak, (int) rows / 6);
}

TEST (SpectrogramMapWriter, SineRowsMatchABruteForceDft)
{
    // One Gaussian frame of a full-scale sine centred on bin 43 (left) and the same sine at half
    // the amplitude and another phase (right), through the map stream and the writer, against a
    // double-precision DFT of the same samples and the row rule applied to it.
    constexpr int n = 2048, bin = 43;
    constexpr double rate = 48000.0;
    constexpr std::uint64_t rows = 1080;
    const auto source = wek::test::makeStereo (n, wek::test::binSine (bin, n), wek::test::binSine (bin, n, 0.5, 1.3));

    auto map = makeMap (1, rows);
    SpectrogramMapWriter writer (map);
    wek::spec::SpecProcessor spec;
    spec.prepare (rate);
    int frames = 0;
    spec.processOfflineMapBlock (source, n, n, [&] (const wek::fft::StereoFftFrame& frame) { writer.addFrameAtColumn (frame, rate, 0); ++frames; });
    writer.finish();
    ASSERT_EQ (frames, 1);

    const auto window = wek::test::gaussianWindow (n);
    const auto left = wek::test::windowedDft (wek::test::channelOf (source, 0), 0, window);
    const auto right = wek::test::windowedDft (wek::test::channelOf (source, 1), 0, window);
    const auto levels = [&] (int i)
    {
        const auto scale = 1.0 / (wek::test::coherentGain (window) * n);
        const auto l = std::abs (left[(std::size_t) i]) * scale, r = std::abs (right[(std::size_t) i]) * scale;
        const auto m = std::abs (left[(std::size_t) i] + right[(std::size_t) i]) / 2 * scale;
        const auto s = std::abs (left[(std::size_t) i] - right[(std::size_t) i]) / 2 * scale;
        const auto db = [] (double a) { return a > 0.0 ? std::max (20.0 * std::log10 (a), -200.0) : -200.0; };
        return std::array<double, 5> { db ((l + r) / 2), db (l), db (r), db (m), db (s) };
    };

    int compared = 0;
    for (std::uint64_t row = 0; row < rows; ++row)
    {
        const auto p = std::clamp (SpectrogramMap::rowFrequency (row, rows) / (rate / n), 1.0, (double) (n / 2));
        const auto lo = (int) std::floor (p), hi = std::min (lo + 1, n / 2);
        for (int view = 0; view < 5; ++view)
        {
            const auto expected = levels (lo)[(std::size_t) view] + (levels (hi)[(std::size_t) view] - levels (lo)[(std::size_t) view]) * (p - lo);
            // Far from the tone the float transform's rounding noise decides the level.
            if (expected < -100.0)
                continue;
            ++compared;
            ASSERT_NEAR (cell (map, view, row, 0), expected, 0.01) << "row " << row << " view " << view;
        }
    }
    EXPECT_GT (compared, 100);

    // The row nearest the tone reads the map scale of a full-scale sine: -6.02 dB left, -12.04 right.
    std::uint64_t nearest = 0;
    for (std::uint64_t row = 1; row < rows; ++row)
        if (std::abs (SpectrogramMap::rowFrequency (row, rows) - bin * rate / n) < std::abs (SpectrogramMap::rowFrequency (nearest, rows) - bin * rate / n))
            nearest = row;
    EXPECT_NEAR (cell (map, 1, nearest, 0), -6.02f, 0.1f);
    EXPECT_NEAR (cell (map, 2, nearest, 0), -12.04f, 0.1f);
}
