#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wek::offline
{
/** One analysed segment of the timeline, as fractions 0..1 of the result's timeline. */
struct SpectrogramTimeSpan
{
    double start = 0.0;
    double end = 0.0;
};

/** The offline spectrogram of the spectrum page: time columns by frequency rows of per-view maxima
    in dB (floor -200 dB, which also marks a cell without data) on a 20 Hz..20 kHz row scale that
    is linear below 100 Hz and logarithmic above, with the full-resolution ST spectrum of each
    column. Filled on the worker thread; read-only once its result is published. */
struct SpectrogramMap
{
    /** Level of a cell without data, in dB. */
    static constexpr float floorDb = -200.0f;
    /** Bounds of the row count. */
    static constexpr std::uint64_t minimumRows = 2, maximumRows = 8193;

    /** Number of time columns, at least 1 once the driver set it. */
    std::uint64_t columns = 0;
    /** Number of frequency rows, 2..8193. */
    std::uint64_t rows = 2;
    /** FFT bins per column spectrum (N/2 + 1 of the frames written); 0 until the first frame. */
    std::uint64_t bins = 0;
    /** Rate of the first frame written, in Hz; the bin grid of columnSpectra refers to it. */
    double sampleRate = 0.0;
    /** The requested FFT size at creation; the size of the last frame written afterwards. */
    std::uint32_t fftSize = 0;
    /** FFT frames that fell into each column; 0 = no data. */
    std::vector<std::int32_t> columnFrameCounts;
    /** Parts of the timeline that sources covered, in analysis order. */
    std::vector<SpectrogramTimeSpan> timeSpans;
    /** Column-major: column c's bins at c * bins; highest ST level per bin, in dB. */
    std::vector<float> columnSpectra;
    /** Row-major grids (row r, column c at r * columns + c) of the highest level in dB at the row's
        frequency, for the channel views ST, L, R, M, S. */
    std::vector<float> stView, leftView, rightView, midView, sideView;

    /** [any thread] A requested row count made valid: below 3 gives 2, above 8193 gives 8193. */
    static std::uint64_t clampRows (std::uint64_t requestedRows) noexcept;

    /** [any thread] The frequency in Hz that row (0 = top) of a map with rows rows stands for:
        near 20 kHz at the top, near 20 Hz at the bottom, linear in frequency below 100 Hz. */
    static double rowFrequency (std::uint64_t row, std::uint64_t rows) noexcept;

    /** [any thread] Bytes of storage the map's lists hold (their capacity): columns * bins for
        the column spectra and five rows * columns grids, about 104 MB for a 1920 x 1080 map at FFT
        16384. */
    std::size_t memoryBytes() const noexcept;
};
} // namespace wek::offline
