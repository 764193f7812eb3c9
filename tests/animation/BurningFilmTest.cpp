/*
 * Checks makeBurningFilmFrame, AnimationColourFilter and the shader source against hand-worked
 * expectations. Frame tests feed artwork sizes, parent widths and settings and compare the derived
 * canvas size, coordinate scale, crop offset, pattern scale and burn speed with values computed by
 * the formulas in the comments. Colour filter tests check exact matrices for some tints, then
 * properties every tint must keep, then index clamping. The shader test scans the source text for
 * words that would break either GLSL version it is compiled as, and for a declaration of each
 * uniform.
 */
#include "editor/BurningFilm.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{
using Rows = std::array<std::array<float, 3>, 3>;

// The default arguments are the values the first timing case calls the defaults.
std::unique_ptr<AnimationSettings> settingsWith (float cropY, float scaleFactor = 0.1f, float speed = 2.0f, float glow = 1.0f)
{
    auto settings = std::make_unique<AnimationSettings>();
    settings->cropY = cropY;
    settings->scaleFactor = scaleFactor;
    settings->speed = speed;
    settings->glow = glow;
    return settings;
}

// The artwork width, height and crop are inputs; the remaining fields are the expected canvas
// size, scale and offset.
struct CanvasCase
{
    int width, height;
    float cropY;
    int canvasWidth, canvasHeight;
    float coordinateScale, cropOffset;
};

// Hand-computed: canvas width max(w, 320); scaled height h * canvasWidth / w; canvas height
// max(round(scaled), canvasWidth); offset cropY * (canvasHeight - min(scaled, canvasHeight)).
constexpr std::array<CanvasCase, 8> canvasCases { {
    { 300, 200, 0.0f, 320, 320, 320.0f / 300.0f, 0.0f },
    { 300, 200, 1.0f, 320, 320, 320.0f / 300.0f, 320.0f - 640.0f / 3.0f },   // scaled height 213.33
    { 300, 200, 0.5f, 320, 320, 320.0f / 300.0f, 0.5f * (320.0f - 640.0f / 3.0f) },
    { 200, 100, 1.0f, 320, 320, 1.6f, 160.0f },                               // narrow: whole canvas width in 200 px
    { 800, 600, 1.0f, 800, 800, 1.0f, 200.0f },
    { 1000, 250, 0.25f, 1000, 1000, 1.0f, 187.5f },
    { 200, 401, 1.0f, 320, 642, 1.6f, 642.0f - 641.6f },                      // taller than wide: under half a pixel
    { 400, 400, 1.0f, 400, 400, 1.0f, 0.0f },
} };

// Worked case 200 × 401 at crop 1: canvas width max(200, 320) = 320, scaled height 401 × 1.6 =
// 641.6, canvas height round(641.6) = 642, offset 1 × (642 - 641.6) = 0.4.
TEST (BurningFilmFrame, CanvasCoordinateScaleAndCropFollowTheArtworkSize)
{
    for (const auto& c : canvasCases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " crop " + juce::String (c.cropY));
        const auto settings = settingsWith (c.cropY);
        // The brace list gives artwork width, height, parent width, render scale and origin.
        const auto frame = makeBurningFilmFrame (*settings, 0.0, { c.width, c.height, 340, 1.0f, {} });
        EXPECT_EQ (frame.area, juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_EQ (frame.canvasWidth, c.canvasWidth);
        EXPECT_EQ (frame.canvasHeight, c.canvasHeight);
        EXPECT_NEAR (frame.coordinateScale, c.coordinateScale, 1e-6f);
        EXPECT_NEAR (frame.cropOffset, c.cropOffset, 2e-3f);
        EXPECT_LT (frame.cropOffset, 0.5f * static_cast<float> (frame.canvasHeight) + 1e-3f);
    }
}

