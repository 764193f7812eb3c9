#include "ui/EditorWidths.h"
#include "ui/Font.h"

#include "UiTestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** The advance of one character in the UI font, from the framework's string width (a different
    path from the glyph boxes the measure uses). */
float advance()
{
    return wek::ui::makeFont().getStringWidthFloat ("0");
}

/** The text width of n characters by the monospace rule. */
int widthOfCharacters (int n)
{
    return static_cast<int> (std::ceil (static_cast<float> (n) * advance() - 1.0e-3f)) + 18;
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
    for (const auto* text : { "W", "i", "0", "\xd0\x96", "\xd2\x91", "\xce\xa9", "\xe2\x94\x80", "\xc2\xb1" })
    {
        const auto s = juce::String::fromUTF8 (text);
        EXPECT_NEAR (font.getStringWidthFloat (s), advance(), 1.0e-3f) << text;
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

TEST (MinimumMainEditorWidth, IsTheWidestOfHeaderRowsAndLevelView)
{
    auto w = [] (int characters) { return widthOfCharacters (characters); };
    // The header rows' caption lengths, by the monospace rule.
    const auto a = w (3) + w (3) + w (4) + w (6) + w (2) + w (4) + w (4) + w (7) + w (3) + w (2) + 153;
    const auto b = w (3) + w (4) + w (6) + w (3) + w (3) + w (5) + w (2) + 110;
    // The level view: columns of 7 digits (at least 108), its three captions, the widest metric
    // label ("PEAK-LR-DIFF" and "PEAK-MS-DIFF", 12 characters).
    const auto column = std::max (w (7), 108);
    const auto peakRms = std::max (2 * column + 8, 32 + w (4) + w (3) + w (2) + 16);
    const auto loudness = 3 * column + 16;
    const auto metrics = 2 * (w (12) + w (7)) + 24;
    const auto c = peakRms + loudness + metrics + 32;

    EXPECT_EQ (wek::ui::levelsMetricsLabelWidth(), w (12));
    const auto parts = wek::ui::levelsMinimumPartWidths (32);
    EXPECT_EQ (parts[0], peakRms);
    EXPECT_EQ (parts[1], loudness);
    EXPECT_EQ (parts[2], metrics);
    EXPECT_EQ (wek::ui::minimumMainEditorWidth(), std::max ({ a, b, c }));
    // A wide reserved header width makes the captions decide the first part.
    EXPECT_EQ (wek::ui::levelsMinimumPartWidths (1000)[0], 1000 + w (4) + w (3) + w (2) + 16);
}
} // namespace
