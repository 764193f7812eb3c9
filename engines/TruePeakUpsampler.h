#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace wek::lvls
{
/** The true-peak upsampler of the level meter: the framework's 2x half-band equiripple FIR stages
    (juce::dsp::FilterDesign::designFIRLowpassHalfBandEquirippleMethod), two below 96 kHz (4x),
    one below 192 kHz (2x), none above. It computes the same samples as the up-sampling path of
    juce::dsp::Oversampling with those stages, but as straight dot products over a linear history
    that the compiler vectorises, instead of shifting a delay line per sample: the meter runs it
    twice per block on the audio thread. */
class TruePeakUpsampler
{
public:
    /** Input samples handled per internal pass. */
    static constexpr int chunkLength = 256;

    /** [message thread] Designs the stages for a rate in Hz and allocates every buffer. */
    explicit TruePeakUpsampler (double sampleRate);

    /** [any thread] 4, 2 or 1. */
    int getOversamplingFactor() const noexcept { return factor; }

    /** [audio thread] Clears the filter histories. */
    void reset() noexcept;

    /** [audio thread] Upsamples `count` (at most chunkLength) samples of channel 0 or 1 into
        `output`, which receives count x factor samples. */
    void process (int channel, const float* input, int count, float* output) noexcept;

    /** [audio thread] Raises `peaks` (L, R, M, S, linear) to the largest magnitudes of the
        upsampled block of any length. Without a right channel the block counts as L = R, and the
        right channel's history takes the left samples too, so that a later stereo block continues
        from what was really metered instead of from the last stereo block. */
    void measurePeaks (const float* left, const float* right, int count, std::array<float, 4>& peaks) noexcept;

private:
    struct Stage
    {
        std::vector<float> taps;       // the non-zero off-centre taps, in ascending order
        std::vector<int> far, near;    // history distances of the two samples each tap weighs
        float centre = 0.0f;
        int centreDelay = -1;          // -1: the odd outputs are 0
        int history = 0;               // samples kept between passes
        std::array<std::vector<float>, 2> line; // per channel: history, then the doubled input
        std::vector<float> even;       // even outputs of one pass
    };

    static Stage makeStage (float transitionWidth, float stopbandDb, int maxInput);
    static void run (Stage& stage, int channel, const float* input, int count, float* output) noexcept;
    void upsample (int channel, const float* input, int count, float* output) noexcept;
    bool historiesMatch() const noexcept;
    void copyLeftHistoryToRight() noexcept;

    std::vector<Stage> stages;
    int factor = 1;
    std::array<std::vector<float>, 2> upsampled;
    std::vector<float> between;
    // Both channels' histories hold the same samples, so a mono chunk's right channel is its left.
    bool rightFollowsLeft = true;
};
} // namespace wek::lvls
