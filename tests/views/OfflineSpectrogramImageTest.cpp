/*
 * Checks how renderOfflineSpectrogram turns a SpectrogramMap into an opaque RGB image, and when
 * takesDirectCopy lets it copy a grid cell for cell. silentMap builds a map that passes
 * isDrawableMap with every cell at the floor level. plainSettings picks a monitor mode on a -96..0
 * dB range. Each test raises a few cells and finds them with litPixels, which lists every pixel
 * that differs from the palette background. The cases cover the channel-pair split, loudest-cell
 * picking in high quality, stereo read from the per-bin column spectra, time spans and gaps,
 * time-range zoom, the Nyquist cut-off, the grey scale, and refusal of damaged maps.
 */
#include "ui/Palette.h"
#include "views/OfflineSpectrogramImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using wek::offline::SpectrogramMap;
using namespace wek::spec;

// The map's floor level: every cell left at it must render as exact background, which is why
// litPixels can count the raised cells alone.
constexpr float silent = SpectrogramMap::floorDb;

/** A consistent map of columns x rows, every cell silent, every column with one frame, one span
    over the whole timeline; an FFT of 512 at the given rate. */
SpectrogramMap silentMap (std::uint64_t columns, std::uint64_t rows, double rate = 48000.0)
{
    SpectrogramMap map;
    map.columns = columns;
    map.rows = rows;
    map.fftSize = 512;
    // 257 is 512 / 2 + 1, the bin count that fits an FFT of 512; the refusal case sets 256 to
    // break exactly this.
    map.bins = 257;
    map.sampleRate = rate;
    // One frame per column marks each column as holding data; a count of 0 makes a column empty,
    // as the gap and sparse cases use.
    map.columnFrameCounts.assign (columns, 1);
    map.timeSpans = { { 0.0, 1.0 } };
    // Column spectra keep each column's bins together: bin k of column c sits at c * bins + k.
    map.columnSpectra.assign (map.bins * columns, silent);
    // The five view grids are row-major, rows x columns: row r, column c sits at r * columns + c.
    for (auto* grid : { &map.stView, &map.leftView, &map.rightView, &map.midView, &map.sideView })
        grid->assign (rows * columns, silent);
    return map;
}

/** Settings with no tilt, a range of -96..0 dB (0 dB is white), the colour map, an unzoomed
    hybrid axis and the given monitor mode. */
OfflineMapSettings plainSettings (int monitorMode, bool highQuality = false)
{
    OfflineMapSettings s;
    // The tests pass mode 0 for stereo, 1 for the left/right pair and 2 for left only.
    s.channels = monitorChannels ((float) monitorMode);
    s.colours.rangeLow = -96.0f;
    s.colours.rangeTop = 0.0f;
    s.colours.slope = 0.0f;
    s.highQuality = highQuality;
    return s;
}

// Opaque white, the colour expected for a cell at 0 dB, the top of the range.
const juce::Colour white { 0xffffffff };

/** The pixels of an image that are not the background, as (x, y) pairs. */
std::vector<std::pair<int, int>> litPixels (const juce::Image& image)
{
    // Scans row by row, so pairs come out ordered by y and then by x.
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != wek::ui::background)
                lit.emplace_back (x, y);
    return lit;
}
} // namespace

TEST (OfflineSpectrogramImage, UnzoomedChannelViewsCopyTheirGridCellForCell)
{
    // An 8 x 16 image for an 8 x 16 map allows the direct copy; x is the column and y the row, so
    // row 3, column 5 lands at pixel (5, 3).
    auto map = silentMap (8, 16);
    map.leftView[3 * 8 + 5] = 0.0f;    // row 3, column 5: full scale
    map.leftView[10 * 8 + 2] = -48.0f; // half way up the range
    const auto s = plainSettings (2);  // L
    ASSERT_TRUE (takesDirectCopy (map, s, 8, 16));
    const auto image = renderOfflineSpectrogram (map, s, 8, 16);
    EXPECT_EQ (image.getFormat(), juce::Image::RGB);
    EXPECT_EQ (image.getPixelAt (5, 3), white);
    EXPECT_EQ (image.getPixelAt (2, 10), wek::spec::display::spectrogramColour (-48.0f, 0.0f, s.colours));
    // Only the two raised cells may differ from the background.
    EXPECT_EQ (litPixels (image).size(), 2u);
}

