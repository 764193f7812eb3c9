#pragma once

#include "engines/FftwPlans.h"
#include "engines/StereoFftFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <vector>

namespace wek::fft
{
/** Short-time Fourier front end of the spectrum and correlation engines: keeps the newest samples of
    both channels in rings, and at every hop boundary (once N samples are in) windows the newest N
    samples of each channel and runs a real forward FFT on both.

    Everything is sized at construction for the largest frame (16384 samples, 8193 bins); size,
    hop and window changes only select another preallocated window and plan. Not thread-safe: the
    thread that feeds a stream owns it. */
class StereoFftStream
{
public:
    /** The frame sizes; an index into this table is the value of every FFT-size choice. */
    static constexpr std::array<int, 6> supportedFftSizes { 512, 1024, 2048, 4096, 8192, 16384 };
    static constexpr int numSizes = (int) supportedFftSizes.size();
    /** Capacity of each ring in samples (the largest frame). */
    static constexpr int ringSize = 16384;
    /** Bins of the largest frame; every per-bin array holds this many values. */
    static constexpr int maxBins = ringSize / 2 + 1;

    enum WindowKind
    {
        hann = 0,
        gaussian = 1
    };

    /** [message thread] Builds the windows, the frame buffers and the rings, and takes the shared
        FFTW plans (planning them when no other stream holds them). The only place that allocates. */
    StereoFftStream();

    /** [owner's thread] Zeroes rings and frames and returns to the unconfigured state. */
    void clear() noexcept;

    /** [owner's thread] Offline restart between sources: the same as clear(). The sample rate stays,
        and the next push configures size and hop again, so no frame spans two sources. */
    void restart() noexcept { clear(); }

    /** [owner's thread] Counts the cleared ring as N samples of silence already pushed: from now on
        a frame comes at every hop, also before N real samples arrived, the missing ones read as 0.
        Zeroes both rings; does nothing while unconfigured. */
    void primeWithSilence() noexcept;

    /** [owner's thread] Selects size index (0..5), hop (>= 1, in samples) and window. A new size or
        window restarts the stream (the next frame needs N new samples); a new hop alone restarts the
        hop count only, so the next frame may come at once. */
    void configure (int sizeIndex, int hop, int windowKind) noexcept;

    /** [owner's thread] Appends count samples of both channels and calls onFrame (int consumed) after
        each frame has been windowed and transformed; consumed is the number of samples of this call
        taken so far. Does nothing while unconfigured. */
    template <typename OnFrame>
    void push (const float* left, const float* right, int count, OnFrame&& onFrame) noexcept
    {
        if (sizeIndex < 0 || left == nullptr || right == nullptr)
            return;

        const auto n = getFftSize();
        for (int consumed = 0; consumed < count;)
        {
            const auto step = std::min ({ std::max (hop - samplesSinceHop, 1), count - consumed, ringSize });
            writeRings (left + consumed, right + consumed, step);
            consumed += step;
            samplesSinceHop += step;
            filled = std::min (filled + step, n);

            if (samplesSinceHop >= hop)
            {
                samplesSinceHop = 0;
                if (filled >= n)
                {
                    makeFrame();
                    onFrame (consumed);
                }
            }
        }
    }

    /** [owner's thread] As above with the channels of a buffer: the right input is channel 1, or
        channel 0 for a single-channel buffer. A buffer without channels adds nothing. */
    template <typename OnFrame>
    void push (const juce::AudioBuffer<float>& buffer, OnFrame&& onFrame) noexcept
    {
        if (buffer.getNumChannels() < 1)
            return;
        push (buffer.getReadPointer (0), buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0),
              buffer.getNumSamples(), onFrame);
    }

    /** [any thread] Index of the smallest supported size >= fftSize (the offline feeds' rule). */
    static int sizeIndexForFftSize (int fftSize) noexcept;

    /** [any thread] Hop of an overlap fraction: max (1, N x (1 - min (overlap, 0.95))) rounded half to
        even, in samples; a negative overlap gives N. */
    static int overlapHop (int fftSize, float overlap) noexcept;

    /** [any thread] Exponential averaging coefficient per frame: the weight of an old value falls to
        1 % after averageTimeMs (clamped to 20..10000 ms) at one frame per hop samples; 0 when the
        sample rate is not positive. */
    static float averagingCoefficient (int hop, double sampleRate, float averageTimeMs) noexcept;

    /** [owner's thread] The frame just transformed: interleaved real and imaginary parts of bins 0 to
        N/2 of each channel (N + 2 floats). */
    const float* getFrameLeft() const noexcept { return frameLeft.get(); }
    const float* getFrameRight() const noexcept { return frameRight.get(); }
    /** [owner's thread] The frame as a record for callbacks; endOffset as given. */
    StereoFftFrame getFrame (int endOffset) const noexcept;

    /** [owner's thread] Configured size index (-1 when unconfigured), frame size in samples (0 when
        unconfigured), hop in samples (-1 when unconfigured) and window kind. */
    int getSizeIndex() const noexcept { return sizeIndex; }
    int getFftSize() const noexcept { return sizeIndex >= 0 ? supportedFftSizes[(size_t) sizeIndex] : 0; }
    int getHop() const noexcept { return hop; }
    int getWindowKind() const noexcept { return windowKind; }
    /** [owner's thread] Samples pushed since the last restart, at most N; samples since the last hop
        boundary; next ring position. */
    int getFilled() const noexcept { return filled; }
    int getSamplesSinceHop() const noexcept { return samplesSinceHop; }
    int getWriteIndex() const noexcept { return writeIndex; }

    /** [any thread] Window values (N of them) and coherent gain (sum / N) of a size and kind. */
    const float* getWindow (int sizeIndex, int windowKind) const noexcept;
    float getWindowGain (int sizeIndex, int windowKind) const noexcept;

    /** Sample rate in Hz that owners set when they prepare (at least 1); 44100 after construction. */
    double sampleRate = 44100.0;

private:
    void writeRings (const float* left, const float* right, int count) noexcept;
    void makeFrame() noexcept;

    /** Keeps the plans alive as long as this stream: the audio thread may still run a transform
        while a host exits. */
    SharedFftwPlans plans;
    std::array<std::vector<float>, numSizes> hannWindows, gaussianWindows;
    std::array<float, numSizes> hannGains {}, gaussianGains {};
    AlignedFloats ringLeft, ringRight;
    AlignedFloats windowedLeft, windowedRight; // transform inputs, N samples
    AlignedFloats frameLeft, frameRight;       // transform outputs, bins 0 to N/2 interleaved

    int writeIndex = 0;
    int samplesSinceHop = 0;
    int filled = 0;
    int sizeIndex = -1;
    int hop = -1;
    int windowKind = hann;

    JUCE_DECLARE_NON_COPYABLE (StereoFftStream)
};
} // namespace wek::fft
