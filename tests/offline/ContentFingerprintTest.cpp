/*
 * Checks the 64-bit content fingerprint of an audio source: the seeded initial state, the
 * quantisation of samples to integers within ±8388607, where windows of up to 32 frames are
 * placed, and the folded values for whole sources. A reader callback fills each window the
 * fingerprint asks for, two interleaved slots per frame. A failed read, an empty source or an
 * absent reader gives no value, and frames past the end of a short source hash as silence.
 */
#include "offline/ContentFingerprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using wek::offline::ContentFingerprint;
using wek::offline::contentFingerprint;

namespace
{
/** A source held in memory, read through the same placement the ARA side uses. */
std::optional<std::uint64_t> fingerprintOf (const std::vector<std::vector<float>>& channels)
{
    const auto length = (std::int64_t) channels.front().size();
    // The window holds two slots per frame, so only the first two channels are copied; a mono
    // source leaves the odd slots as they were.
    return contentFingerprint (length, (int) channels.size(), [&] (const ContentFingerprint::Placement& p, ContentFingerprint::Window& w)
    {
        for (int i = 0; i < p.frames; ++i)
            for (size_t c = 0; c < std::min<size_t> (channels.size(), 2); ++c)
                w[(size_t) (i * 2) + c] = channels[c][(size_t) (p.startSample + i)];
        return true;
    });
}

std::vector<float> generated (int length, float (*f) (int))
{
    std::vector<float> samples ((size_t) length);
    for (int n = 0; n < length; ++n)
        samples[(size_t) n] = f (n);
    return samples;
}

float leftRamp (int n) { return (float) ((n % 17) - 8) / 8.0f; }   // reaches -1 and +1 exactly
float rightRamp (int n) { return -(float) ((n % 5) - 2) / 4.0f; }
float halfLevel (int) { return 0.5f; }
float silence (int) { return 0.0f; }
float shortRise (int n) { return (float) (n + 1) / 16.0f; }
} // namespace

TEST (ContentFingerprint, InitialStatesAreTheSeedTimesThePrime)
{
    // The pinned values show that seed 0 yields the same state as seed 1, and seed 6 the same as
    // seed 2.
    EXPECT_EQ (ContentFingerprint::initialState (1), 0x44bd2ad473ccf5e6ull);
    EXPECT_EQ (ContentFingerprint::initialState (0), 0x44bd2ad473ccf5e6ull);
    EXPECT_EQ (ContentFingerprint::initialState (2), 0x44bd29d473ccf433ull);
    EXPECT_EQ (ContentFingerprint::initialState (6), 0x44bd29d473ccf433ull);
}

