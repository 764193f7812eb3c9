#include "offline/BandlimitedResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using wek::offline::BandlimitedResampler;

namespace
{
constexpr int windowLength = 6000;
constexpr int lineFloats = 16;

/** Two channel windows in one buffer: the first at `shift` floats past a 64-byte boundary, the
    second `gap` floats after it. */
struct Layout
{
    Layout (const std::vector<float>& left, const std::vector<float>& right, int shift, int gap) : storage ((std::size_t) (shift + gap + windowLength + 2 * lineFloats))
    {
        const auto misplaced = (int) ((reinterpret_cast<std::uintptr_t> (storage.data()) / sizeof (float)) % lineFloats);
        auto* base = storage.data() + (lineFloats - misplaced) % lineFloats + shift;
        std::copy (left.begin(), left.end(), base);
        std::copy (right.begin(), right.end(), base + gap);
        windows[0] = base;
        windows[1] = base + gap;
    }

    std::vector<float> storage;
    const float* windows[2] {};
};

/** Noise with stretches of signed zeros, so that the sign of an output that comes to exactly zero is
    compared too. */
std::vector<float> window (unsigned seed)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<float> w ((std::size_t) windowLength);
    for (int i = 0; i < windowLength; ++i)
    {
        const auto silent = (i / 700) % 3 == 1;
        w[(std::size_t) i] = silent ? (i % 3 == 0 ? -0.0f : 0.0f) : sample (engine);
    }
    return w;
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

// Two channels go through the pair loop, and on processors with AVX-512 through its line-aligned
// form when both windows sit at the same place within their cache lines. Every layout of the two
// windows, and each channel on its own (one output at a time), must give the same bits: the same
// products added in the same order. Steps up and down, from every place within a line, with outputs
// whose taps reach past either end of the window.
TEST (BandlimitedResampler, TwoChannelsGiveTheSameBitsInEveryLayoutAndOneAtATime)
{
    const auto& table = BandlimitedResampler::getKernelTable();
    const auto left = window (11), right = window (12);

    struct Case
    {
        double offset, step;
        int count;
    };
    const Case cases[] { { 63.37, 44100.0 / 48000.0, 6060 }, { 64.0, 48000.0 / 44100.0, 5000 }, { 40.5, 2.0, 3000 },
                         { 63.01, 0.25, 8000 },           { -30.2, 1.0001, 6100 },           { 100.7, 8000.0 / 48000.0, 9000 },
                         { 64.3, 192000.0 / 44100.0, 1300 } };
    for (const auto& c : cases)
    {
        const auto level = BandlimitedResampler::levelForStep (c.step);
        const auto run = [&] (const float* const* windows, int channels)
        {
            std::vector<float> outputs[2] { std::vector<float> ((std::size_t) c.count, 99.0f), std::vector<float> ((std::size_t) c.count, 99.0f) };
            float* destinations[] { outputs[0].data(), outputs[1].data() };
            BandlimitedResampler::interpolate (table, level, windows, channels, windowLength, c.offset, c.step, destinations, c.count);
            return std::vector<std::vector<float>> { outputs[0], outputs[1] };
        };

        // Each channel alone, one output at a time.
        const Layout apart (left, right, 0, windowLength + 5);
        const auto alone = std::vector<std::vector<float>> { run (&apart.windows[0], 1)[0], run (&apart.windows[1], 1)[0] };
        for (const int shift : { 0, 1, 5, 15 })
            for (const int gap : { windowLength + lineFloats * 3, windowLength + 7 })
            {
                SCOPED_TRACE (testing::Message() << "step " << c.step << ", offset " << c.offset << ", shift " << shift << ", gap " << gap);
                const Layout layout (left, right, shift, gap);
                const auto pair = run (layout.windows, 2);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < c.count; ++i)
                        ASSERT_TRUE (sameBits (pair[(std::size_t) ch][(std::size_t) i], alone[(std::size_t) ch][(std::size_t) i]))
                            << "channel " << ch << ", output " << i << ": " << pair[(std::size_t) ch][(std::size_t) i] << " against "
                            << alone[(std::size_t) ch][(std::size_t) i];
            }
    }
}
