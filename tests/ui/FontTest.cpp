#include "ui/Font.h"

#include "UiTestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <vector>

namespace
{
using wek::test::characterAdvance;
using wek::test::widthOfCharacters;

/** The character map of the embedded font file, read with FreeType: whether the font itself has
    a glyph for a character (a missing one would draw the missing-glyph box, which has an outline
    and the monospace advance too). */
class CharacterMap
{
public:
    CharacterMap()
    {
        if (FT_Init_FreeType (&library) == 0)
            FT_New_Memory_Face (library, reinterpret_cast<const FT_Byte*> (BinaryData::IosevkaCharonMonoBold_ttf),
                                static_cast<FT_Long> (BinaryData::IosevkaCharonMonoBold_ttfSize), 0, &face);
    }
    ~CharacterMap()
    {
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }
    bool isOpen() const { return face != nullptr; }
    bool maps (juce::juce_wchar c) const { return FT_Get_Char_Index (face, static_cast<FT_ULong> (c)) != 0; }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

/** The characters the program draws in its font: the printable ASCII of every caption, value,
    unit and message text; Cyrillic, which users type into names and search fields and upper-casing
    maps within U+0400..U+052F (the settings search's keyboard table holds the Russian row); the
    replacement character that upper-casing puts for a malformed sequence. */
std::vector<juce::juce_wchar> drawnCharacters()
{
    std::vector<juce::juce_wchar> characters;
    for (juce::juce_wchar c = 0x20; c <= 0x7e; ++c)
        characters.push_back (c);
    for (juce::juce_wchar c = 0x0400; c <= 0x052f; ++c)
        characters.push_back (c);
    characters.push_back (0xfffd);
    return characters;
}

TEST (UiFont, MapsEveryCharacterTheProgramDraws)
{
    const CharacterMap map;
    ASSERT_TRUE (map.isOpen());
    for (const auto c : drawnCharacters())
        EXPECT_TRUE (map.maps (c)) << "U+" << juce::String::toHexString (static_cast<int> (c)).toUpperCase();
    // The texts of the program's tables that are not plain ASCII.
    for (const auto* text : { "\xd0\x81\xd0\x99\xd0\xa6\xd0\xa3\xd0\x9a\xd0\x95\xd0\x9d\xd0\x93\xd0\xa8\xd0\xa9\xd0\x97\xd0\xa5\xd0\xaa"
                              "\xd0\xa4\xd0\xab\xd0\x92\xd0\x90\xd0\x9f\xd0\xa0\xd0\x9e\xd0\x9b\xd0\x94\xd0\x96\xd0\xad\xd0\xaf\xd0\xa7"
                              "\xd0\xa1\xd0\x9c\xd0\x98\xd0\xa2\xd0\xac\xd0\x91\xd0\xae" })
        for (auto p = juce::String::fromUTF8 (text).getCharPointer(); ! p.isEmpty(); ++p)
            EXPECT_TRUE (map.maps (*p)) << text;
}

TEST (UiFont, CharacterMapCheckSeesCharactersTheFontLacks)
{
    // Box drawing, shading and infinity are not in the merged font: the check above would catch
    // them, where the drawn outline and the advance do not.
    const CharacterMap map;
    ASSERT_TRUE (map.isOpen());
    for (const juce::juce_wchar c : { 0x2500, 0x2592, 0x221e, 0xe000 })
    {
        EXPECT_FALSE (map.maps (c)) << "U+" << juce::String::toHexString (static_cast<int> (c)).toUpperCase();
        const auto s = juce::String::charToString (c);
        EXPECT_FALSE (wek::ui::textOutline (s, wek::ui::makeFont()).isEmpty()) << "the missing-glyph box has an outline";
    }
}

TEST (UiFont, IsTheEmbeddedBoldFaceAtHeight22)
{
    ASSERT_NE (BinaryData::IosevkaCharonMonoBold_ttf, nullptr);
    EXPECT_GT (BinaryData::IosevkaCharonMonoBold_ttfSize, 100000);
    int size = 0;
    EXPECT_NE (BinaryData::getNamedResource ("IosevkaCharonMonoOFL_txt", size), nullptr);
    EXPECT_NE (juce::String (BinaryData::getNamedResourceOriginalFilename ("IosevkaCharonMonoBold_ttf")), "");
    EXPECT_EQ (juce::String (BinaryData::getNamedResourceOriginalFilename ("IosevkaCharonMonoBold_ttf")),
               "IosevkaCharonMono-Bold.ttf");

    const auto font = wek::ui::makeFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 22.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
    EXPECT_TRUE (font.getTypefacePtr()->getName().startsWith ("Iosevka Charon Mono")) << font.getTypefacePtr()->getName();

    // Monospaced across the scripts the merge brought in: Latin, Cyrillic, Greek and symbols
    // each come from the face itself, not from a fallback with other advances.
    for (const auto* text : { "W", "i", "0", "\xd0\x96", "\xd2\x91", "\xce\xa9", "\xc2\xb1" })
    {
        const auto s = juce::String::fromUTF8 (text);
        EXPECT_NEAR (font.getStringWidthFloat (s), characterAdvance(), 1.0e-3f) << text;
        EXPECT_FALSE (wek::ui::textOutline (s, font).isEmpty()) << text;
    }
}

TEST (UiFont, FallbackAsksForTheFaceByNameAtHeight22)
{
    const auto font = wek::ui::makeFontFrom (nullptr);
    EXPECT_EQ (font.getTypefaceName(), "Iosevka Charon Mono");
    EXPECT_EQ (font.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (font.getHeight(), 22.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
}

TEST (TextControlWidth, EmptyIs18AndTextsMeasureTheirAdvances)
{
    EXPECT_EQ (wek::ui::textControlWidth ({}), 18);
    EXPECT_EQ (wek::ui::measuredTextWidth ({}, wek::ui::makeFont()), 0);
    for (const auto& text : { juce::String ("A"), juce::String (" "), juce::String ("00"), juce::String ("PEAK"),
                              juce::String ("snapsh"), juce::String ("a b  c"), juce::String ("0000000"),
                              juce::String::fromUTF8 ("\xd0\x96\xd0\x96\xd0\x96"), juce::String::repeatedString ("M", 40) })
        EXPECT_EQ (wek::ui::textControlWidth (text), widthOfCharacters (text.length())) << text;
}

TEST (ReadoutVerticalOffset, CentresTheInkOfRenderedDigits)
{
    // Oracle: render the digits and find the rows with ink.
    const auto font = wek::ui::makeFont();
    const int height = 60;
    auto image = wek::test::filledImage (400, height, juce::Colours::black);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText ("0123456789", 10, 20 + juce::roundToInt (font.getAscent()));
    }
    int top = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (wek::test::isInk (image, x, y, juce::Colours::black))
            {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
    ASSERT_GE (top, 0);
    const auto inkCentre = (top + bottom + 1) * 0.5f;
    const auto lineCentre = 20.0f + font.getHeight() * 0.5f;
    EXPECT_NEAR (static_cast<float> (wek::ui::readoutVerticalOffset()), lineCentre - inkCentre, 1.0f);
    EXPECT_EQ (wek::ui::readoutVerticalOffset(), wek::ui::computeReadoutVerticalOffset (font));
    EXPECT_EQ (wek::ui::computeReadoutVerticalOffset (font.withHeight (0.0f)), 0);   // no outline, no offset
}
} // namespace