TEST (OfflineSpectrogramImage, PairModesSplitTheImageIntoHalves)
{
    auto map = silentMap (8, 16);
    map.leftView[3 * 8 + 5] = 0.0f;
    map.rightView[4 * 8 + 1] = 0.0f;
    const auto s = plainSettings (1); // LR: left on top, right below

    // At 32 pixel rows, each half is 16 tall, exactly the map's rows, so both halves still copy
    // directly.
    ASSERT_TRUE (takesDirectCopy (map, s, 8, 32));
    const auto even = renderOfflineSpectrogram (map, s, 8, 32);
    EXPECT_EQ (even.getPixelAt (5, 3), white);
    EXPECT_EQ (even.getPixelAt (1, 16 + 4), white) << "row 4 of the bottom half";
    EXPECT_EQ (litPixels (even).size(), 2u);

    // An odd height resamples: the top half keeps 16 rows, the bottom half gets 17.
    EXPECT_FALSE (takesDirectCopy (map, s, 8, 33));
    // Resampling need not give exact white, so this only asks for near-full brightness and for
    // each loud cell to stay in its own column and half.
    const auto odd = renderOfflineSpectrogram (map, s, 8, 33);
    EXPECT_GT (odd.getPixelAt (5, 3).getBrightness(), 0.99f);
    for (const auto& [x, y] : litPixels (odd))
        EXPECT_TRUE ((x == 5 && y < 16) || (x == 1 && y >= 16)) << x << "," << y;
}

// 64 columns into 8 pixels gives 8 columns per pixel. A blend of columns 11 and 12 misses column
// 13 at 0 dB, so the plain render stays background. High quality takes the loudest of all 8 and
// shows white.
TEST (OfflineSpectrogramImage, HighQualityShowsTheLoudestCellAPixelCovers)
{
    // 64 columns into 8 pixels: pixel 1 covers columns 8..15 and blends columns 11 and 12.
    auto map = silentMap (64, 16);
    map.leftView[6 * 64 + 13] = 0.0f;
    const auto plain = renderOfflineSpectrogram (map, plainSettings (2, false), 8, 16);
    EXPECT_TRUE (litPixels (plain).empty()) << "the blend misses a lone loud column";
    const auto fine = renderOfflineSpectrogram (map, plainSettings (2, true), 8, 16);
    EXPECT_EQ (fine.getPixelAt (1, 6), white);
    EXPECT_EQ (litPixels (fine).size(), 1u);

    // The same along the frequency axis: 64 rows into 8 pixel rows.
    auto tall = silentMap (8, 64);
    // Row 29 falls in pixel row 3, because 64 / 8 = 8 map rows per pixel and 29 / 8 = 3.
    tall.leftView[29 * 8 + 3] = 0.0f;
    EXPECT_TRUE (litPixels (renderOfflineSpectrogram (tall, plainSettings (2, false), 8, 8)).empty());
    const auto tallFine = renderOfflineSpectrogram (tall, plainSettings (2, true), 8, 8);
    EXPECT_EQ (tallFine.getPixelAt (3, 3), white) << "pixel row 3 covers map rows 24..31";
    // High quality may light a neighbouring x, so only the pixel row is pinned.
    for (const auto& [x, y] : litPixels (tallFine))
        EXPECT_EQ (y, 3) << x; // pixel 2 blends columns 2 and 3 and so counts column 3 in as well
}

