/*
 * Upper-cases text by decoding its UTF-8 here, one code point at a time, so that every malformed,
 * overlong, surrogate or out-of-range sequence becomes U+FFFD. Each code point then passes through
 * the framework's per-character upper-casing and a fixed Cyrillic table before it is encoded back
 * to UTF-8. A second helper maps a frequency to the nearest equal-tempered note name, with 440 Hz
 * as note 69 ("A4").
 */
#include "ui/Text.h"

#include <cmath>
#include <string>

namespace
{
constexpr juce::juce_wchar replacementCharacter = 0xfffd;

/** Reads one code point of UTF-8 and advances; malformed, overlong, surrogate or out-of-range
    sequences read as U+FFFD and consume the bytes that were examined. */
juce::juce_wchar readUtf8 (const unsigned char*& p, const unsigned char* end) noexcept
{
    const auto lead = *p++;
    if (lead < 0x80)
        return lead;

    // The lead byte's high bits give the number of continuation bytes. The minimum is the smallest
    // code point that needs that length, so an overlong form falls below it: C0 AF builds 0x2F,
    // which is under 0x80 and reads as U+FFFD.
    int extra = 0;
    juce::juce_wchar value = 0, minimum = 0;
    if ((lead & 0xe0) == 0xc0)      { extra = 1; value = lead & 0x1f; minimum = 0x80; }
    else if ((lead & 0xf0) == 0xe0) { extra = 2; value = lead & 0x0f; minimum = 0x800; }
    else if ((lead & 0xf8) == 0xf0) { extra = 3; value = lead & 0x07; minimum = 0x10000; }
    else
        return replacementCharacter;

    for (int i = 0; i < extra; ++i)
    {
        // A byte that is not of the form 10xxxxxx is not consumed, so it starts the next read
        // instead of being swallowed.
        if (p == end || (*p & 0xc0) != 0x80)
            return replacementCharacter;
        // Each continuation byte adds six bits. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (*p++ & 0x3f);
    }

    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return replacementCharacter;
    return value;
}

// Encodes by range into 1 to 4 bytes; a value of 0x10000 or more takes the four-byte form.
void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    const auto u = static_cast<std::uint32_t> (c);
    if (u < 0x80)
        out += static_cast<char> (u);
    else if (u < 0x800)
    {
        out += static_cast<char> (0xc0 | (u >> 6));
        out += static_cast<char> (0x80 | (u & 0x3f));
    }
    else if (u < 0x10000)
    {
        out += static_cast<char> (0xe0 | (u >> 12));
        out += static_cast<char> (0x80 | ((u >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (u & 0x3f));
    }
    else
    {
        out += static_cast<char> (0xf0 | (u >> 18));
        out += static_cast<char> (0x80 | ((u >> 12) & 0x3f));
        out += static_cast<char> (0x80 | ((u >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (u & 0x3f));
    }
}
} // namespace

namespace wek::ui
{
// Basic lowercase U+0430–044F sits 0x20 above its capitals, and U+0450–045F sits 0x50 above
// U+0400–040F. In the extended ranges the capital is even and its lowercase the next odd code
// point (0x0461 becomes 0x0460). U+04C1–04CE pair odd capitals with even lowercase, and U+04CF
// pairs with U+04C0.
juce::juce_wchar uppercaseCyrillic (juce::juce_wchar c) noexcept
{
    const auto isOdd = (c & 1) != 0;
    if (c >= 0x0430 && c <= 0x044f)
        return c - 0x20;
    if (c >= 0x0450 && c <= 0x045f)
        return c - 0x50;
    if (c == 0x04cf)
        return 0x04c0;
    if (c >= 0x04c2 && c <= 0x04ce && ! isOdd)
        return c - 1;
    if (isOdd && ((c >= 0x0460 && c <= 0x0481) || (c >= 0x048a && c <= 0x04bf) || (c >= 0x04d0 && c <= 0x052f)))
        return c - 1;
    return c;
}

juce::String cursorNoteName (float frequencyHz)
{
    // The negated comparison also rejects NaN, which fails every comparison; isfinite catches
    // infinity.
    if (! (frequencyHz > 0.0f) || ! std::isfinite (frequencyHz))
        return {};

    const auto octaves = static_cast<double> (std::log2 (frequencyHz / 440.0f));
    // This gives the note number in semitones from A4 = 69. For 261.63 Hz, log2 is about -0.75, so
    // 12 * -0.75 + 69 = 60.
    const auto note = static_cast<long> (std::lround (12.0 * octaves + 69.0));

    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The double modulo keeps the index in 0..11 for negative notes: -1 gives 11, "B".
    const auto name = names[((note % 12) + 12) % 12];
    // Flooring keeps negative notes in the right octave. Note 60 gives 5 - 1 = 4 ("C4"), and note
    // -1 gives -1 - 1 = -2 ("B-2").
    const auto octave = static_cast<long> (std::floor (static_cast<double> (note) / 12.0)) - 1;
    return juce::String (name) + juce::String (static_cast<juce::int64> (octave));
}
} // namespace wek::ui

juce::String wek::ui::uppercaseUtf8 (const char* bytes, size_t numBytes)
{
    // The bytes are decoded here rather than by String::toUpperCase, whose reader turns some
    // malformed sequences into a terminating zero; each code point then gets the framework's own
    // per-character upper-casing (what String::toUpperCase applies) and the Cyrillic table.
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + numBytes;

    std::string out;
    // Upper-casing can change a character's byte count, so the input size is only a starting
    // capacity.
    out.reserve (static_cast<size_t> (end - p));
    while (p < end)
        appendUtf8 (out, wek::ui::uppercaseCyrillic (juce::CharacterFunctions::toUpperCase (readUtf8 (p, end))));

    return juce::String::fromUTF8 (out.data(), static_cast<int> (out.size()));
}

juce::String uppercaseText (const juce::String& text)
{
    // The string's UTF-8 bytes and their byte count go to the byte-level version.
    return wek::ui::uppercaseUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
