#include "offline/BandlimitedResampler.h"

#include "engines/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) && ! defined(__SANITIZE_ADDRESS__) \
    && ! defined(__SANITIZE_THREAD__)
 #define WEK_LINE_ALIGNED_PAIRS 1
#else
 #define WEK_LINE_ALIGNED_PAIRS 0
#endif

#if WEK_LINE_ALIGNED_PAIRS
 #include <immintrin.h>
#endif

namespace wek::offline
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The helpers below are always inlined into the one vectorised loop, so the ABI of a 64-byte vector
// argument on targets without AVX-512 never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

/** Sixteen floats: one AVX-512 register, two AVX ones, four SSE ones, as the variant the loader
    picks has them. */
using Vec16 = float __attribute__ ((vector_size (64)));

[[gnu::always_inline]] inline Vec16 load16 (const float* p) noexcept
{
    Vec16 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

using Vec8 = float __attribute__ ((vector_size (32)));
using Vec4 = float __attribute__ ((vector_size (16)));

/** The sum of the sixteen lanes, pairwise, halving in registers. */
[[gnu::always_inline]] inline float sum16 (const Vec16& v) noexcept
{
    const Vec8 eight = __builtin_shufflevector (v, v, 0, 1, 2, 3, 4, 5, 6, 7) + __builtin_shufflevector (v, v, 8, 9, 10, 11, 12, 13, 14, 15);
    const Vec4 four = __builtin_shufflevector (eight, eight, 0, 1, 2, 3) + __builtin_shufflevector (eight, eight, 4, 5, 6, 7);
    return (four[0] + four[2]) + (four[1] + four[3]);
}

/** The products of one channel's 128 window samples with a kernel, as sixteen lane sums: lane j
    holds the taps j, j + 32, j + 64, j + 96 in one sum and j + 16, j + 48, j + 80, j + 112 in another,
    the two added; two sums keep two multiply-adds in flight. */
[[gnu::always_inline]] inline Vec16 laneSums (const float* window, const float* kernel) noexcept
{
    Vec16 s0 {}, s1 {};
    for (int i = 0; i < BandlimitedResampler::numTaps; i += 32)
    {
        s0 += load16 (window + i) * load16 (kernel + i);
        s1 += load16 (window + i + 16) * load16 (kernel + i + 16);
    }
    return s0 + s1;
}

/** The first halving step of sum16 for two vectors at once: lanes 0-7 of the result belong to a,
    lanes 8-15 to b. */
[[gnu::always_inline]] inline Vec16 halve2 (const Vec16& a, const Vec16& b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23)
         + __builtin_shufflevector (a, b, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
}

/** sum16 of four vectors, from their first halving steps (halve2 of the first two and of the last
    two): the same additions in the same order, done in the lanes of one vector. */
[[gnu::always_inline]] inline Vec4 finishSum4 (const Vec16& ab, const Vec16& cd) noexcept
{
    const Vec16 four = __builtin_shufflevector (ab, cd, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27)
                     + __builtin_shufflevector (ab, cd, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
    const Vec8 pairs = __builtin_shufflevector (four, four, 0, 1, 4, 5, 8, 9, 12, 13) + __builtin_shufflevector (four, four, 2, 3, 6, 7, 10, 11, 14, 15);
    return __builtin_shufflevector (pairs, pairs, 0, 2, 4, 6) + __builtin_shufflevector (pairs, pairs, 1, 3, 5, 7);
}

[[gnu::always_inline]] inline float dot128 (const float* a, const float* kernel) noexcept { return sum16 (laneSums (a, kernel)); }

/** Where output i of interpolate reads: its first window position and its kernel. */
struct Tap
{
    std::int64_t start;
    const float* kernel;
};

[[gnu::always_inline]] inline Tap tapOf (const BandlimitedResampler::KernelTable& table, int level, double offset, double step, int i) noexcept
{
    const auto c = offset + (double) i * step;
    const auto d = std::floor (c);
    return { (std::int64_t) d - BandlimitedResampler::tapsBefore, table.kernel (level, BandlimitedResampler::phaseForFraction (c - d)) };
}

/** laneSums of two channels' windows with one kernel, in one pass over the taps: each 32 taps of
    the kernel are loaded once for both. (Holding all 128 taps in registers instead spills on targets
    with sixteen vector registers.) */
[[gnu::always_inline]] inline void laneSums2 (const float* a, const float* b, const float* kernel, Vec16& sumA, Vec16& sumB) noexcept
{
    Vec16 a0 {}, a1 {}, b0 {}, b1 {};
    for (int i = 0; i < BandlimitedResampler::numTaps; i += 32)
    {
        const auto k0 = load16 (kernel + i), k1 = load16 (kernel + i + 16);
        a0 += load16 (a + i) * k0;
        a1 += load16 (a + i + 16) * k1;
        b0 += load16 (b + i) * k0;
        b1 += load16 (b + i + 16) * k1;
    }
    sumA = a0 + a1;
    sumB = b0 + b1;
}

/** The lane sums of two outputs of two channels, each channel's pair after its first halving step. */
[[gnu::always_inline]] inline void halvedPair (const float* const* windows, const Tap& a, const Tap& b, Vec16& left, Vec16& right) noexcept
{
    Vec16 leftA, rightA, leftB, rightB;
    laneSums2 (windows[0] + a.start, windows[1] + a.start, a.kernel, leftA, rightA);
    laneSums2 (windows[0] + b.start, windows[1] + b.start, b.kernel, leftB, rightB);
    left = halve2 (leftA, leftB);
    right = halve2 (rightA, rightB);
}

/** BandlimitedResampler::interpolate for the outputs first..count-1 whose 128 window positions all
    lie inside the window; returns the first output that does not (or count). Two channels go four
    outputs at a time: each kernel is loaded once for both, and the eight lane-sum reductions share
    their shuffles; every output is still the sum16 of the same lane sums, so the samples are those
    of one output at a time. */
WEK_VECTOR_CLONES
int interpolateInside (const BandlimitedResampler::KernelTable& table, int level, const float* const* windows, int numChannels,
                       int windowLength, double offset, double step, float* const* destinations, int first, int count) noexcept
{
    const auto inside = [windowLength] (const Tap& tap) { return tap.start >= 0 && tap.start + BandlimitedResampler::numTaps <= windowLength; };
    int i = first;
    if (numChannels == 2)
    {
        for (; i + 4 <= count; i += 4)
        {
            Tap taps[4];
            bool allInside = true;
            for (int j = 0; j < 4; ++j)
            {
                taps[j] = tapOf (table, level, offset, step, i + j);
                allInside = allInside && inside (taps[j]);
            }
            if (! allInside)
                break;

            // Named values, no arrays: an array indexed in a loop went through the stack and stalled
            // on store forwarding.
            Vec16 leftFirst, rightFirst, leftSecond, rightSecond;
            halvedPair (windows, taps[0], taps[1], leftFirst, rightFirst);
            halvedPair (windows, taps[2], taps[3], leftSecond, rightSecond);
            const auto left = finishSum4 (leftFirst, leftSecond), right = finishSum4 (rightFirst, rightSecond);
            std::memcpy (destinations[0] + i, &left, sizeof (left));
            std::memcpy (destinations[1] + i, &right, sizeof (right));
        }
    }

    for (; i < count; ++i)
    {
        const auto tap = tapOf (table, level, offset, step, i);
        if (! inside (tap))
            return i;
        for (int ch = 0; ch < numChannels; ++ch)
            destinations[ch][i] = dot128 (windows[ch] + tap.start, tap.kernel);
    }
    return count;
}

#if WEK_LINE_ALIGNED_PAIRS
// The AVX-512 form of the pair loop in interpolateInside, for two windows that sit at the same place
// within their 64-byte lines. A window of 128 samples starting anywhere covers nine lines, so the
// pair loop's eight unaligned loads each straddle two lines; here each output reads its nine lines
// whole (the first and the last masked to the window) and the kernel is rotated instead: slice m,
// lane t of the rotated kernel is tap 16 m + t - r (r: the window start's place in its line), zero
// outside 0..127. Lane t then holds lane (t - r) mod 16 of the pair loop's sums, made of the same
// products added in the same order: a lane below r meets its taps one slice later, so its even and
// odd sums trade places, which their final addition does not see; every other product a lane meets
// is a zero tap times a finite sample (or a masked zero) and adds an exact zero to a sum that started
// at +0 and so is never -0. The lanes need not be turned back: the reductions add lane t to lane
// t + 8 (mod 16), then t to t + 4 (mod 8), t to t + 2 (mod 4), then the two left, and a rotation keeps
// every such pair together, at most trading the two operands of an addition. So each output is bit
// for bit the pair loop's. The rotated kernel serves both channels.
 #pragma GCC push_options
 #pragma GCC target("arch=x86-64-v4")
 // GCC 12 warns about the undefined first operand some AVX-512 intrinsics pass internally.
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

/** One output of both channels from their windows' first whole lines (window start - r): the pair
    loop's lane sums, rotated by r lanes. */
[[gnu::always_inline]] inline void alignedLaneSums2 (const float* left, const float* right, const float* kernel, int r, Vec16& sumLeft,
                                                     Vec16& sumRight) noexcept
{
    const auto iota = _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const auto pick = _mm512_add_epi32 (iota, _mm512_set1_epi32 (16 - r));
    const auto tail = (__mmask16) ((1u << r) - 1u);
    const auto head = (__mmask16) ~tail;
    const auto zero = _mm512_setzero_ps();

    // Slices 0 and 8 hold the window's partial first and last lines.
    auto taps = _mm512_permutex2var_ps (zero, pick, _mm512_load_ps (kernel));
    auto evenLeft = _mm512_fmadd_ps (_mm512_maskz_load_ps (head, left), taps, zero);
    auto evenRight = _mm512_fmadd_ps (_mm512_maskz_load_ps (head, right), taps, zero);
    taps = _mm512_permutex2var_ps (_mm512_load_ps (kernel), pick, _mm512_load_ps (kernel + 16));
    auto oddLeft = _mm512_fmadd_ps (_mm512_load_ps (left + 16), taps, zero);
    auto oddRight = _mm512_fmadd_ps (_mm512_load_ps (right + 16), taps, zero);
    for (int m = 2; m < 8; m += 2)
    {
        taps = _mm512_permutex2var_ps (_mm512_load_ps (kernel + 16 * m - 16), pick, _mm512_load_ps (kernel + 16 * m));
        evenLeft = _mm512_fmadd_ps (_mm512_load_ps (left + 16 * m), taps, evenLeft);
        evenRight = _mm512_fmadd_ps (_mm512_load_ps (right + 16 * m), taps, evenRight);
        taps = _mm512_permutex2var_ps (_mm512_load_ps (kernel + 16 * m), pick, _mm512_load_ps (kernel + 16 * m + 16));
        oddLeft = _mm512_fmadd_ps (_mm512_load_ps (left + 16 * m + 16), taps, oddLeft);
        oddRight = _mm512_fmadd_ps (_mm512_load_ps (right + 16 * m + 16), taps, oddRight);
    }
    taps = _mm512_permutex2var_ps (_mm512_load_ps (kernel + 112), pick, zero);
    evenLeft = _mm512_fmadd_ps (_mm512_maskz_load_ps (tail, left + 128), taps, evenLeft);
    evenRight = _mm512_fmadd_ps (_mm512_maskz_load_ps (tail, right + 128), taps, evenRight);

    sumLeft = (Vec16) _mm512_add_ps (evenLeft, oddLeft);
    sumRight = (Vec16) _mm512_add_ps (evenRight, oddRight);
}

/** One output's window in each channel from its first whole line, where the window starts within
    that line, and the output's kernel. */
struct AlignedTap
{
    int r;
    const float* left;
    const float* right;
    const float* kernel;
};

[[gnu::always_inline]] inline void alignedHalvedPair (const AlignedTap& a, const AlignedTap& b, Vec16& left, Vec16& right) noexcept
{
    Vec16 leftA, rightA, leftB, rightB;
    alignedLaneSums2 (a.left, a.right, a.kernel, a.r, leftA, rightA);
    alignedLaneSums2 (b.left, b.right, b.kernel, b.r, leftB, rightB);
    left = halve2 (leftA, leftB);
    right = halve2 (rightA, rightB);
}

/** Four outputs from i: the pair loop's four. */
[[gnu::always_inline]] inline void alignedGroup (const AlignedTap& a0, const AlignedTap& a1, const AlignedTap& a2, const AlignedTap& a3,
                                                 float* const* destinations, int i) noexcept
{
    Vec16 leftFirst, rightFirst, leftSecond, rightSecond;
    alignedHalvedPair (a0, a1, leftFirst, rightFirst);
    alignedHalvedPair (a2, a3, leftSecond, rightSecond);
    const auto left = finishSum4 (leftFirst, leftSecond), right = finishSum4 (rightFirst, rightSecond);
    std::memcpy (destinations[0] + i, &left, sizeof (left));
    std::memcpy (destinations[1] + i, &right, sizeof (right));
}

/** The pair loop of interpolateInside for two channels whose windows share their place within a
    line: eight outputs at a time from first, until one reaches outside the windows; returns the
    first output not done. The eight outputs' positions, phases and window starts are found in one
    vector, with the operations tapOf does on each as the pair loop's AVX-512 variant compiles it
    (a fused multiply-add for the position, then floor, scaling, rounding in the current mode and
    clamping), so they are the pair loop's. */
int interpolatePairsAligned (const BandlimitedResampler::KernelTable& table, int level, const float* const* windows, int windowLength,
                             double offset, double step, float* const* destinations, int first, int count) noexcept
{
    const auto* kernels = table.kernel (level, 0);
    const auto kernelStride = table.kernel (level, 1) - kernels;
    const auto leftLine = (std::int64_t) ((reinterpret_cast<std::uintptr_t> (windows[0]) / sizeof (float)) % 16);
    const auto lastStart = _mm512_set1_epi64 ((std::int64_t) windowLength - BandlimitedResampler::numTaps);
    const auto iota = _mm512_setr_pd (0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0);

    int i = first;
    for (; i + 8 <= count; i += 8)
    {
        const auto c = _mm512_fmadd_pd (_mm512_add_pd (_mm512_set1_pd ((double) i), iota), _mm512_set1_pd (step), _mm512_set1_pd (offset));
        const auto d = _mm512_roundscale_pd (c, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        auto phase = _mm512_roundscale_pd (_mm512_mul_pd (_mm512_sub_pd (c, d), _mm512_set1_pd ((double) BandlimitedResampler::phaseResolution)),
                                           _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC);
        phase = _mm512_min_pd (_mm512_max_pd (phase, _mm512_setzero_pd()), _mm512_set1_pd ((double) BandlimitedResampler::phaseResolution));
        const auto start = _mm512_sub_epi64 (_mm512_cvttpd_epi64 (d), _mm512_set1_epi64 (BandlimitedResampler::tapsBefore));
        const auto outside = _mm512_cmplt_epi64_mask (start, _mm512_setzero_si512()) | _mm512_cmpgt_epi64_mask (start, lastStart);
        if (outside != 0)
            break;

        alignas (64) std::int64_t starts[8];
        alignas (32) std::int32_t phases[8];
        _mm512_store_si512 (starts, start);
        _mm256_store_si256 (reinterpret_cast<__m256i*> (phases), _mm512_cvttpd_epi32 (phase));
        const auto tapAt = [&] (int j) -> AlignedTap
        {
            const auto r = (int) ((leftLine + starts[j]) & 15);
            return { r, windows[0] + starts[j] - r, windows[1] + starts[j] - r, kernels + kernelStride * phases[j] };
        };
        alignedGroup (tapAt (0), tapAt (1), tapAt (2), tapAt (3), destinations, i);
        alignedGroup (tapAt (4), tapAt (5), tapAt (6), tapAt (7), destinations, i + 4);
    }
    return i;
}
 #pragma GCC diagnostic pop
 #pragma GCC pop_options

/** Whether the processor runs the pair loop's AVX-512 variant; found when the library loads, so that
    no audio thread ever waits on its first use. */
const bool processorHasAvx512 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("x86-64-v4") != 0;
}();

/** True when interpolatePairsAligned may stand in for the pair loop: the processor runs the loop's
    AVX-512 variant, and the two windows sit at the same place within their lines. */
bool useAlignedPairs (const float* const* windows, int numChannels) noexcept
{
    return processorHasAvx512 && numChannels == 2
        && (reinterpret_cast<std::uintptr_t> (windows[0]) - reinterpret_cast<std::uintptr_t> (windows[1])) % 64 == 0;
}
#endif
} // namespace

double BandlimitedResampler::KernelTable::rawTap (int level, int phase, int tap) noexcept
{
    const auto cutoff = std::pow (2.0, -(double) level / 4.0);
    const auto x = (double) (tap - tapsBefore) - (double) phase / (double) phaseResolution;
    const auto ax = cutoff * x;
    const auto sinc = std::abs (ax) < 1e-12 ? cutoff : std::sin (pi * ax) / (pi * ax) * cutoff;
    const auto window = std::abs (x / 64.0) < 1.0 ? 0.42 + 0.5 * std::cos (pi * x / 64.0) + 0.08 * std::cos (2.0 * pi * x / 64.0) : 0.0;
    return sinc * window;
}

BandlimitedResampler::KernelTable::KernelTable() : kernels ((std::size_t) numLevels * numPhases)
{
    for (int level = 0; level < numLevels; ++level)
        for (int phase = 0; phase < numPhases; ++phase)
        {
            auto* k = kernels[(std::size_t) level * numPhases + (std::size_t) phase].taps.data();
            double sum = 0.0;
            for (int tap = 0; tap < numTaps; ++tap)
            {
                k[tap] = (float) rawTap (level, phase, tap);
                sum += (double) k[tap];
            }
            if (std::abs (sum) > 1e-12)
                for (int tap = 0; tap < numTaps; ++tap)
                    k[tap] = (float) ((double) k[tap] / sum);
        }
}

const BandlimitedResampler::KernelTable& BandlimitedResampler::getKernelTable()
{
    // Never destroyed: static destruction at a host's exit would free it under a renderer that
    // still plays on the host's audio thread.
    static const auto* const table = new KernelTable();
    return *table;
}

int BandlimitedResampler::levelForStep (double step) noexcept
{
    if (! (step > 1.0))
        return 0;
    const auto level = std::ceil (4.0 * std::log2 (step));
    return (int) std::clamp (level, 0.0, (double) (numLevels - 1));
}

int BandlimitedResampler::phaseForFraction (double fraction) noexcept
{
    // nearbyint rounds in the current mode, which is round-to-nearest-even unless someone changed it.
    const auto phase = std::nearbyint (fraction * (double) phaseResolution);
    return (int) std::clamp (phase, 0.0, (double) phaseResolution);
}

void BandlimitedResampler::interpolate (const KernelTable& table, int level, const float* const* windows, int numChannels, int windowLength,
                                        double offset, double step, float* const* destinations, int count) noexcept
{
#if WEK_LINE_ALIGNED_PAIRS
    const auto alignedPairs = useAlignedPairs (windows, numChannels);
#endif
    for (int i = 0; i < count; ++i)
    {
#if WEK_LINE_ALIGNED_PAIRS
        if (alignedPairs)
            i = interpolatePairsAligned (table, level, windows, windowLength, offset, step, destinations, i, count);
#endif
        i = interpolateInside (table, level, windows, numChannels, windowLength, offset, step, destinations, i, count);
        if (i >= count)
            break;

        // Near the window's edges: positions outside it are silence.
        const auto c = offset + (double) i * step;
        const auto d = std::floor (c);
        const auto* kernel = table.kernel (level, phaseForFraction (c - d));
        const auto first = (std::int64_t) d - tapsBefore;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float sum = 0.0f;
            for (int l = 0; l < numTaps; ++l)
                if (const auto at = first + l; at >= 0 && at < windowLength)
                    sum += windows[ch][at] * kernel[l];
            destinations[ch][i] = sum;
        }
    }
}
} // namespace wek::offline