TEST (BurningFilmFrame, TallArtworkMovesByLessThanHalfAPixelWhateverTheCrop)
{
    // At width 320 the scaled height equals the height, so the canvas is exactly the artwork and
    // the offset is zero up to float rounding for any crop.
    for (const auto height : { 321, 500, 777, 1201 })
    {
        const auto top = makeBurningFilmFrame (*settingsWith (0.0f), 0.0, { 320, height, 0, 1.0f, {} });
        const auto bottom = makeBurningFilmFrame (*settingsWith (1.0f), 0.0, { 320, height, 0, 1.0f, {} });
        EXPECT_EQ (top.canvasHeight, height);
        EXPECT_EQ (top.cropOffset, 0.0f);
        EXPECT_LT (bottom.cropOffset, 0.5f);
    }
}

struct TimingCase
{
    float scaleFactor, speed, glow;
    int parentWidth;
    float patternScale, burnSpeed;
};

// Pattern scale is scaleFactor × parentWidth / 340 × 2.5, with parent 0 counted as 340: 0.5 × 4 ×
// 2.5 = 5. Burn speed is 2 × speed but at least 0.001, so speed 0.0004 gives 0.001, not 0.0008.
constexpr std::array<TimingCase, 6> timingCases { {
    { 0.1f, 2.0f, 1.0f, 340, 0.25f, 4.0f },    // the defaults on a 340 px editor
    { 0.1f, 2.0f, 1.0f, 680, 0.5f, 4.0f },     // twice as wide: the features keep their pixel size
    { 0.1f, 0.0f, 0.0f, 0, 0.25f, 0.001f },    // no parent counts as 340 px; speed 0 keeps a crawl
    { 2.0f, 8.0f, 3.0f, 1, 2.0f * (1.0f / 340.0f) * 2.5f, 16.0f },
    { 0.5f, 0.0004f, 2.5f, 1360, 5.0f, 0.001f },
    { 1.0f, 1.0f, 0.5f, 170, 1.25f, 2.0f },
} };

TEST (BurningFilmFrame, PatternScaleBurnSpeedAndGlowFollowTheSettings)
{
    for (const auto& c : timingCases)
    {
        SCOPED_TRACE (juce::String (c.scaleFactor) + " / " + juce::String (c.speed) + " / parent " + juce::String (c.parentWidth));
        const auto frame = makeBurningFilmFrame (*settingsWith (0.0f, c.scaleFactor, c.speed, c.glow), 12.5,
                                                 { 300, 200, c.parentWidth, 2.0f, { 7, 9 } });
        EXPECT_NEAR (frame.patternScale, c.patternScale, 1e-5f);
        EXPECT_NEAR (frame.burnSpeed, c.burnSpeed, 1e-6f);
        EXPECT_EQ (frame.emberGlow, c.glow);
        EXPECT_EQ (frame.time, 12.5f);
        EXPECT_EQ (frame.renderScale, 2.0f);
        EXPECT_EQ (frame.origin, juce::Point<int> (7, 9));
    }
}

TEST (BurningFilmFrame, ZeroSizedArtworkStillGivesAFiniteFrame)
{
    // A zero artwork and zero parent must not produce infinities or NaNs in the scale or offset.
    const auto frame = makeBurningFilmFrame (*settingsWith (1.0f), 0.0, { 0, 0, 0, 1.0f, {} });
    EXPECT_TRUE (frame.area.isEmpty());
    EXPECT_TRUE (std::isfinite (frame.coordinateScale));
    EXPECT_TRUE (std::isfinite (frame.cropOffset));
    EXPECT_GE (frame.canvasHeight, frame.canvasWidth);
}

//==============================================================================
void expectRows (const Rows& actual, const Rows& expected, float tolerance = 2e-5f)
{
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR (actual[r][c], expected[r][c], tolerance) << "row " << r << " column " << c;
}

