/*
 * Checks the UI text helpers. uppercaseText and uppercaseCyrillic are compared with glibc's case
 * tables and with hand-picked letter pairs. uppercaseUtf8 is fed malformed byte sequences.
 * cursorNoteName is checked on its mapping from a frequency to the nearest equal-tempered note
 * name with octave. The casing tests run inside CLocaleScope, which switches the process to the C
 * locale and puts the saved locale back when it goes out of scope, so correct capitals cannot come
 * from a UTF-8 process locale.
 */
#include "ui/Text.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <limits>
#include <locale.h>

namespace
{
// Wraps one code point as a one-character string, so that a single character can go through
// uppercaseText and be compared with an expected string.
juce::String fromCodePoint (juce::juce_wchar c)
{
    return juce::String::charToString (c);
}

/** Runs the checks with the C locale in force, as a machine without a UTF-8 locale would. */
struct CLocaleScope
{
    // The name returned by setlocale may be overwritten by the next setlocale call, so it is
    // copied into a std::string before the locale is changed.
    CLocaleScope() : previous (std::setlocale (LC_ALL, nullptr))
    {
        ::setenv ("LANG", "C", 1);
        // LANG is overwritten (the last argument to setenv is 1) as well as the process locale, so
        // both report plain C while the checks run.
        std::setlocale (LC_ALL, "C");
    }
    // Restores the locale name captured at construction.
    ~CLocaleScope() { std::setlocale (LC_ALL, previous.c_str()); }
    std::string previous;
};

TEST (UppercaseText, CyrillicBlocksMatchUnicodeCapitalsUnderTheCLocale)
{
    CLocaleScope cLocale;

    // Independent oracle: glibc's Unicode tables through the C.UTF-8 locale, queried explicitly
    // while the process itself runs in plain C.
    const auto utf8 = ::newlocale (LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t> (nullptr));
    ASSERT_NE (utf8, static_cast<locale_t> (nullptr)) << "C.UTF-8 locale missing";

    // Counting the visited code points lets the test prove that the loop covered the whole block.
    int checked = 0;
    for (juce::juce_wchar c = 0x0400; c <= 0x052f; ++c)
    {
        // towupper_l is given the C.UTF-8 handle explicitly, so the expected capital comes from
        // glibc's Unicode data even though the process locale is C. Code points with no capital
        // map to themselves.
        const auto expected = static_cast<juce::juce_wchar> (::towupper_l (static_cast<wint_t> (c), utf8));
        const auto result = uppercaseText (fromCodePoint (c));
        // Casing must keep one code point as one code point, otherwise comparing result[0] would
        // be meaningless. The ASSERT stops the test at the first failure.
        ASSERT_EQ (result.length(), 1) << std::hex << static_cast<int> (c);
        EXPECT_EQ (static_cast<int> (result[0]), static_cast<int> (expected)) << "U+" << std::hex << static_cast<int> (c);
        ++checked;
    }
    ::freelocale (utf8);
    // 0x0400..0x052f inclusive is 0x130, that is 304, code points.
    EXPECT_EQ (checked, 0x130);
}

TEST (UppercaseText, TableCasesAndTheirNeighbours)
{
    CLocaleScope cLocale;
    struct Case
    {
        juce::juce_wchar in, out;
    };
    // The entries are range ends and irregular spots. U+04CF maps back to U+04C0, outside its
    // neighbours' pairing. Inside U+04C1..U+04CD the even member of each pair is the one that
    // changes, so the odd ends stay as they are.
    constexpr std::array<Case, 16> cases { {
        { 0x0430, 0x0410 }, { 0x044f, 0x042f }, { 0x0451, 0x0401 }, { 0x045f, 0x040f },
        { 0x04cf, 0x04c0 }, { 0x04c2, 0x04c1 }, { 0x04ce, 0x04cd }, { 0x04c1, 0x04c1 },   // odd in 04C1..04CD stays
        { 0x04cd, 0x04cd }, { 0x0461, 0x0460 }, { 0x0481, 0x0480 }, { 0x0482, 0x0482 },   // sign, not a letter pair
        { 0x048b, 0x048a }, { 0x04bf, 0x04be }, { 0x04d1, 0x04d0 }, { 0x052f, 0x052e },
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "U+" << std::hex << static_cast<int> (c.in));
        EXPECT_EQ (uppercaseText (fromCodePoint (c.in)), fromCodePoint (c.out));
        // The single-character helper is checked too, so that it and the string path agree on
        // every entry.
        EXPECT_EQ (static_cast<int> (wek::ui::uppercaseCyrillic (c.in)), static_cast<int> (c.out));
    }

    // Cyrillic and ASCII mixed in one string are both capitalised, and digits and punctuation are
    // left alone.
    EXPECT_EQ (uppercaseText (juce::String::fromUTF8 ("ёлка low-cut 12 dB")), juce::String::fromUTF8 ("ЁЛКА LOW-CUT 12 DB"));
    // Pure ASCII must match the framework's own toUpperCase.
    EXPECT_EQ (uppercaseText ("mixed Case 0.5"), juce::String ("mixed Case 0.5").toUpperCase());
    EXPECT_EQ (uppercaseText ({}), juce::String());
}

TEST (UppercaseText, MalformedUtf8ReadsAsReplacementCharacter)
{
    struct Case
    {
        std::string bytes;
        const char* expectedUtf8;
    };
    const std::array<Case, 7> cases { {
        { "a\xc3", "A\xef\xbf\xbd" },                              // truncated two-byte sequence
        { "\x80z", "\xef\xbf\xbd" "Z" },                           // lone continuation byte
        { "\xd0\xb0\xff\xd1\x8f", "\xd0\x90\xef\xbf\xbd\xd0\xaf" }, // invalid byte between а and я
        { "\xc0\xaf", "\xef\xbf\xbd" },                            // overlong '/'
        { "\xed\xa0\x80x", "\xef\xbf\xbdX" },                      // UTF-16 surrogate
        { "\xf4\x90\x80\x80", "\xef\xbf\xbd" },                    // beyond U+10FFFF
        { "\xe2\x82", "\xef\xbf\xbd" },                            // truncated three-byte sequence
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedUtf8);
        const auto result = wek::ui::uppercaseUtf8 (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (result, juce::String::fromUTF8 (c.expectedUtf8));
        // Whatever the input, the output must itself be valid UTF-8. The int maximum as the byte
        // limit lets isValidString scan up to the terminating null.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (result.toRawUTF8(), std::numeric_limits<int>::max()));
    }
}

TEST (CursorNoteName, NearestNoteWithSharpsAndOctave)
{
    // The midpoint is 440·2^(1/24) ≈ 452.89 Hz, halfway in log-frequency between A4 and A#4. The
    // two cases just either side of it pin which way the rounding goes.
    const auto semitone = std::pow (2.0, 1.0 / 12.0);
    const auto midpointAboveA4 = 440.0 * std::sqrt (semitone);
    struct Case
    {
        float hz;
        const char* name;
    };
    // A note number n is named by its letter at n mod 12 and octave n/12 − 1. For example, 261.63
    // Hz gives 12·log2(261.63/440) + 69 ≈ 60, which is C4, and 8.18 Hz gives note 0, which is C-1.
    const std::array<Case, 10> cases { {
        { 440.0f, "A4" },
        { 261.63f, "C4" },
        { 8.18f, "C-1" },
        { 27.5f, "A0" },
        { 4186.01f, "C8" },
        { 138.59f, "C#3" },
        { static_cast<float> (midpointAboveA4 * 1.0005), "A#4" },   // just above the midpoint
        { static_cast<float> (midpointAboveA4 * 0.9995), "A4" },    // just below it
        { 0.001f, "C-14" },   // 12·log2(0.001/440) + 69 = -155.6 → note -156
        { 20000.0f, "D#10" }, // 135.08 → note 135
    } };
    for (const auto& c : cases)
        EXPECT_EQ (wek::ui::cursorNoteName (c.hz), juce::String (c.name)) << c.hz;
}

// Zero, negative zero, negatives, both infinities and NaN must all give an empty name rather than
// a note.
TEST (CursorNoteName, EmptyForFrequenciesThatAreNotPositiveAndFinite)
{
    for (const auto hz : { 0.0f, -0.0f, -440.0f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
        EXPECT_TRUE (wek::ui::cursorNoteName (hz).isEmpty()) << hz;
}
} // namespace
