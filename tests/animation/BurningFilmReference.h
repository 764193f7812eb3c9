/*
 * A per-pixel colour function built from layered value noise, and a loop that samples it at every
 * pixel centre of a frame's area. In shade, a domain-warped fractal noise value n is compared
 * against a fixed threshold: above it the pixel is grey film with grain, just below it is a
 * glowing edge, and well below it are drifting embers. Four layers of sparks near the threshold, a
 * vignette, a tone curve and the frame's 3×3 colour matrix finish the colour. All inputs come from
 * a BurningFilmFrame, so the same frame always gives the same picture.
 */
#pragma once

// A CPU rendering of the burning-film fragment program, in single precision like the GPU, written
// from the picture's formulas independently of the shader text. The OpenGL tests compare the
// shader's output with it; the gallery draws the picture with it where no display exists.

#include "editor/BurningFilm.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace wek::test::film
{
// Two floats with component-wise operators below; V3 is the colour counterpart.
struct V2
{
    float x, y;
};
struct V3
{
    float r, g, b;
};

// Every operator works per component; adding a float adds it to both components, so fract2 (P) +
// -0.5f centres a cell position on zero.
inline V2 operator+ (V2 a, V2 b) { return { a.x + b.x, a.y + b.y }; }
inline V2 operator- (V2 a, V2 b) { return { a.x - b.x, a.y - b.y }; }
inline V2 operator* (V2 a, V2 b) { return { a.x * b.x, a.y * b.y }; }
inline V2 operator* (float s, V2 a) { return { s * a.x, s * a.y }; }
inline V2 operator+ (V2 a, float s) { return { a.x + s, a.y + s }; }
inline V3 operator+ (V3 a, V3 b) { return { a.r + b.r, a.g + b.g, a.b + b.b }; }
inline V3 operator* (V3 a, V3 b) { return { a.r * b.r, a.g * b.g, a.b * b.b }; }
inline V3 operator* (V3 a, float s) { return { a.r * s, a.g * s, a.b * s }; }

// Uses floor, so negative inputs wrap upwards: fractf (-0.25) = -0.25 - (-1) = 0.75.
inline float fractf (float x) { return x - std::floor (x); }
inline V2 fract2 (V2 p) { return { fractf (p.x), fractf (p.y) }; }
inline float clamp01 (float x) { return std::min (1.0f, std::max (0.0f, x)); }
/** The smooth ramp from a to b, also when a > b. */
inline float ramp (float a, float b, float x)
{
    // Dividing by (b - a) lets b sit below a: ramp (0.5, 0.38, 0.44) gives s = (-0.06) / (-0.12) =
    // 0.5, then 0.5 * 0.5 * (3 - 1) = 0.5.
    const auto s = clamp01 ((x - a) / (b - a));
    return s * s * (3.0f - 2.0f * s);
}
// m = 0 gives exactly a and m = 1 exactly b.
inline float mixf (float a, float b, float m) { return a * (1.0f - m) + b * m; }
inline V3 mix3 (V3 a, V3 b, float m) { return { mixf (a.r, b.r, m), mixf (a.g, b.g, m), mixf (a.b, b.b, m) }; }

// A deterministic value from one point; a given cell position always hashes the same, so per-cell
// choices such as spark presence stay fixed between frames.
inline float hash21 (V2 p)
{
    p = fract2 (p * V2 { 443.897f, 441.423f });
    const auto d = p.x * (p.x + 19.19f) + p.y * (p.y + 19.19f);
    p = p + d;
    return fractf (p.x * p.y);
}

// Two independent values from one point, used to offset each spark inside its cell.
inline V2 hash22 (V2 p)
{
    float a[3] = { fractf (p.x * 443.897f), fractf (p.y * 441.423f), fractf (p.x * 437.195f) };
    const auto d = a[0] * (a[1] + 19.19f) + a[1] * (a[2] + 19.19f) + a[2] * (a[0] + 19.19f);
    for (auto& v : a)
        v += d;
    return { fractf ((a[0] + a[1]) * a[2]), fractf ((a[0] + a[2]) * a[1]) };
}

// Value noise: the four corner hashes of p's unit cell are blended with weights f * f * (3 - 2f),
// whose slope is zero at the cell edges, so the result is continuous across cells.
inline float noise (V2 p)
{
    const V2 i { std::floor (p.x), std::floor (p.y) };
    V2 f = fract2 (p);
    f = f * f * (V2 { 3.0f, 3.0f } - 2.0f * f);
    const auto a = hash21 (i), b = hash21 (i + V2 { 1.0f, 0.0f });
    const auto c = hash21 (i + V2 { 0.0f, 1.0f }), d = hash21 (i + V2 { 1.0f, 1.0f });
    return mixf (mixf (a, b, f.x), mixf (c, d, f.x), f.y);
}

inline float fbm (V2 p)
{
    float sum = 0.0f, amplitude = 0.5f;
    for (int octave = 0; octave < 6; ++octave)
    {
        sum += amplitude * noise (p);
        p = 2.0f * V2 { 0.866f * p.x - 0.5f * p.y, 0.5f * p.x + 0.866f * p.y } + V2 { 100.0f, 100.0f };
        amplitude *= 0.5f;
    }
    return sum;
}

// Fractal noise sampled at p displaced by 4r, where r is itself noise displaced by 4q; time enters
// only through r, at rates 0.05 and 0.06, so the burn pattern creeps slowly.
inline float warpedNoise (V2 p, float t)
{
    const V2 q { fbm (p), fbm (p + V2 { 5.2f, 1.3f }) };
    const V2 r { fbm (p + 4.0f * q + V2 { 1.7f, 9.2f } + 0.05f * t), fbm (p + 4.0f * q + V2 { 8.3f, 2.8f } + 0.06f * t) };
    return fbm (p + 4.0f * r);
}

// Three noise scales whose weights 0.5 + 0.35 + 0.15 add to 1, each drifting in its own direction
// over time.
inline float emberNoise (V2 p, float t)
{
    return 0.5f * noise (3.0f * p + V2 { 0.3f * t, 0.2f * t }) + 0.35f * noise (7.0f * p - V2 { 0.5f * t, 0.15f * t })
           + 0.15f * noise (15.0f * p + V2 { 0.8f * t, -0.4f * t });
}

/** Sets the five look settings of the record. */
inline void setLook (AnimationSettings& settings, int colour, float speed, float glow, float scale, float crop)
{
    settings.colourIndex = colour;
    settings.speed = speed;
    settings.glow = glow;
    settings.scaleFactor = scale;
    settings.cropY = crop;
}

/** The colour of the pixel centred on framebuffer position (px, py), y downwards, 0..1. */
inline V3 shade (const BurningFilmFrame& frame, float px, float py)
{
    const auto scale = frame.renderScale;
    const V2 res { frame.canvasWidth * scale, frame.canvasHeight * scale };
    // Maps the framebuffer pixel back into canvas units: subtract the scaled origin, scale by
    // coordinateScale, then shift by the crop offset so the crop picks which band of the taller
    // canvas is seen.
    const V2 c { (px - frame.origin.x * scale) * frame.coordinateScale,
                 (py - frame.origin.y * scale) * frame.coordinateScale + frame.cropOffset * scale };
    // Flips y so uv.y is 1 at the top and 0 at the bottom of the canvas.
    const V2 uv { c.x / res.x, (res.y - c.y) / res.y };
    const auto t = frame.time;
    const auto aspect = res.x / res.y;
    // Multiplying x by the aspect ratio keeps noise features round on wide canvases.
    const auto N = frame.patternScale * (uv * V2 { aspect, 1.0f });
    constexpr float T = 0.5f;

    const auto n = warpedNoise (N, 0.3f * t * frame.burnSpeed);
    // Both ramps descend: burnt is 0 for n ≥ 0.5 and 1 for n ≤ 0.38; edgeMask uses the narrower
    // band down to 0.44 and is dimmed where burnt.
    const auto burnt = ramp (T, T - 0.12f, n);
    const auto edgeMask = ramp (T, T - 0.06f, n) * (1.0f - 0.7f * burnt);
    // The first ramp rises between 0.51 and 0.49, the second between 0.49 and 0.46; their
    // difference, clamped at 0, leaves only a thin line around the threshold.
    const auto hotEdge = std::max (ramp (T + 0.01f, T - 0.01f, n) - ramp (T - 0.01f, T - 0.04f, n), 0.0f);

    // Adding fractf (137 t) changes the grain hash every frame.
    const auto grain = hash21 (0.5f * (uv * res) + fractf (137.0f * t));
    // A base grey of 34/255, jittered by ±0.0175 grain and darkened by up to 5% along a sine in
    // framebuffer rows.
    const auto filmGrey = (34.0f / 255.0f + (grain - 0.5f) * 0.035f) * (0.95f + 0.05f * (0.5f + 0.5f * std::sin (uv.y * res.y * 0.5f)));
    const V3 film { filmGrey, filmGrey, filmGrey };

    const V3 whiteHot { 1.0f, 0.88f, 0.67f }, orangeGlow { 1.0f, 0.533f, 0.2f }, amberEdge { 0.784f, 0.584f, 0.424f },
        deepAmber { 0.5f, 0.25f, 0.08f }, emberDark { 0.1f, 0.02f, 0.0f }, emberRed { 0.4f, 0.04f, 0.0f },
        emberOrange { 0.85f, 0.35f, 0.05f }, emberWhite { 1.0f, 0.7f, 0.3f };

    auto edge = mix3 (mix3 (amberEdge, orangeGlow, ramp (0.0f, 0.5f, edgeMask)), whiteHot, hotEdge);
    edge = edge * (0.8f + 0.4f * noise (8.0f * N + 0.5f * t)) * (0.85f + 0.15f * std::sin (3.0f * t + 10.0f * n));

    const auto e = emberNoise (N, t);
    auto ember = mix3 (emberDark, emberRed, ramp (0.2f, 0.5f, e));
    ember = mix3 (ember, emberOrange, ramp (0.55f, 0.75f, e));
    ember = mix3 (ember, emberWhite, 0.5f * ramp (0.8f, 0.95f, e));
    ember = ember * ((0.7f + 0.3f * std::sin (2.0f * t + 8.0f * e + 5.0f * n)) * frame.emberGlow);
    ember = ember + orangeGlow * (ramp (0.3f, 0.0f, std::abs (n - T + 0.15f)) * 0.4f * frame.emberGlow);

    // Unburnt film near the threshold gets an amber tint that fades out as n rises to 0.65.
    auto col = film + deepAmber * (0.4f * ramp (T + 0.15f, T + 0.02f, n) * (1.0f - burnt));
    // Burnt areas show embers instead of film; edge, hot line and a fine noise sparkle are then
    // added on top.
    col = mix3 (col, ember, burnt);
    col = col + edge * (edgeMask * 1.8f);
    col = col + whiteHot * (hotEdge * 1.2f);
    col = col + V3 { 0.6f, 0.3f, 0.1f } * (noise (20.0f * N) * ramp (T + 0.03f, T - 0.02f, n) * (1.0f - 0.8f * burnt) * 0.3f);

    // Four spark layers, each on a finer grid and rising faster; cells whose hash is below 0.85
    // are skipped, so only the rest carry a spark.
    for (int i = 0; i < 4; ++i)
    {
        const auto fi = static_cast<float> (i);
        auto P = (30.0f + 15.0f * fi) * (uv * V2 { aspect, 1.0f });
        P.y -= t * (1.5f + 0.8f * fi);
        P.x += 0.5f * std::sin (t * (1.0f + 0.3f * fi) + 3.0f * fi);
        const V2 cell { std::floor (P.x), std::floor (P.y) };
        const auto f = fract2 (P) + -0.5f;
        const auto h = hash21 (cell + 100.0f * fi);
        if (h < 0.85f)
            continue;
        const auto o = hash22 (cell + 50.0f * fi) + -0.5f;
        const auto dv = f - 0.3f * o;
        const auto d = std::sqrt (dv.x * dv.x + dv.y * dv.y);
        const auto size = 0.03f + 0.02f * h;
        // A spark is brightest within 0.2 × size of its offset centre, twinkles with time, and
        // only shows where |n - T| is under 0.6.
        const auto spark = ramp (size, 0.2f * size, d) * (0.5f + 0.5f * std::sin (15.0f * t + 50.0f * h)) * ramp (0.6f, 0.3f, std::abs (n - T));
        col = col + mix3 (orangeGlow, whiteHot, h) * (spark * 0.6f * frame.emberGlow);
    }

    const V2 v { uv.x - 0.5f, uv.y - 0.5f };
    // Vignette: the centre keeps full brightness, while a corner, with v = (0.5, 0.5), gets 1 -
    // 1.6 × 0.5 = 0.2 raised to 0.6.
    col = col * std::pow (clamp01 (1.0f - 1.6f * (v.x * v.x + v.y * v.y)), 0.6f);
    col = mix3 (col, col * V3 { 1.05f, 0.95f, 0.85f }, 0.15f);
    const auto tone = [] (float x)
    {
        // Compresses highlights: x = 1 becomes 1 / 1.2 ≈ 0.833 before the 0.95 power and the
        // clamp.
        x = x / (1.0f + 0.2f * x);
        return clamp01 (std::pow (std::max (x, 0.0f), 0.95f));
    };
    col = { tone (col.r), tone (col.g), tone (col.b) };
    // The colour matrix runs after tone mapping, so results can leave 0..1; render clamps them
    // when writing bytes.
    const auto& m = frame.colourRows;
    return { m[0][0] * col.r + m[0][1] * col.g + m[0][2] * col.b, m[1][0] * col.r + m[1][1] * col.g + m[1][2] * col.b,
             m[2][0] * col.r + m[2][1] * col.g + m[2][2] * col.b };
}

/** The frame's area drawn into a new image, one sample per pixel centre. */
inline juce::Image render (const BurningFilmFrame& frame)
{
    // The image is the area times renderScale, rounded: a 300 px wide area at scale 2 gives 600
    // pixels.
    const auto w = juce::roundToInt (static_cast<float> (frame.area.getWidth()) * frame.renderScale);
    const auto h = juce::roundToInt (static_cast<float> (frame.area.getHeight()) * frame.renderScale);
    // At least 1 × 1 so an empty area still yields a valid image; the loops use w and h, so that
    // pixel stays cleared.
    juce::Image image (juce::Image::ARGB, std::max (1, w), std::max (1, h), true, juce::SoftwareImageType());
    const auto originX = static_cast<float> (frame.origin.x) * frame.renderScale;
    const auto originY = static_cast<float> (frame.origin.y) * frame.renderScale;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Adding the scaled origin here cancels its subtraction in shade, so pixel x maps to
            // canvas x = (x + 0.5) × coordinateScale.
            const auto c = shade (frame, originX + static_cast<float> (x) + 0.5f, originY + static_cast<float> (y) + 0.5f);
            const auto byte = [] (float value) { return static_cast<juce::uint8> (juce::roundToInt (clamp01 (value) * 255.0f)); };
            image.setPixelAt (x, y, juce::Colour (byte (c.r), byte (c.g), byte (c.b)));
        }
    return image;
}
} // namespace wek::test::film
