#pragma once

#include "engines/StereoFftStream.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>

namespace wek::dsp
{
/** The layout of the per-bin arrays of an FFT engine with `views` parts (channel views, correlation
    modes): each part holds up to StereoFftStream::maxBins bins and starts at a multiple of `stride`,
    maxBins rounded up so that every part of an aligned array stays 64-byte aligned. Working and
    published arrays share it. */
template <int views>
struct BinArrayLayout
{
    static_assert (views > 0);
    static constexpr int stride = (fft::StereoFftStream::maxBins + 15) & ~15;
    /** Values in one whole array. */
    static constexpr std::size_t size = (std::size_t) views * stride;

    /** [any thread] Where a part starts; a part outside 0..views-1 counts as the nearest one. */
    static constexpr std::size_t offset (int view) noexcept { return (std::size_t) std::clamp (view, 0, views - 1) * stride; }

    /** [message thread] A published array of `size` zeros; readers on other threads load its values. */
    static std::unique_ptr<std::atomic<float>[]> makePublished() { return std::unique_ptr<std::atomic<float>[]> (new std::atomic<float>[size]()); }
};
} // namespace wek::dsp
