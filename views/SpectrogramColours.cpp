/*
 * Turns spectrum levels in dB into spectrogram colours. A level is shifted by a per-row tilt from
 * rowTilt, normalised against the settings' dB range, and shown as the background, as white, as a
 * grey, or as a blend of two neighbouring entries of the 200-colour map. spectrogramColour
 * computes one colour through the library's interpolation. writeSpectrogramRow writes whole rows
 * from a lazily built table of every 8-bit blend, using the same arithmetic so that both give the
 * same pixels. colourMapFromValue maps the palette parameter onto the two ColourMap values.
 */
#include "views/SpectrogramColours.h"

#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace wek::spec
{
ColourMap colourMapFromValue (float value) noexcept
{
    // For example, 0.6 and 1.4 both round to 1 and select the grey scale, while 2 or NaN selects
    // the colour map.
    return std::isfinite (value) && std::lround (value) == 1 ? ColourMap::greyScale : ColourMap::colourMap;
}
} // namespace wek::spec

namespace wek::spec::display
{
// Consumers read entry i and i + 1 for i at most 198, so entry 199 is only ever reached as the end
// of a blend.
const std::array<std::uint32_t, 200> spectrogramColours { {
    0xFF000000, 0xFF000003, 0xFF000006, 0xFF000009, 0xFF00000C, 0xFF00000F, 0xFF000012, 0xFF000015,
    0xFF000018, 0xFF00001A, 0xFF01001E, 0xFF010021, 0xFF010024, 0xFF010027, 0xFF01002A, 0xFF01002E,
    0xFF010031, 0xFF020035, 0xFF020039, 0xFF02003C, 0xFF02003F, 0xFF020042, 0xFF020046, 0xFF020049,
    0xFF02004D, 0xFF030051, 0xFF030055, 0xFF030058, 0xFF04005C, 0xFF040060, 0xFF050064, 0xFF050068,
    0xFF06006C, 0xFF06006F, 0xFF060072, 0xFF060075, 0xFF060078, 0xFF07007A, 0xFF07007D, 0xFF07007E,
    0xFF080081, 0xFF080083, 0xFF080085, 0xFF090086, 0xFF090088, 0xFF09008B, 0xFF0A0092, 0xFF0B009A,
    0xFF0D00A2, 0xFF0E00A9, 0xFF0F00B3, 0xFF1100BF, 0xFF1400D0, 0xFF1600E2, 0xFF1900F4, 0xFF1B00FF,
    0xFF1B00FF, 0xFF1900FF, 0xFF1603FF, 0xFF1218FF, 0xFF092BFF, 0xFF003EFF, 0xFF0050FF, 0xFF0062FF,
    0xFF0075FF, 0xFF0088FF, 0xFF009AFF, 0xFF00A6FF, 0xFF00B2FC, 0xFF00BFF7, 0xFF00CBF3, 0xFF00D6EE,
    0xFF00E3E9, 0xFF00EFE4, 0xFF00FBDF, 0xFF00FFD5, 0xFF00FFC5, 0xFF00FFB3, 0xFF00FFA1, 0xFF00FF8E,
    0xFF00FF7B, 0xFF00FF66, 0xFF00FF51, 0xFF00FF37, 0xFF00FF0F, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00,
    0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF02FF00,
    0xFF33FF00, 0xFF62FF00, 0xFF80FF00, 0xFF98FF00, 0xFFAEFF00, 0xFFC3FF00, 0xFFD2FA00, 0xFFDCEE00,
    0xFFE4E200, 0xFFECD600, 0xFFF4CA00, 0xFFFBBE00, 0xFFFFB300, 0xFFFFA600, 0xFFFF9900, 0xFFFF8900,
    0xFFFF7900, 0xFFFF6A00, 0xFFFF5A00, 0xFFFF4A00, 0xFFFF3A00, 0xFFFF2200, 0xFFFF0200, 0xFFFF0000,
    0xFFFF0000, 0xFFFF0000, 0xFFFF0002, 0xFFFF001B, 0xFFFF0032, 0xFFFF0043, 0xFFFF0053, 0xFFFF0062,
    0xFFFF0070, 0xFFFF007E, 0xFFFF008C, 0xFFFF0099, 0xFFFF00A6, 0xFFFF00B2, 0xFFFF00BF, 0xFFFF00CD,
    0xFFFF00DC, 0xFFFF00EE, 0xFFFF00FD, 0xFFFF00FF, 0xFFFF00FF, 0xFFFF0AFF, 0xFFFF30FF, 0xFFFF48FF,
    0xFFFF5BFF, 0xFFFF6CFF, 0xFFFF7CFF, 0xFFFF8CFF, 0xFFFF9BFF, 0xFFFFA6FF, 0xFFFFADFF, 0xFFFFB2FF,
    0xFFFFB5FF, 0xFFFFB8FF, 0xFFFFBBFF, 0xFFFFBEFF, 0xFFFFC1FF, 0xFFFFC2FF, 0xFFFFC5FF, 0xFFFFC6FF,
    0xFFFFC9FF, 0xFFFFCBFF, 0xFFFFCDFF, 0xFFFFCFFF, 0xFFFFD1FF, 0xFFFFD2FF, 0xFFFFD4FF, 0xFFFFD6FF,
    0xFFFFD8FF, 0xFFFFDAFF, 0xFFFFDCFF, 0xFFFFDEFF, 0xFFFFDFFF, 0xFFFFE1FF, 0xFFFFE2FF, 0xFFFFE4FF,
    0xFFFFE6FF, 0xFFFFE8FF, 0xFFFFEAFF, 0xFFFFEBFF, 0xFFFFEDFF, 0xFFFFEFFF, 0xFFFFF1FF, 0xFFFFF3FF,
    0xFFFFF5FF, 0xFFFFF8FF, 0xFFFFF9FF, 0xFFFFFAFF, 0xFFFFFAFF, 0xFFFFFAFF, 0xFFFFFAFF, 0xFFFFFAFF,
    0xFFFFFAFF, 0xFFFFFBFF, 0xFFFFFBFF, 0xFFFFFBFF, 0xFFFFFCFF, 0xFFFFFDFF, 0xFFFFFEFF, 0xFFFFFFFF,
} };

float rowTilt (float slope, float centreHz) noexcept
{
    // At slope 4.5, a row centred on 1264 Hz tilts by +4.5 dB and one centred on 316 Hz by -4.5
    // dB.
    return centreHz > 0.0f ? slope * std::log2 (centreHz / 632.0f) : 0.0f;
}

namespace
{
/** Every blend the colour map can produce: entry i · 256 + a is entry i blended towards entry
    i + 1 by a/255, as the library's colour interpolation rounds the proportion to 8 bits. */
const std::vector<juce::PixelRGB>& blendTable()
{
    // The table is built once on first use as a function-local static, which C++ initialises
    // thread-safely, and it lives until exit.
    static const auto table = []
    {
        // 199 neighbouring pairs times 256 blend steps gives 50944 entries.
        std::vector<juce::PixelRGB> t (199 * 256);
        for (int i = 0; i < 199; ++i)
            for (int a = 0; a < 256; ++a)
            {
                // A proportion that rounds to a yet stays below 1, which would return entry i + 1 itself.
                const auto proportion = a == 0 ? 0.0f : ((float) a - 0.25f) / 255.0f;
                const auto colour = juce::Colour (spectrogramColours[(size_t) i])
                                        .interpolatedWith (juce::Colour (spectrogramColours[(size_t) i + 1]), proportion);
                // Setting a PixelRGB from the ARGB pixel drops the alpha, which the colour map
                // keeps opaque.
                t[(size_t) (i * 256 + a)].set (juce::PixelARGB (colour.getPixelARGB()));
            }
        return t;
    }();
    return table;
}

/** The 8-bit grey of a normalised level 0 < e < 1: e · 255 rounded half up (exact for floats). */
inline juce::uint8 greyOf (float e) noexcept { return (juce::uint8) (int) ((double) e * 255.0 + 0.5); }

/** The colour map entry below a normalised level 0 < e < 1 and the 8-bit blend towards the next,
    rounded as the library's colour interpolation rounds it. */
inline void mapIndexOf (float e, int& index, int& amount) noexcept
{
    // Example: e 0.25 gives position 49.75, so index 49 and amount round(0.75 × 255) = 191.
    const auto position = e * 199.0f;
    // When e is just below 1, e × 199 can round up to 199.0f; the cap keeps index + 1 inside the
    // table.
    index = std::min ((int) position, 198); // position >= 0: truncation is floor
    const auto proportion = position - (float) index;
    amount = proportion <= 0.0f ? 0 : juce::roundToInt (proportion * 255.0f);
}

juce::PixelRGB rgbOf (juce::Colour colour) noexcept
{
    juce::PixelRGB pixel;
    pixel.set (juce::PixelARGB (colour.getPixelARGB()));
    return pixel;
}
} // namespace

void writeSpectrogramRow (const float* levels, int count, float tiltDb, const SpectrogramColourSettings& settings,
                          juce::uint8* firstPixel, int pixelStride) noexcept
{
    const auto& blends = blendTable();
    const auto background = rgbOf (ui::background), white = rgbOf (ui::white);
    // Settings are read once per row, not per pixel.
    const auto span = settings.rangeTop - settings.rangeLow;
    const auto grey = settings.palette == ColourMap::greyScale;
    auto* pixel = firstPixel;
    for (int x = 0; x < count; ++x, pixel += pixelStride)
    {
        // The caller's buffer must hold an RGB pixel at every pixelStride bytes from firstPixel
        // for count pixels.
        auto& out = *reinterpret_cast<juce::PixelRGB*> (pixel);
        // The same operations as spectrogramColour, so both give the same pixels.
        const auto e = (levels[x] + tiltDb - settings.rangeLow) / span;
        // The negated test also sends NaN levels to the background.
        if (! (e > 0.0f))
            out = background;
        else if (e >= 1.0f)
            out = white;
        else if (grey)
        {
            const auto v = greyOf (e);
            out.setARGB (255, v, v, v);
        }
        else
        {
            int index, amount;
            mapIndexOf (e, index, amount);
            // Index 198 with amount 255 gives 50943, the last table entry.
            out = blends[(size_t) (index * 256 + amount)];
        }
    }
}

juce::Colour spectrogramColour (float levelDb, float tiltDb, const SpectrogramColourSettings& settings) noexcept
{
    const auto span = settings.rangeTop - settings.rangeLow;
    auto e = (levelDb + tiltDb - settings.rangeLow) / span;
    // A NaN level counts as silence.
    if (! (e > 0.0f))
        return juce::Colour (ui::background);
    // Clamped so that the tests below see 1 for any level at or above the range's top.
    e = std::min (e, 1.0f);

    if (settings.palette == ColourMap::greyScale)
    {
        if (e >= 1.0f)
            return juce::Colour (ui::white);
        const auto v = greyOf (e);
        return juce::Colour (v, v, v);
    }

    if (e >= 1.0f)
        return juce::Colour (ui::white);
    // The library's interpolation of entry i towards entry i + 1 by x - i, x = e · 199.
    const auto x = e * 199.0f;
    // The clamp keeps i + 1 at most 199 when x reaches 199.
    const auto i = std::clamp ((int) std::floor (x), 0, 198);
    return juce::Colour (spectrogramColours[(size_t) i])
        .interpolatedWith (juce::Colour (spectrogramColours[(size_t) i + 1]), x - (float) i);
}
} // namespace wek::spec::display
