/*
 * Implements a stereo streaming FFT. Incoming samples go into power-of-two ring buffers, and
 * makeFrame windows the latest N samples of each channel and transforms them into the frame
 * buffers. The constructor precomputes a Hann window and a Gaussian window, each with its coherent
 * gain, for every supported size. configure picks the size, hop and window; clear empties
 * everything and sets size and hop to -1. Static helpers turn an FFT size into a size index, an
 * overlap into a hop, and an averaging time into a per-hop coefficient.
 */
#include "engines/StereoFftStream.h"

#include "engines/VectorClones.h"

#include <cmath>
#include <cstring>

namespace wek::fft
{
namespace
{
// Masking with this wraps indices only because writeIndex and start are always taken within one
// ring length of the ring.
constexpr int ringMask = StereoFftStream::ringSize - 1;
// A transformed frame holds N + 2 floats (interleaved bins 0 to N/2), so twice the ring leaves
// room for frame[n + 1] at the largest size.
constexpr int frameCapacity = 2 * StereoFftStream::ringSize;

WEK_VECTOR_CLONES void multiply (float* __restrict destination, const float* __restrict source, const float* __restrict window,
                                  int count) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[i] = source[i] * window[i];
}
} // namespace

StereoFftStream::StereoFftStream()
    : ringLeft (allocateAlignedFloats (ringSize)),
      ringRight (allocateAlignedFloats (ringSize)),
      windowedLeft (allocateAlignedFloats (ringSize)),
      windowedRight (allocateAlignedFloats (ringSize)),
      frameLeft (allocateAlignedFloats (frameCapacity)),
      frameRight (allocateAlignedFloats (frameCapacity))
{
    for (int i = 0; i < numSizes; ++i)
    {
        const auto n = supportedFftSizes[(size_t) i];

        auto& hannWindow = hannWindows[(size_t) i];
        hannWindow.resize ((size_t) n);
        double hannSum = 0.0;
        for (int j = 0; j < n; ++j)
        {
            // Symmetric Hann: dividing by n - 1 puts zeros at both the first and the last sample.
            hannWindow[(size_t) j] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * j / (n - 1)));
            hannSum += hannWindow[(size_t) j];
        }
        // Coherent gain is the window's mean, close to 0.5 for Hann.
        hannGains[(size_t) i] = (float) (hannSum / n);

        // Reaches about -200 dB at both ends; scaled to a coherent gain of 1.
        auto& gaussianWindow = gaussianWindows[(size_t) i];
        gaussianWindow.resize ((size_t) n);
        double gaussianSum = 0.0;
        for (int j = 0; j < n; ++j)
        {
            // Maps sample j onto -1 to 1 so the Gaussian is centred in the frame.
            const auto x = 2.0f * (float) j / (float) (n - 1) - 1.0f;
            gaussianWindow[(size_t) j] = std::exp (-0.5f * x * x / 0.021714674f);
            gaussianSum += gaussianWindow[(size_t) j];
        }
        // Rescales the Gaussian so its mean is 1. The max guards against dividing by a vanishing
        // sum.
        const auto scale = (float) (n / std::max (gaussianSum, 1.0));
        for (auto& value : gaussianWindow)
            value *= scale;
        gaussianGains[(size_t) i] = 1.0f;
    }
}

void StereoFftStream::clear() noexcept
{
    std::memset (ringLeft.get(), 0, sizeof (float) * ringSize);
    std::memset (ringRight.get(), 0, sizeof (float) * ringSize);
    std::memset (frameLeft.get(), 0, sizeof (float) * frameCapacity);
    std::memset (frameRight.get(), 0, sizeof (float) * frameCapacity);
    writeIndex = samplesSinceHop = filled = 0;
    sizeIndex = -1;
    hop = -1;
    windowKind = hann;
}

void StereoFftStream::primeWithSilence() noexcept
{
    // With no size configured, there is no frame length to mark as filled.
    if (sizeIndex < 0)
        return;
    std::memset (ringLeft.get(), 0, sizeof (float) * ringSize);
    std::memset (ringRight.get(), 0, sizeof (float) * ringSize);
    // Counting a full frame as filled lets the next completed hop produce a frame straight away.
    filled = getFftSize();
}

