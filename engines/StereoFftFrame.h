#pragma once

namespace wek::fft
{
/** One transformed stereo frame as a stream hands it to a callback; valid only during the call. */
struct StereoFftFrame
{
    /** Left spectrum: interleaved real and imaginary parts of bins 0 to N/2 (unnormalised). */
    const float* left = nullptr;
    /** Right spectrum, same layout. */
    const float* right = nullptr;
    /** Frame size N in samples. */
    int fftSize = 0;
    /** Hop between frames in samples. */
    int hop = 0;
    /** Coherent gain of the window used (1 for the Gaussian window). */
    float windowGain = 1.0f;
    /** Samples of the current block consumed when the frame completed: the block index just after
        the frame's last sample. */
    int endOffset = 0;
};
} // namespace wek::fft