TEST (OfflineSpectrogramImage, StereoReadsTheColumnSpectraByBin)
{
    auto map = silentMap (8, 64);
    const auto binWidth = 48000.0 / 512.0;
    // The bin width is 48000 / 512 = 93.75 Hz; 1000 / 93.75 = 10.67 rounds to bin 11, about 1031
    // Hz.
    const auto bin1k = (std::size_t) std::lround (1000.0 / binWidth);
    for (std::size_t c = 0; c < 8; ++c)
        map.columnSpectra[c * map.bins + bin1k] = 0.0f;
    map.stView.assign (map.stView.size(), -48.0f); // the grid must not be what is drawn
    const auto s = plainSettings (0);
    // Stereo here is not a direct copy even though the image matches the grid size.
    EXPECT_FALSE (takesDirectCopy (map, s, 8, 64));
    const auto image = renderOfflineSpectrogram (map, s, 8, 64);

    // The brightest row is the one whose centre lies nearest the loud bin.
    int brightest = -1;
    float level = -1.0f;
    for (int y = 0; y < 64; ++y)
        if (const auto b = image.getPixelAt (3, y).getBrightness(); b > level)
            level = b, brightest = y;
    // Maps the row centre back to a frequency on the hybrid 20..20000 Hz scale, with the fraction
    // measured from the bottom. One bin of tolerance allows for the row grid being coarser than
    // the bins.
    const auto f = wek::frequency_scale::frequencyAt (wek::frequency_scale::Scale::hybrid, 20.0f, 20000.0f,
                                                      1.0f - ((float) brightest + 0.5f) / 64.0f);
    EXPECT_NEAR (f / binWidth, (double) bin1k, 1.0) << f;
    EXPECT_EQ (image.getPixelAt (3, 0), wek::ui::background) << "far from the bin the spectra are silent";
}

TEST (OfflineSpectrogramImage, TimeSpansGapsAndEmptyColumns)
{
    // Two regions with silence between them: columns 2 and 3 lie outside both spans.
    auto gaps = silentMap (8, 16);
    // Across 8 columns, 0..0.25 is columns 0-1 and 0.5..1 is columns 4-7; the zero frame counts
    // for columns 2 and 3 match that gap.
    gaps.timeSpans = { { 0.0, 0.25 }, { 0.5, 1.0 } };
    gaps.columnFrameCounts = { 1, 1, 0, 0, 1, 1, 1, 1 };
    gaps.leftView.assign (gaps.leftView.size(), 0.0f);
    // The whole left grid is at 0 dB, so every pixel inside a span is white, while gap pixels stay
    // background despite their loud cells.
    const auto gapImage = renderOfflineSpectrogram (gaps, plainSettings (2, true), 8, 16);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ (gapImage.getPixelAt (x, 8), x == 2 || x == 3 ? wek::ui::background : white) << x;

    // A column without frames inside a span shows its neighbours' blend.
    auto sparse = silentMap (8, 16);
    // Column 3 has no frames but lies inside the single span. Its pixel takes the blend of columns
    // 2 and 4, both at -48 dB, and so shows -48 dB's colour.
    sparse.columnFrameCounts[3] = 0;
    for (std::size_t r = 0; r < 16; ++r)
        sparse.leftView[r * 8 + 2] = sparse.leftView[r * 8 + 4] = -48.0f;
    const auto s = plainSettings (2);
    // One empty column is enough to rule out the direct copy.
    EXPECT_FALSE (takesDirectCopy (sparse, s, 8, 16));
    const auto image = renderOfflineSpectrogram (sparse, s, 8, 16);
    EXPECT_EQ (image.getPixelAt (3, 8), wek::spec::display::spectrogramColour (-48.0f, 0.0f, s.colours));
}

TEST (OfflineSpectrogramImage, TheTimeRangeZoomsIntoTheTimeline)
{
    auto map = silentMap (8, 16);
    for (std::size_t r = 0; r < 16; ++r)
        map.leftView[r * 8 + 4] = 0.0f;
    auto s = plainSettings (2);
    // Showing 0.5..1 of the timeline over 4 pixels puts columns 4..7 at one column per pixel, so
    // pixel 2 is column 6 and stays silent.
    s.timeStart = 0.5f;
    s.timeEnd = 1.0f;
    const auto image = renderOfflineSpectrogram (map, s, 4, 16);
    EXPECT_EQ (image.getPixelAt (0, 8), white) << "the first pixel of the second half is column 4";
    EXPECT_EQ (image.getPixelAt (2, 8), wek::ui::background);
}

