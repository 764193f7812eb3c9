#pragma once

#include "engines/SpecProcessor.h"
#include "engines/StereoFftFrame.h"
#include "offline/SpectrogramMap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace wek::offline
{
/** Builds the SpectrogramMap of one offline spectrum analysis from the Gaussian frames of the map
    pass. Per column it keeps the highest level seen in every FFT bin (ST) and in every frequency
    row (ST, L, R, M, S); finish() copies these maxima into the map's grids. A column that never
    received a frame stays at the map's -200 dB floor.

    Made by the driver for one run, with the map's column and row counts at that moment; lives on
    the worker thread and is discarded after finish(). Memory per touched column, allocated on its
    first frame: N/2 + 1 + 5 x rows floats. */
class SpectrogramMapWriter
{
public:
    /** One column's maxima, in dB. */
    struct Bucket
    {
        /** Highest ST level per FFT bin, on the bin grid of the map's sample rate. */
        std::vector<float> spectrum;
        /** Highest level per map row, for ST, L, R, M, S. */
        std::array<std::vector<float>, wek::spec::numChannelViews> views;
        /** Frames added to this column. */
        std::int32_t frameCount = 0;
    };

    /** [worker thread] A writer for `map` (owned by the caller, outliving the writer) with one empty
        slot per column of the map. Allocates its slots and its per-frame scratch. */
    explicit SpectrogramMapWriter (SpectrogramMap& map);

    /** [worker thread] Adds one frame of a source read at `sampleRate` (Hz) to `column`. Ignored when
        the rate is not positive, N is below 2, the column is out of range or the map has no rows.
        The map's sample rate becomes the first frame's; its FFT size and bin count follow every
        frame. Allocates only on a column's first frame. */
    void addFrameAtColumn (const wek::fft::StereoFftFrame& frame, double sampleRate, std::uint64_t column);

    /** [worker thread] Sizes the map's grids (every cell -200 dB, every count 0) and copies each
        column's maxima and frame count into them. Call once, after the last frame. */
    void finish();

    /** [worker thread] The slot of a column (null until its first frame), for inspection. */
    const Bucket* bucket (std::uint64_t column) const noexcept;

private:
    /** Row positions on the bin grid of one frame size and rate: lo, and the weight of lo + 1. */
    struct RowPosition
    {
        int lo = 0, hi = 0;
        float fraction = 0.0f;
        bool valid = false;
    };

    void placeRows (double sampleRate, int fftSize);

    SpectrogramMap* map;
    std::uint64_t columns;
    std::uint64_t rows;
    std::vector<std::unique_ptr<Bucket>> buckets;
    /** Per bin of the frame being added: the levels in dB of ST, L, R, M, S, one view after the
        other (view v's bins from v x maxBins), so that the level loop vectorises. */
    std::vector<float> binLevels;
    /** Row frequencies in Hz, top row first. */
    std::vector<double> rowFrequencies;
    /** Row positions for placedRate and placedFftSize. */
    std::vector<RowPosition> rowPositions;
    double placedRate = 0.0;
    int placedFftSize = 0;
};
} // namespace wek::offline