void StereoFftStream::configure (int newSizeIndex, int newHop, int newWindowKind) noexcept
{
    newSizeIndex = std::clamp (newSizeIndex, 0, numSizes - 1);
    newHop = std::max (newHop, 1);
    newWindowKind = newWindowKind == gaussian ? gaussian : hann;

    // A new size or window drops the fill count, so frames are built only from samples of the new
    // setting. A change of hop alone keeps the fill.
    if (newSizeIndex != sizeIndex || newWindowKind != windowKind)
    {
        sizeIndex = newSizeIndex;
        hop = newHop;
        windowKind = newWindowKind;
        samplesSinceHop = filled = 0; // the ring keeps its samples, but only new ones count
    }
    else if (newHop != hop)
    {
        hop = newHop;
        samplesSinceHop = 0;
    }
}

int StereoFftStream::sizeIndexForFftSize (int fftSize) noexcept
{
    // Returns the first supported size at least as large as fftSize; anything larger than every
    // size maps to the last index.
    for (int i = 0; i < numSizes - 1; ++i)
        if (fftSize <= supportedFftSizes[(size_t) i])
            return i;
    return numSizes - 1;
}

int StereoFftStream::overlapHop (int fftSize, float overlap) noexcept
{
    // Ordered so that a NaN overlap acts as 0.95 rather than reaching the rounding.
    const auto kept = overlap < 0.0f ? 1.0f : 1.0f - (overlap <= 0.95f ? overlap : 0.95f);
    const auto hop = std::nearbyint ((float) fftSize * kept); // the default rounding mode: halves to even
    return std::max (1, (int) hop);
}

float StereoFftStream::averagingCoefficient (int hopSamples, double rate, float averageTimeMs) noexcept
{
    // A zero, negative or NaN rate gives 0, so nothing of the old value is kept.
    if (! (rate > 0.0))
        return 0.0f;
    // ln (0.01) = -4.6051702: after T seconds the old value keeps 1 % of its weight.
    const auto milliseconds = averageTimeMs >= 20.0f ? std::min (averageTimeMs, 10000.0f) : 20.0f; // NaN: 20
    const auto seconds = milliseconds * 0.001f;
    // Example: hop 1024 at 48000 Hz with 500 ms gives exp(-4.6051702 × 1024 / 24000) ≈ 0.822.
    return std::exp (-4.6051702f * (float) hopSamples / ((float) rate * seconds));
}

StereoFftFrame StereoFftStream::getFrame (int endOffset) const noexcept
{
    return { frameLeft.get(), frameRight.get(), getFftSize(), hop, getWindowGain (sizeIndex, windowKind), endOffset };
}

const float* StereoFftStream::getWindow (int index, int kind) const noexcept
{
    index = std::clamp (index, 0, numSizes - 1);
    return (kind == gaussian ? gaussianWindows : hannWindows)[(size_t) index].data();
}

float StereoFftStream::getWindowGain (int index, int kind) const noexcept
{
    index = std::clamp (index, 0, numSizes - 1);
    return (kind == gaussian ? gaussianGains : hannGains)[(size_t) index];
}

void StereoFftStream::writeRings (const float* left, const float* right, int count) noexcept
{
    // The copy is split at the ring's end; the second part wraps around to index 0.
    const auto first = std::min (count, ringSize - writeIndex);
    std::memcpy (ringLeft.get() + writeIndex, left, sizeof (float) * (size_t) first);
    std::memcpy (ringRight.get() + writeIndex, right, sizeof (float) * (size_t) first);
    std::memcpy (ringLeft.get(), left + first, sizeof (float) * (size_t) (count - first));
    std::memcpy (ringRight.get(), right + first, sizeof (float) * (size_t) (count - first));
    writeIndex = (writeIndex + count) & ringMask;
}

void StereoFftStream::makeFrame() noexcept
{
    const auto n = getFftSize();
    const auto* window = getWindow (sizeIndex, windowKind);
    // The oldest of the latest n samples; the window may straddle the ring's end.
    const auto start = (writeIndex - n) & ringMask;
    const auto first = std::min (n, ringSize - start);

    for (auto [ring, windowed, frame] : { std::tuple { ringLeft.get(), windowedLeft.get(), frameLeft.get() },
                                          std::tuple { ringRight.get(), windowedRight.get(), frameRight.get() } })
    {
        // The two calls window the part before the wrap and then the part after it.
        multiply (windowed, ring + start, window, first);
        multiply (windowed + first, ring, window + first, n - first);

        if (! plans->forward (sizeIndex, windowed, frame))
        {
            // Without a transform the windowed samples are analysed in its place.
            std::memcpy (frame, windowed, sizeof (float) * (size_t) n);
            // Zeroes the two slots past the n samples, so all N + 2 values a reader takes are
            // defined.
            frame[n] = frame[n + 1] = 0.0f;
        }
    }
}
} // namespace wek::fft