// Choice 1 is the identity; the other rows were multiplied out by hand.
TEST (AnimationColourFilter, MatchesHandComputedHueAndSaturationMatrices)
{
    // Products of the filter-effects saturate and hueRotate matrices, computed separately.
    expectRows (AnimationColourFilter (1), Rows { { { 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { 0.0f, 0.0f, 1.0f } } });
    expectRows (AnimationColourFilter (4), Rows { { { -0.19855f, 1.17975f, 0.1188f },
                                                    { 0.35145f, 0.62975f, 0.1188f },
                                                    { 0.35145f, 1.17975f, -0.4312f } } });
    expectRows (AnimationColourFilter (3), Rows { { { -0.042642f, -0.142857f, 1.185499f },
                                                    { 0.384558f, 0.883143f, -0.267701f },
                                                    { -0.731442f, 1.573143f, 0.158299f } } });
    expectRows (AnimationColourFilter (0), Rows { { { 0.848778f, 1.002817f, -0.851595f },
                                                    { -0.040357f, 0.73832f, 0.302037f },
                                                    { 0.845587f, -0.359441f, 0.513854f } } });
}

// A row sum of k means a grey (g, g, g) maps to (k g, k g, k g), so greys stay grey; the weighted
// column sums check luminance.
TEST (AnimationColourFilter, EveryTintKeepsGreysGreyAndLuminanceUnchanged)
{
    // Hue rotation and saturation both keep white white and keep the weighted luminance; only the
    // brightness factor (1.1 for "99FFFF") scales them. The standard's rounded hue constants keep
    // the luminance only to within 1e-3.
    for (int index = 0; index < 8; ++index)
    {
        SCOPED_TRACE (index);
        const auto rows = AnimationColourFilter (index);
        const auto k = index == 4 ? 1.1f : 1.0f;
        for (const auto& row : rows)
            EXPECT_NEAR (row[0] + row[1] + row[2], k, 1e-5f);
        const std::array<float, 3> weights { 0.213f, 0.715f, 0.072f };
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR (weights[0] * rows[0][c] + weights[1] * rows[1][c] + weights[2] * rows[2][c], k * weights[c], 1e-3f);
    }
}

TEST (AnimationColourFilter, NamedChoicesGreysAndOutOfRangeIndices)
{
    // Choice 7 repeats choice 0 exactly.
    expectRows (AnimationColourFilter (0), AnimationColourFilter (7), 0.0f);
    const auto white = AnimationColourFilter (8), grey = AnimationColourFilter (9);
    for (size_t r = 0; r < 3; ++r)
    {
        // Each grey row equals the first, so every output channel gets the same luminance value.
        expectRows (Rows { grey[r], grey[r], grey[r] }, Rows { grey[0], grey[0], grey[0] }, 0.0f);
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR (white[r][c], 1.1f * grey[r][c], 1e-6f);
    }
    EXPECT_NEAR (grey[0][0], 0.2126f, 1e-7f);
    EXPECT_NEAR (grey[0][1], 0.7152f, 1e-7f);
    EXPECT_NEAR (grey[0][2], 0.0722f, 1e-7f);
    // Indices clamp to the range: -3 gives choice 0 and 12 gives choice 9.
    expectRows (AnimationColourFilter (-3), AnimationColourFilter (0), 0.0f);
    expectRows (AnimationColourFilter (12), AnimationColourFilter (9), 0.0f);
    // Every choice from 0 to 6 is a different tint.
    for (int a = 0; a < 7; ++a)
        for (int b = a + 1; b < 7; ++b)
            EXPECT_NE (AnimationColourFilter (a), AnimationColourFilter (b)) << a << " vs " << b;
}

TEST (BurningFilmShader, UsesNoConstructThatBreaksEitherLanguageVersion)
{
    const auto& text = burningFilmShaderText();
    // The translation to GLSL 1.50 renames these words wherever they appear.
    EXPECT_FALSE (text.contains ("varying"));
    EXPECT_FALSE (text.contains ("texture2D"));
    EXPECT_FALSE (text.contains ("fragColor"));
    // Not in GLSL 1.10, or undefined for descending ramps.
    EXPECT_FALSE (text.contains ("round"));
    EXPECT_FALSE (text.contains ("smoothstep"));
    EXPECT_FALSE (text.contains ("#version"));
    // Each uniform must appear as a space, its name and a semicolon, the form of a declaration.
    for (const auto* name : burningFilmUniformNames)
        EXPECT_TRUE (text.contains (" " + juce::String (name) + ";")) << name << " is not declared";
}
} // namespace
