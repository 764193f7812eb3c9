#include "engines/TruePeakUpsampler.h"

#include "engines/VectorClones.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wek::lvls
{
namespace
{
/** One half-band stage over `count` input samples: writes the doubled input after the history at
    `x`, then 2 count outputs. Each output sums its taps in ascending order, as the framework's
    stage does, so the results match it; looping over the samples innermost lets the compiler
    vectorise, and the vector variants use the widest registers the processor has. */
WEK_VECTOR_CLONES
void runHalfBand (const float* __restrict taps, const int* __restrict far, const int* __restrict near, std::size_t tapCount, float centre,
                  int centreDelay, const float* __restrict input, float* __restrict x, int count, float* __restrict even,
                  float* __restrict output) noexcept
{
    for (int i = 0; i < count; ++i)
        x[i] = 2.0f * input[i];

    // Four taps per sweep keep the running sum in a register; the additions stay in tap order.
    std::fill (even, even + count, 0.0f);
    std::size_t t = 0;
    for (; t + 4 <= tapCount; t += 4)
    {
        const float h0 = taps[t], h1 = taps[t + 1], h2 = taps[t + 2], h3 = taps[t + 3];
        const auto *a0 = x - far[t], *b0 = x - near[t];
        const auto *a1 = x - far[t + 1], *b1 = x - near[t + 1];
        const auto *a2 = x - far[t + 2], *b2 = x - near[t + 2];
        const auto *a3 = x - far[t + 3], *b3 = x - near[t + 3];
        for (int i = 0; i < count; ++i)
        {
            auto sum = even[i];
            sum += (a0[i] + b0[i]) * h0;
            sum += (a1[i] + b1[i]) * h1;
            sum += (a2[i] + b2[i]) * h2;
            sum += (a3[i] + b3[i]) * h3;
            even[i] = sum;
        }
    }
    for (; t < tapCount; ++t)
    {
        const auto tap = taps[t];
        const auto* a = x - far[t];
        const auto* b = x - near[t];
        for (int i = 0; i < count; ++i)
            even[i] += (a[i] + b[i]) * tap;
    }

    // With the centre tap off the input's places the framework's odd outputs are 0 (centre 0).
    const auto* delayed = x - centreDelay;
    for (int i = 0; i < count; ++i)
    {
        output[2 * i] = even[i];
        output[2 * i + 1] = delayed[i] * centre;
    }
}

/** Raises the peaks of left, right, mid and side (l, r, m, s) to the largest magnitudes of `count`
    upsampled sample pairs. */
WEK_VECTOR_CLONES
void raisePeaks (const float* u0, const float* u1, int count, std::array<float, 4>& peaks) noexcept
{
    float l = peaks[0], r = peaks[1], m = peaks[2], s = peaks[3];
    for (int i = 0; i < count; ++i)
    {
        const auto a = u0[i], b = u1[i];
        l = std::max (l, std::abs (a));
        r = std::max (r, std::abs (b));
        m = std::max (m, std::abs ((a + b) * 0.5f));
        s = std::max (s, std::abs ((a - b) * 0.5f));
    }
    peaks = { l, r, m, s };
}
} // namespace

TruePeakUpsampler::TruePeakUpsampler (double sampleRate)
{
    if (sampleRate < 192000.0)
        stages.push_back (makeStage (0.05f, -90.0f, chunkLength));
    if (sampleRate < 96000.0)
        stages.push_back (makeStage (0.1f, -80.0f, 2 * chunkLength));
    factor = 1 << stages.size();
    for (auto& channel : upsampled)
        channel.assign ((size_t) (chunkLength * factor), 0.0f);
    between.assign ((size_t) (2 * chunkLength), 0.0f);
}

TruePeakUpsampler::Stage TruePeakUpsampler::makeStage (float transitionWidth, float stopbandDb, int maxInput)
{
    const auto design = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    const auto* h = design->getRawCoefficients();
    const auto N = (int) design->getFilterOrder() + 1;
    const auto half = N / 2;
    // The framework's stage keeps its input on the even places of an N-long line whose newest
    // entry is N - 1, so place p holds the input (N - 1 - p) / 2 samples back; the designs are
    // odd-length.
    jassert (N % 2 == 1);

    Stage stage;
    for (int k = 0; k < half; k += 2)
    {
        stage.taps.push_back (h[k]);
        stage.far.push_back ((N - 1 - k) / 2);
        stage.near.push_back (k / 2);
    }
    stage.centre = h[half];
    if ((N - 1 - (half + 1)) % 2 == 0)
        stage.centreDelay = (N - 2 - half) / 2;
    stage.history = (N - 1) / 2;
    for (auto& line : stage.line)
        line.assign ((size_t) (stage.history + maxInput), 0.0f);
    stage.even.assign ((size_t) maxInput, 0.0f);
    return stage;
}

void TruePeakUpsampler::reset() noexcept
{
    for (auto& stage : stages)
        for (auto& line : stage.line)
            std::fill (line.begin(), line.end(), 0.0f);
    rightFollowsLeft = true;
}

bool TruePeakUpsampler::historiesMatch() const noexcept
{
    for (const auto& stage : stages)
        if (! std::equal (stage.line[0].begin(), stage.line[0].begin() + stage.history, stage.line[1].begin()))
            return false;
    return true;
}

void TruePeakUpsampler::copyLeftHistoryToRight() noexcept
{
    for (auto& stage : stages)
        std::copy (stage.line[0].begin(), stage.line[0].begin() + stage.history, stage.line[1].begin());
}

void TruePeakUpsampler::run (Stage& stage, int channel, const float* input, int count, float* output) noexcept
{
    auto* line = stage.line[(size_t) channel].data();
    auto* x = line + stage.history; // x[i - d] is the doubled input d samples before sample i
    const auto centre = stage.centreDelay >= 0 ? stage.centre : 0.0f;
    runHalfBand (stage.taps.data(), stage.far.data(), stage.near.data(), stage.taps.size(), centre, std::max (stage.centreDelay, 0),
                 input, x, count, stage.even.data(), output);
    std::memmove (line, line + count, sizeof (float) * (size_t) stage.history);
}

void TruePeakUpsampler::process (int channel, const float* input, int count, float* output) noexcept
{
    rightFollowsLeft = false; // one channel on its own: the histories may part
    upsample (channel, input, count, output);
}

void TruePeakUpsampler::upsample (int channel, const float* input, int count, float* output) noexcept
{
    if (stages.empty())
    {
        std::copy (input, input + count, output);
        return;
    }
    if (stages.size() == 1)
    {
        run (stages[0], channel, input, count, output);
        return;
    }
    run (stages[0], channel, input, count, between.data());
    run (stages[1], channel, between.data(), 2 * count, output);
}

void TruePeakUpsampler::measurePeaks (const float* left, const float* right, int count, std::array<float, 4>& peaks) noexcept
{
    const bool stereo = right != nullptr;
    for (int start = 0; start < count; start += chunkLength)
    {
        const auto n = std::min (chunkLength, count - start);
        upsample (0, left + start, n, upsampled[0].data());

        // The right channel's filters always see the right channel, which a mono chunk takes from
        // the left. While both histories are equal that gives the left's output, so only the
        // history is copied; after stereo chunks the right channel runs until they agree again.
        bool ownRight = true;
        if (stereo)
        {
            upsample (1, right + start, n, upsampled[1].data());
            rightFollowsLeft = false;
        }
        else if (rightFollowsLeft)
        {
            copyLeftHistoryToRight();
            ownRight = false;
        }
        else
        {
            upsample (1, left + start, n, upsampled[1].data());
            rightFollowsLeft = historiesMatch();
        }

        const auto* u0 = upsampled[0].data();
        raisePeaks (u0, ownRight ? upsampled[1].data() : u0, n * factor, peaks);
    }
}
} // namespace wek::lvls
