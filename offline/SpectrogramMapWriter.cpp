/*
 * Builds a spectrogram map column by column from stereo FFT frames. Each added frame is turned
 * into dB levels for five channel views per bin, and these are folded into the frame's column
 * bucket, keeping the highest level per cell across frames. The column spectrum is resampled onto
 * the bin grid of the map's rate. Each row reads a linear interpolation between two bins, whose
 * positions placeRows caches per rate and FFT size. finish() is called once after the last frame
 * and copies the buckets into the map's flat grids.
 */
#include "offline/SpectrogramMapWriter.h"

#include "engines/FastDecibels.h"
#include "engines/VectorClones.h"

#include <algorithm>
#include <cmath>

namespace wek::offline
{
namespace
{
constexpr auto floorDb = SpectrogramMap::floorDb;
constexpr int views = wek::spec::numChannelViews;

/** dB of a squared amplitude with the map's floor: -200 for 0 (the engines' dB function, within
    1e-4 dB of the exact logarithm). */
inline float mapDecibels (float power) noexcept
{
    return std::max (wek::dsp::powerToDecibels (power), floorDb);
}
// Fixed stride between views in binLevels, so every view has the same slot whatever the frame's
// bin count.
constexpr auto maxBins = (std::size_t) wek::fft::StereoFftStream::maxBins;

/** The five views' levels in dB of every bin of a frame, at the map scale (squared: scaleSquared);
    view v's levels go to levels + v x maxBins. */
WEK_VECTOR_CLONES
void frameLevels (const float* __restrict left, const float* __restrict right, int bins, float scaleSquared,
                  float* __restrict levels) noexcept
{
    // M and S are half the sum and half the difference of the complex bins, so their power is
    // |sum|² / 4 times the scale. Example: L = R = 1 + 0i gives sum 2, 4 × 0.25 = 1, L's power,
    // and S = 0.
    const auto quarter = 0.25f * scaleSquared;
    for (int i = 0; i < bins; ++i)
    {
        // Bins are interleaved real, imaginary: bin i sits at 2i and 2i + 1.
        const auto lr = left[2 * i], li = left[2 * i + 1], rr = right[2 * i], ri = right[2 * i + 1];
        const auto l = (lr * lr + li * li) * scaleSquared;
        const auto r = (rr * rr + ri * ri) * scaleSquared;
        const auto sumRe = lr + rr, sumIm = li + ri, differenceRe = lr - rr, differenceIm = li - ri;
        // ST is the mean of the two amplitudes, not of the powers.
        const auto st = 0.5f * (std::sqrt (l) + std::sqrt (r));
        // Example: l = 1 and r = 0 give st = 0.5, so ST's power is 0.25, about 6 dB under L.
        levels[i] = mapDecibels (st * st);
        levels[maxBins + (std::size_t) i] = mapDecibels (l);
        levels[2 * maxBins + (std::size_t) i] = mapDecibels (r);
        levels[3 * maxBins + (std::size_t) i] = mapDecibels ((sumRe * sumRe + sumIm * sumIm) * quarter);
        levels[4 * maxBins + (std::size_t) i] = mapDecibels ((differenceRe * differenceRe + differenceIm * differenceIm) * quarter);
    }
}
} // namespace

SpectrogramMapWriter::SpectrogramMapWriter (SpectrogramMap& target)
    : map (&target),
      columns (target.columns),
      rows (target.rows)
{
    // One null slot per column; a bucket is only allocated on its column's first frame.
    buckets.resize ((std::size_t) columns);
    // Sized for the largest bin count, so any accepted frame fits.
    binLevels.resize ((std::size_t) views * maxBins);
    rowFrequencies.resize ((std::size_t) rows);
    // Row frequencies depend only on the row count and are computed once; their bin positions
    // follow each rate and size.
    for (std::uint64_t row = 0; row < rows; ++row)
        rowFrequencies[(std::size_t) row] = SpectrogramMap::rowFrequency (row, rows);
    rowPositions.resize ((std::size_t) rows);
}

const SpectrogramMapWriter::Bucket* SpectrogramMapWriter::bucket (std::uint64_t column) const noexcept
{
    return column < buckets.size() ? buckets[(std::size_t) column].get() : nullptr;
}

void SpectrogramMapWriter::placeRows (double sampleRate, int fftSize)
{
    // Both cached values start at 0, and addFrameAtColumn only calls with a positive rate and N >
    // 1, so the first call always computes.
    if (sampleRate == placedRate && fftSize == placedFftSize)
        return;
    placedRate = sampleRate;
    placedFftSize = fftSize;

    const auto half = fftSize / 2;
    const auto binWidth = (float) sampleRate / (float) fftSize;
    const auto nyquist = (float) sampleRate * 0.5f;
    for (std::size_t row = 0; row < rowPositions.size(); ++row)
    {
        const auto frequency = rowFrequencies[row];
        auto& position = rowPositions[row];
        // Rows above the Nyquist frequency stay invalid and are written at the floor.
        position.valid = binWidth > 0.0f && (double) nyquist >= frequency;
        if (! position.valid)
            continue;
        // Rows below the first bin read bin 1: bin 0 holds the DC offset, not the row's frequency.
        const auto p = std::clamp (frequency / (double) binWidth, 1.0, (double) half);
        // Example: 48000 Hz and N = 1024 give a bin width of 46.875; a 1000 Hz row gives p =
        // 21.33, lo 21, hi 22, fraction 0.33.
        position.lo = (int) std::floor (p);
        // At p = half, hi stays at half, so no read passes the last bin.
        position.hi = std::min (position.lo + 1, half);
        position.fraction = (float) (p - position.lo);
    }
}

void SpectrogramMapWriter::addFrameAtColumn (const wek::fft::StereoFftFrame& frame, double sampleRate, std::uint64_t column)
{
    const auto n = frame.fftSize;
    if (! (sampleRate > 0.0) || n <= 1 || column >= columns || rows == 0 || frame.left == nullptr || frame.right == nullptr
        || n > wek::fft::StereoFftStream::ringSize)
        return;

    // The first frame fixes the map's rate; frames at other rates are stretched onto its grid
    // below.
    if (! (map->sampleRate > 0.0))
        map->sampleRate = sampleRate;
    const auto half = n / 2;
    const auto bins = half + 1;
    // The last frame's size wins. finish copies a column spectrum only when its length equals this
    // bin count, so columns started at another size keep the floor.
    map->fftSize = (std::uint32_t) n;
    map->bins = (std::uint64_t) bins;

    auto& slot = buckets[(std::size_t) column];
    if (slot == nullptr)
    {
        slot = std::make_unique<Bucket>();
        slot->spectrum.assign ((std::size_t) bins, floorDb);
        for (auto& view : slot->views)
            view.assign ((std::size_t) rows, floorDb);
    }
    auto& target = *slot;
    // frameCount is incremented before the test, so first is true only for the column's first
    // frame.
    const auto first = ++target.frameCount == 1;

    // Map scale: |X| / (g N), half the scale of the averaged spectrum.
    const auto scale = 1.0f / (std::max (frame.windowGain, 1.0e-12f) * (float) n);
    // Squared, because frameLevels scales powers.
    frameLevels (frame.left, frame.right, bins, scale * scale, binLevels.data());
    const auto* stLevels = binLevels.data();

    const auto keep = [first] (float& held, float value) { held = first ? value : std::max (held, value); };

    // The column spectrum lies on the bin grid of the map's rate: bin j of that grid is bin
    // j x mapRate / rate of this frame.
    const auto stretch = map->sampleRate / sampleRate;
    const auto spectrumBins = std::min (target.spectrum.size(), (std::size_t) bins);
    for (std::size_t j = 0; j < spectrumBins; ++j)
    {
        const auto f = (double) j * stretch;
        auto value = floorDb;
        if (f <= (double) half)
        {
            const auto lo = (int) std::floor (f);
            const auto a = stLevels[lo];
            // Clamped at half so f = half reads only the last bin.
            const auto b = stLevels[std::min (lo + 1, half)];
            value = a + (b - a) * (float) (f - lo);
        }
        keep (target.spectrum[j], value);
    }

    placeRows (sampleRate, n);
    for (std::size_t row = 0; row < rowPositions.size(); ++row)
    {
        const auto& position = rowPositions[row];
        for (int v = 0; v < views; ++v)
        {
            auto value = floorDb;
            if (position.valid)
            {
                const auto* levels = binLevels.data() + (std::size_t) v * maxBins;
                const auto a = levels[position.lo];
                const auto b = levels[position.hi];
                // Interpolated in dB, between the two bins placeRows chose.
                value = a + (b - a) * position.fraction;
            }
            keep (target.views[(std::size_t) v][row], value);
        }
    }
}

void SpectrogramMapWriter::finish()
{
    auto& m = *map;
    m.columns = columns;
    const auto bins = (std::size_t) m.bins;
    const auto cells = (std::size_t) (rows * columns);
    m.columnFrameCounts.assign ((std::size_t) columns, 0);
    m.columnSpectra.assign ((std::size_t) columns * bins, floorDb);
    // Same view order as frameLevels writes: ST, L, R, M, S.
    std::array<std::vector<float>*, views> grids { &m.stView, &m.leftView, &m.rightView, &m.midView, &m.sideView };
    for (auto* grid : grids)
        grid->assign (cells, floorDb);

    for (std::size_t c = 0; c < buckets.size(); ++c)
    {
        const auto* b = buckets[c].get();
        // Untouched columns keep count 0 and floor cells.
        if (b == nullptr || b->frameCount == 0)
            continue;
        m.columnFrameCounts[c] = b->frameCount;
        if (bins != 0 && b->spectrum.size() == bins)
            std::copy (b->spectrum.begin(), b->spectrum.end(), m.columnSpectra.begin() + (std::ptrdiff_t) (c * bins));
        for (std::size_t v = 0; v < (std::size_t) views; ++v)
            for (std::size_t r = 0; r < (std::size_t) rows && r < b->views[v].size(); ++r)
                (*grids[v])[r * (std::size_t) columns + c] = b->views[v][r];
    }
}
} // namespace wek::offline
