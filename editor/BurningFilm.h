#pragma once

#include "editor/AnimationSettings.h"

#include <juce_opengl/juce_opengl.h>

#include <array>

/** The values of one painted burning-film frame: everything the fragment shader gets besides the
    pixel position. Copied by value into the shader's activation callback, so that the uniforms of
    one frame agree with each other even while the settings change. */
struct BurningFilmFrame
{
    /** The artwork's own area: 0, 0, width, height, in logical pixels. */
    juce::Rectangle<int> area;
    /** Physical pixels per logical pixel of the OpenGL context. */
    float renderScale = 1.0f;
    /** The artwork's top-left corner in the coordinates of the component the context draws. */
    juce::Point<int> origin;
    /** The virtual canvas: at least 320 wide and never wider than tall, in canvas units. */
    int canvasWidth = 320, canvasHeight = 320;
    /** Canvas units per logical pixel. */
    float coordinateScale = 1.0f;
    /** Canvas units skipped at the top, chosen by the crop setting. */
    float cropOffset = 0.0f;
    /** The colour matrix, one row per output channel. */
    std::array<std::array<float, 3>, 3> colourRows {};
    /** Animation time in s. */
    float time = 0.0f;
    float burnSpeed = 0.001f;
    float emberGlow = 1.0f;
    float patternScale = 0.25f;
};

/** The geometry a frame is painted into. */
struct BurningFilmGeometry
{
    /** The artwork's size in logical pixels. */
    int width = 0, height = 0;
    /** The width of the artwork's parent in logical pixels; 0 or less when it has none. */
    int parentWidth = 0;
    float renderScale = 1.0f;
    juce::Point<int> origin;
};

/** [any thread] The three rows of the colour matrix for a colour choice 0..9: a grey picture for
    "FFFFFF" (10 % brighter) and "BBBBBB", otherwise a luminance-preserving hue rotation followed by a
    saturation change, with the luminance weights 0.213, 0.715, 0.072. Out-of-range choices clamp. */
std::array<std::array<float, 3>, 3> AnimationColourFilter (int colourIndex);

/** [any thread, no allocation] One frame's values from the settings, the animation time in s and
    the geometry. */
BurningFilmFrame makeBurningFilmFrame (const AnimationSettings& settings, double timeSeconds,
                                       const BurningFilmGeometry& geometry) noexcept;

/** [any thread] The fragment program, without the framework's declarations of pixelPos and the
    current colour that precede it. Written for GLSL 1.10 and for the framework's translation to
    GLSL 1.50: float literals throughout, no implicit int-to-float conversion, no built-in
    smoothstep (its result is undefined for the descending ramps used here). */
const juce::String& burningFilmShaderText();

/** The uniform names, in the order they are set. */
inline constexpr std::array<const char*, 11> burningFilmUniformNames {
    "u_time", "u_origin", "u_res", "u_coordinateScale", "u_cropOffset", "u_patternScale",
    "u_burnSpeed", "u_emberGlow", "u_colourRow0", "u_colourRow1", "u_colourRow2",
};

/** [render thread] Sets the frame's uniforms on the activated program. */
void setBurningFilmUniforms (juce::OpenGLShaderProgram& program, const BurningFilmFrame& frame);

/** [render thread] Installs the uniform-setting callback on the shader and fills the frame's area
    with it in opaque white (the shader's pixelAlpha is then 1). Draws nothing when the graphics
    context is not the OpenGL renderer or the program does not compile; the next call tries again. */
void paintBurningFilmFrame (juce::Graphics& g, juce::OpenGLGraphicsContextCustomShader& shader,
                            const BurningFilmFrame& frame);