TEST (OfflineSpectrogramImage, RowsAboveHalfTheRateStayBackground)
{
    // At 44100 Hz the Nyquist frequency of 22050 Hz lies above the axis top of 20 kHz, so every
    // row is white. At 32000 Hz, rows whose centre exceeds 16000 Hz must stay background.
    for (const auto rate : { 44100.0, 32000.0 })
    {
        SCOPED_TRACE (rate);
        auto map = silentMap (8, 32, rate);
        map.leftView.assign (map.leftView.size(), 0.0f);
        const auto image = renderOfflineSpectrogram (map, plainSettings (2), 8, 32);
        for (int y = 0; y < 32; ++y)
        {
            const auto f = wek::frequency_scale::frequencyAt (wek::frequency_scale::Scale::hybrid, 20.0f, 20000.0f,
                                                              1.0f - ((float) y + 0.5f) / 32.0f);
            EXPECT_EQ (image.getPixelAt (0, y), f > rate / 2.0 ? wek::ui::background : white) << y;
        }
    }
}

TEST (OfflineSpectrogramImage, GreyScaleRunsFromBackgroundToWhite)
{
    auto map = silentMap (4, 8);
    map.leftView[2 * 4 + 0] = 0.0f;    // at the top of the range
    map.leftView[2 * 4 + 1] = -96.0f;  // at the bottom
    map.leftView[2 * 4 + 2] = -48.0f;  // half way
    auto s = plainSettings (2);
    // With the grey palette, -96 dB is the background colour and 0 dB is white. -48 dB, half way,
    // is 0x80 in each channel.
    s.colours.palette = ColourMap::greyScale;
    const auto image = renderOfflineSpectrogram (map, s, 4, 8);
    EXPECT_EQ (image.getPixelAt (0, 2), white);
    EXPECT_EQ (image.getPixelAt (1, 2), wek::ui::background) << "not black";
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff808080));
}

// Each case breaks one rule of an otherwise drawable map. The left grid is raised to 0 dB first so
// that any drawing would show, and a refused map must render without a single lit pixel.
TEST (OfflineSpectrogramImage, InconsistentMapsAreRefused)
{
    struct Case
    {
        const char* name;
        std::function<void (SpectrogramMap&)> damage;
    };
    const Case cases[] = {
        { "no columns", [] (SpectrogramMap& m) { m.columns = 0; } },
        { "no rate", [] (SpectrogramMap& m) { m.sampleRate = 0.0; } },
        { "one row", [] (SpectrogramMap& m) { m.rows = 1; } },
        { "FFT size not a power of two", [] (SpectrogramMap& m) { m.fftSize = 1000; m.bins = 501; } },
        { "bins that do not fit the FFT size", [] (SpectrogramMap& m) { m.bins = 256; } },
        { "frame counts short", [] (SpectrogramMap& m) { m.columnFrameCounts.pop_back(); } },
        { "column spectra short", [] (SpectrogramMap& m) { m.columnSpectra.pop_back(); } },
        { "a grid short", [] (SpectrogramMap& m) { m.sideView.pop_back(); } },
    };
    EXPECT_TRUE (wek::offline::isDrawableMap (silentMap (8, 16)));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto map = silentMap (8, 16);
        map.leftView.assign (map.leftView.size(), 0.0f);
        c.damage (map);
        EXPECT_FALSE (wek::offline::isDrawableMap (map));
        EXPECT_TRUE (litPixels (renderOfflineSpectrogram (map, plainSettings (2), 8, 16)).empty());
    }
}

// mapRowPosition inverts rowFrequency for any row count from 2 up, within 1e-6. A frequency below
// the axis pins to the bottom row (5 Hz gives 99 of 100 rows), and one above it pins to row 0.
TEST (OfflineSpectrogramImage, RowPositionsMatchTheMapsRowFrequencies)
{
    for (const std::uint64_t rows : { 2u, 17u, 300u })
        for (std::uint64_t r = 0; r < rows; ++r)
            ASSERT_NEAR (wek::offline::mapRowPosition (SpectrogramMap::rowFrequency (r, rows), rows), (double) r, 1e-6)
                << rows << " " << r;
    EXPECT_EQ (wek::offline::mapRowPosition (5.0, 100), 99.0);
    EXPECT_EQ (wek::offline::mapRowPosition (30000.0, 100), 0.0);
}
