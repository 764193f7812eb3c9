/*
 * Computes the values of each burning-film frame and feeds them to a custom OpenGL fragment
 * shader. makeBurningFilmFrame reads the atomic settings and the geometry into a BurningFilmFrame,
 * which includes a 3x3 colour matrix from AnimationColourFilter. paintBurningFilmFrame copies that
 * frame into the shader's activation callback, where setBurningFilmUniforms scales pixel
 * quantities by the render scale and uploads them. The shader builds a warped-noise burn front,
 * embers, sparks and film grain, and applies the colour matrix last.
 */
#include "editor/BurningFilm.h"

#include <cmath>

namespace
{
using Matrix = std::array<std::array<double, 3>, 3>;

// With these weights hueRotation(0) and saturation(1) both reduce to the identity, and
// saturation(0) makes every row (0.213, 0.715, 0.072).
constexpr double lumR = 0.213, lumG = 0.715, lumB = 0.072;

/** Luminance-preserving hue rotation by degrees. */
Matrix hueRotation (double degrees)
{
    const auto radians = degrees * juce::MathConstants<double>::pi / 180.0;
    const auto c = std::cos (radians), s = std::sin (radians);
    // Each row sums to 1 at any angle: the weights sum to 1 and each row's sine terms cancel. A
    // grey input such as (0.5, 0.5, 0.5) therefore comes out unchanged, and at 0 degrees (c 1, s
    // 0) the matrix is the identity.
    return { { { lumR + c * (1.0 - lumR) + s * -lumR, lumG + c * -lumG + s * -lumG, lumB + c * -lumB + s * (1.0 - lumB) },
               { lumR + c * -lumR + s * 0.143, lumG + c * (1.0 - lumG) + s * 0.140, lumB + c * -lumB + s * -0.283 },
               { lumR + c * -lumR + s * -(1.0 - lumR), lumG + c * -lumG + s * lumG, lumB + c * (1.0 - lumB) + s * lumB } } };
}

/** Saturation change by s (0 grey, 1 unchanged). */
Matrix saturation (double s)
{
    // Each row also sums to 1, so greys are kept; s above 1 pushes colours further from grey.
    return { { { lumR + (1.0 - lumR) * s, lumG - lumG * s, lumB - lumB * s },
               { lumR - lumR * s, lumG + (1.0 - lumG) * s, lumB - lumB * s },
               { lumR - lumR * s, lumG - lumG * s, lumB + (1.0 - lumB) * s } } };
}

Matrix product (const Matrix& a, const Matrix& b)
{
    // Starts zeroed so the += accumulates each row-by-column sum from 0.
    Matrix result {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                result[(size_t) r][(size_t) c] += a[(size_t) r][(size_t) k] * b[(size_t) k][(size_t) c];
    return result;
}
} // namespace

std::array<std::array<float, 3>, 3> AnimationColourFilter (int colourIndex)
{
    std::array<std::array<float, 3>, 3> rows {};

    // Choices 8 and 9 skip the hue and saturation matrices: every output channel gets the same
    // weighted sum, scaled by 1.1 for choice 8.
    if (colourIndex >= 8)
    {
        // Rec. 709 luma into every channel: a grey picture.
        const auto k = colourIndex == 8 ? 1.1f : 1.0f;
        for (auto& row : rows)
            row = { k * 0.2126f, k * 0.7152f, k * 0.0722f };
        return rows;
    }

    // Only negative choices can still be out of range here, and they clamp to 0.
    const auto a = juce::jlimit (0, 7, colourIndex);
    static constexpr std::array<double, 8> hueDegrees { 300.0, 0.0, 30.0, 90.0, 180.0, 175.0, 240.0, 300.0 };
    static constexpr std::array<double, 8> saturations { 1.1, 1.0, 1.0, 1.2, 0.5, 1.0, 1.0, 1.1 };
    // Choice 4 is the only hued choice scaled by 1.1, on top of its 0.5 saturation.
    const auto k = a == 4 ? 1.1 : 1.0;

    // Applied to a colour, product(S, H) rotates the hue first and then changes saturation. Choice
    // 1 (0 degrees, saturation 1) gives the identity matrix.
    const auto matrix = product (saturation (saturations[(size_t) a]), hueRotation (hueDegrees[(size_t) a]));
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            rows[r][c] = static_cast<float> (k * matrix[r][c]);
    return rows;
}

BurningFilmFrame makeBurningFilmFrame (const AnimationSettings& settings, double timeSeconds,
                                       const BurningFilmGeometry& geometry) noexcept
{
    BurningFilmFrame frame;
    // w is at least 1, so the divisions below never divide by zero; the height may be 0.
    const auto w = std::max (1, geometry.width);
    const auto h = std::max (0, geometry.height);
    frame.area = { 0, 0, geometry.width, geometry.height };
    frame.renderScale = geometry.renderScale;
    frame.origin = geometry.origin;

    // Example: a 200 x 300 artwork gives canvasWidth 320, scaledHeight 480, canvasHeight 480 and
    // coordinateScale 1.6. A wide 400 x 100 artwork gives canvasWidth 400, scaledHeight 100 and
    // canvasHeight 400, because the canvas is never shorter than it is wide.
    frame.canvasWidth = std::max (w, 320);
    const auto scaledHeight = static_cast<float> (h) * static_cast<float> (frame.canvasWidth) / static_cast<float> (w);
    frame.canvasHeight = std::max (juce::roundToInt (scaledHeight), frame.canvasWidth);
    frame.coordinateScale = static_cast<float> (frame.canvasWidth) / static_cast<float> (w);
    const auto canvasHeight = static_cast<float> (frame.canvasHeight);
    // Only a canvas taller than the scaled artwork leaves room to crop. In the 400 x 100 case 300
    // units are spare, so cropY 1 skips 300 units and shows the bottom, and cropY 0 shows the top.
    frame.cropOffset = settings.cropY.load (std::memory_order_relaxed) * (canvasHeight - std::min (scaledHeight, canvasHeight));

    // Without a parent the reference width 340 makes the width factor 1, so the scale factor 0.1
    // gives patternScale 0.1 * 1 * 2.5 = 0.25.
    const auto parentWidth = geometry.parentWidth > 0 ? static_cast<float> (geometry.parentWidth) : 340.0f;
    frame.patternScale = settings.scaleFactor.load (std::memory_order_relaxed) * (parentWidth / 340.0f) * 2.5f;
    // The doubled speed is floored at 0.001, so speed 0 still gives a positive multiplier of the
    // time in the shader.
    frame.burnSpeed = std::max (2.0f * settings.speed.load (std::memory_order_relaxed), 0.001f);
    frame.emberGlow = settings.glow.load (std::memory_order_relaxed);
    frame.time = static_cast<float> (timeSeconds);
    frame.colourRows = AnimationColourFilter (settings.colourIndex.load (std::memory_order_relaxed));
    return frame;
}

void setBurningFilmUniforms (juce::OpenGLShaderProgram& program, const BurningFilmFrame& frame)
{
    // Positions and sizes are in logical pixels in the frame and are multiplied by the render
    // scale here, because pixelPos is in framebuffer pixels. coordinateScale, a ratio, and the
    // dimensionless values are passed unchanged.
    const auto scale = frame.renderScale;
    program.setUniform ("u_time", frame.time);
    program.setUniform ("u_origin", static_cast<float> (frame.origin.x) * scale, static_cast<float> (frame.origin.y) * scale);
    program.setUniform ("u_res", static_cast<float> (frame.canvasWidth) * scale, static_cast<float> (frame.canvasHeight) * scale);
    program.setUniform ("u_coordinateScale", frame.coordinateScale);
    program.setUniform ("u_cropOffset", frame.cropOffset * scale);
    program.setUniform ("u_patternScale", frame.patternScale);
    program.setUniform ("u_burnSpeed", frame.burnSpeed);
    program.setUniform ("u_emberGlow", frame.emberGlow);
    const auto& rows = frame.colourRows;
    program.setUniform ("u_colourRow0", rows[0][0], rows[0][1], rows[0][2]);
    program.setUniform ("u_colourRow1", rows[1][0], rows[1][1], rows[1][2]);
    program.setUniform ("u_colourRow2", rows[2][0], rows[2][1], rows[2][2]);
}

void paintBurningFilmFrame (juce::Graphics& g, juce::OpenGLGraphicsContextCustomShader& shader,
                            const BurningFilmFrame& frame)
{
    // The lambda captures the frame by value, so the uniforms come from this frame even though the
    // callback runs later, when the program is activated.
    shader.onShaderActivated = [frame] (juce::OpenGLShaderProgram& program) { setBurningFilmUniforms (program, frame); };
    g.setColour (juce::Colours::white);
    shader.fillRect (g.getInternalContext(), frame.area);
}

const juce::String& burningFilmShaderText()
{
    // pixelPos is in framebuffer pixels with y downwards. The descending ramps (edge0 > edge1) go
    // through ramp(), which is defined for them; GLSL's smoothstep is not.
    static const juce::String text = R"GLSL(
uniform float u_time;
uniform vec2 u_origin;
uniform vec2 u_res;
uniform float u_coordinateScale;
uniform float u_cropOffset;
uniform float u_patternScale;
uniform float u_burnSpeed;
uniform float u_emberGlow;
uniform vec3 u_colourRow0;
uniform vec3 u_colourRow1;
uniform vec3 u_colourRow2;

const float T = 0.50;

float ramp (float a, float b, float x)
{
    float s = clamp ((x - a) / (b - a), 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

float hash21 (vec2 p)
{
    p = fract (p * vec2 (443.897, 441.423));
    p = p + dot (p, p + 19.19);
    return fract (p.x * p.y);
}

vec2 hash22 (vec2 p)
{
    vec3 a = fract (vec3 (p.x, p.y, p.x) * vec3 (443.897, 441.423, 437.195));
    a = a + dot (a, a.yzx + 19.19);
    return fract (vec2 (a.x + a.y, a.x + a.z) * vec2 (a.z, a.y));
}

float noise (vec2 p)
{
    vec2 i = floor (p);
    vec2 f = fract (p);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash21 (i);
    float b = hash21 (i + vec2 (1.0, 0.0));
    float c = hash21 (i + vec2 (0.0, 1.0));
    float d = hash21 (i + vec2 (1.0, 1.0));
    return mix (mix (a, b, f.x), mix (c, d, f.x), f.y);
}

float fbm (vec2 p)
{
    float sum = 0.0;
    float amplitude = 0.5;
    for (int octave = 0; octave < 6; ++octave)
    {
        sum += amplitude * noise (p);
        p = 2.0 * vec2 (0.866 * p.x - 0.5 * p.y, 0.5 * p.x + 0.866 * p.y) + vec2 (100.0, 100.0);
        amplitude *= 0.5;
    }
    return sum;
}

float warpedNoise (vec2 p, float t)
{
    vec2 q = vec2 (fbm (p), fbm (p + vec2 (5.2, 1.3)));
    vec2 r = vec2 (fbm (p + 4.0 * q + vec2 (1.7, 9.2) + 0.05 * t),
                   fbm (p + 4.0 * q + vec2 (8.3, 2.8) + 0.06 * t));
    return fbm (p + 4.0 * r);
}

float emberNoise (vec2 p, float t)
{
    return 0.5 * noise (3.0 * p + vec2 (0.3 * t, 0.2 * t))
         + 0.35 * noise (7.0 * p - vec2 (0.5 * t, 0.15 * t))
         + 0.15 * noise (15.0 * p + vec2 (0.8 * t, -0.4 * t));
}

float filmGrain (vec2 uv, float t)
{
    return hash21 (uv * u_res * 0.5 + fract (137.0 * t));
}

void main()
{
    vec2 c = (pixelPos - u_origin) * u_coordinateScale + vec2 (0.0, u_cropOffset);
    vec2 uv = vec2 (c.x, u_res.y - c.y) / u_res;
    float t = u_time;
    float aspect = u_res.x / u_res.y;
    vec2 N = uv * vec2 (aspect, 1.0) * u_patternScale;

    float n = warpedNoise (N, 0.3 * t * u_burnSpeed);
    float burnt = ramp (T, T - 0.12, n);
    float edgeMask = ramp (T, T - 0.06, n) * (1.0 - 0.7 * burnt);
    float hotEdge = max (ramp (T + 0.01, T - 0.01, n) - ramp (T - 0.01, T - 0.04, n), 0.0);

    vec3 film = vec3 (34.0 / 255.0) + (filmGrain (uv, t) - 0.5) * 0.035;
    film *= 0.95 + 0.05 * (0.5 + 0.5 * sin (uv.y * u_res.y * 0.5));

    vec3 whiteHot = vec3 (1.0, 0.88, 0.67);
    vec3 orangeGlow = vec3 (1.0, 0.533, 0.2);
    vec3 amberEdge = vec3 (0.784, 0.584, 0.424);
    vec3 deepAmber = vec3 (0.5, 0.25, 0.08);
    vec3 emberDark = vec3 (0.1, 0.02, 0.0);
    vec3 emberRed = vec3 (0.4, 0.04, 0.0);
    vec3 emberOrange = vec3 (0.85, 0.35, 0.05);
    vec3 emberWhite = vec3 (1.0, 0.7, 0.3);

    vec3 edgeColour = mix (amberEdge, orangeGlow, ramp (0.0, 0.5, edgeMask));
    edgeColour = mix (edgeColour, whiteHot, hotEdge);
    edgeColour *= 0.8 + 0.4 * noise (8.0 * N + 0.5 * t);
    edgeColour *= 0.85 + 0.15 * sin (3.0 * t + 10.0 * n);

    float e = emberNoise (N, t);
    vec3 ember = mix (emberDark, emberRed, ramp (0.2, 0.5, e));
    ember = mix (ember, emberOrange, ramp (0.55, 0.75, e));
    ember = mix (ember, emberWhite, 0.5 * ramp (0.8, 0.95, e));
    ember *= (0.7 + 0.3 * sin (2.0 * t + 8.0 * e + 5.0 * n)) * u_emberGlow;
    ember += orangeGlow * ramp (0.3, 0.0, abs (n - T + 0.15)) * 0.4 * u_emberGlow;

    vec3 col = film + deepAmber * 0.4 * ramp (T + 0.15, T + 0.02, n) * (1.0 - burnt);
    col = mix (col, ember, burnt);
    col += edgeColour * edgeMask * 1.8;
    col += whiteHot * hotEdge * 1.2;
    col += vec3 (0.6, 0.3, 0.1) * noise (20.0 * N) * ramp (T + 0.03, T - 0.02, n) * (1.0 - 0.8 * burnt) * 0.3;

    for (int i = 0; i < 4; ++i)
    {
        float fi = float (i);
        vec2 P = uv * vec2 (aspect, 1.0) * (30.0 + 15.0 * fi);
        P.y -= t * (1.5 + 0.8 * fi);
        P.x += 0.5 * sin (t * (1.0 + 0.3 * fi) + 3.0 * fi);
        vec2 cell = floor (P);
        vec2 f = fract (P) - 0.5;
        float h = hash21 (cell + 100.0 * fi);
        if (h >= 0.85)
        {
            vec2 o = hash22 (cell + 50.0 * fi) - 0.5;
            float d = length (f - 0.3 * o);
            float size = 0.03 + 0.02 * h;
            float spark = ramp (size, 0.2 * size, d) * (0.5 + 0.5 * sin (15.0 * t + 50.0 * h))
                        * ramp (0.6, 0.3, abs (n - T));
            col += mix (orangeGlow, whiteHot, h) * spark * 0.6 * u_emberGlow;
        }
    }

    vec2 v = uv - 0.5;
    col *= pow (clamp (1.0 - 1.6 * dot (v, v), 0.0, 1.0), 0.6);
    col = mix (col, col * vec3 (1.05, 0.95, 0.85), 0.15);
    col = col / (1.0 + 0.2 * col);
    col = clamp (pow (max (col, 0.0), vec3 (0.95)), 0.0, 1.0);
    col = vec3 (dot (col, u_colourRow0), dot (col, u_colourRow1), dot (col, u_colourRow2));

    gl_FragColor = vec4 (col * pixelAlpha, pixelAlpha);
}
)GLSL";
    // A function-local static, built on the first call and returned by reference for every later
    // caller.
    return text;
}