TEST (ContentFingerprint, QuantisationTable)
{
    struct Case { double x; std::int64_t q; };
    // Samples scale by 8388607 and round half away from zero, clamped to ±8388607; non-finite
    // input gives 0, and 1/8388607 maps to exactly 1.
    const Case cases[] = {
        { 0.0, 0 },
        { 1.0, 8388607 },
        { 2.0, 8388607 },
        { -1.0, -8388607 },
        { -1.5, -8388607 },
        { 0.5, 4194304 },     // 4194303.5 rounds away from zero
        { -0.5, -4194304 },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
        { std::numeric_limits<double>::infinity(), 0 },
        { -std::numeric_limits<double>::infinity(), 0 },
        { 1.0 / 8388607.0, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (ContentFingerprint::quantise (c.x), c.q);
    }
}

TEST (ContentFingerprint, MinusOneMixesInAsItsLow32BitsAndNaNAsZero)
{
    ContentFingerprint minusOne (1);
    ContentFingerprint::Window window {};
    // -1.0 quantises to -8388607, whose low 32 bits are 0xff800001; the rest of the window stays
    // zero.
    window[0] = -1.0;
    minusOne.addWindow (window);
    EXPECT_EQ (minusOne.getValue(), 0x3196c9486a3ba967ull);   // (h ^ 0xff800001) * prime, then 31 zero frames

    ContentFingerprint withNaN (1), withZero (1);
    window[0] = std::numeric_limits<double>::quiet_NaN();
    withNaN.addWindow (window);
    window[0] = 0.0;
    withZero.addWindow (window);
    // A NaN sample must fold exactly like 0.0.
    EXPECT_EQ (withNaN.getValue(), withZero.getValue());
}

TEST (ContentFingerprint, WindowPlacementTable)
{
    struct Case { std::int64_t length; int window; std::int64_t start; int frames; };
    const Case cases[] = {
        { 1000, 0, 67, 32 }, { 1000, 1, 283, 32 }, { 1000, 2, 571, 32 }, { 1000, 3, 853, 32 },
        { 40, 3, 8, 32 },      // llround(34.12) = 34 is past 40 - 32
        { 32, 2, 0, 32 },
        { 10, 1, 0, 10 },      // short: all samples from 0, the rest zero padding
        { 1, 3, 0, 1 },
        { 0, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.length << " window " << c.window);
        // Starts are clamped so that a window never runs past the end; a source shorter than 32
        // frames is read from 0 with as many frames as it has.
        const auto p = ContentFingerprint::windowPlacement (c.length, c.window);
        EXPECT_EQ (p.startSample, c.start);
        EXPECT_EQ (p.frames, c.frames);
    }
}

TEST (ContentFingerprint, HandComputedSources)
{
    // Expected values come from an independent big-integer fold of the same windows.
    struct Case { const char* name; std::vector<std::vector<float>> channels; std::uint64_t expected; };
    const Case cases[] = {
        { "silent mono", { generated (1000, silence) }, 0xb505e52ad487c1e6ull },
        { "silent stereo", { generated (1000, silence), generated (1000, silence) }, 0x113ba70e9778c033ull },
        { "short mono, zero padded", { generated (10, shortRise) }, 0x8c9d4ec874b076feull },
        { "mono", { generated (1000, leftRamp) }, 0x59c73d1b18fff94aull },
        { "stereo", { generated (1000, leftRamp), generated (1000, rightRamp) }, 0x4f1f785fbf3b9333ull },
        { "third channel ignored", { generated (1000, leftRamp), generated (1000, rightRamp), generated (1000, halfLevel) }, 0x4f1f785fbf3b9333ull },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The three-channel case goes through the same two-slot helper, so it must hash like the
        // stereo case.
        const auto value = fingerprintOf (c.channels);
        ASSERT_TRUE (value.has_value());
        EXPECT_EQ (*value, c.expected);
    }
}

TEST (ContentFingerprint, EmptySourcesAndFailedReadsGiveNone)
{
    // Zero length gives no value even with a working reader, and an empty std::function reader
    // gives none at length 100.
    EXPECT_FALSE (contentFingerprint (0, 2, [] (const auto&, auto&) { return true; }).has_value());
    EXPECT_FALSE (contentFingerprint (100, 2, {}).has_value());

    int reads = 0;
    // The reader fails on its third call; reads ending at exactly 3 show the fingerprint stops at
    // the first failed window instead of trying the rest.
    EXPECT_FALSE (contentFingerprint (100, 2, [&] (const auto&, auto&) { return ++reads < 3; }).has_value());
    EXPECT_EQ (reads, 3);
}

TEST (ContentFingerprint, FramesPastTheEndHashAsSilenceWhateverTheReaderLeft)
{
    // At length 10 each window is 10 frames from sample 0. One reader writes only those left
    // slots, while the other fills the whole window with 0.25; both must hash the same, because
    // frames 10..31 count as zero.
    const auto clean = contentFingerprint (10, 1, [] (const auto& p, auto& w) { for (int i = 0; i < p.frames; ++i) w[(size_t) i * 2] = 0.25; return true; });
    const auto dirty = contentFingerprint (10, 1, [] (const auto& p, auto& w) { w.fill (0.25); return true; });
    ASSERT_TRUE (clean.has_value() && dirty.has_value());
    EXPECT_EQ (*clean, *dirty);
}
