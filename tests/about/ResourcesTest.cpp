/*
 * Checks the embedded resource table: its four entries in order, lookup by name, and that unknown
 * names, a hash collision and null all give nullptr with size 0. It also pins the layout of the
 * about text, which AboutPanel parses, to nine lines. Finally it checks that the licence notices
 * contain a heading for each bundled library, the font, the shader and the GPL.
 */
#include <BinaryData.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// Unsigned arithmetic wraps modulo 2^32. In worked numbers 'm' * 31 + 'd' = 109 * 31 + 100 = 3479,
// and 'n' * 31 + 'E' = 110 * 31 + 69 = 3479, so the two names collide.
std::uint32_t nameHash (const std::string& name)
{
    std::uint32_t h = 0;
    for (unsigned char c : name)
        h = 31u * h + c;
    return h;
}

TEST (EmbeddedResources, AreListedInOrderAndFoundByName)
{
    struct Case
    {
        const char* name;
        const char* file;
        const char* data;
        int size;
    };
    const Case cases[] = {
        { "IosevkaCharonMonoBold_ttf", "IosevkaCharonMono-Bold.ttf", BinaryData::IosevkaCharonMonoBold_ttf, BinaryData::IosevkaCharonMonoBold_ttfSize },
        { "IosevkaCharonMonoOFL_txt", "IosevkaCharonMono-OFL.txt", BinaryData::IosevkaCharonMonoOFL_txt, BinaryData::IosevkaCharonMonoOFL_txtSize },
        { "about_md", "about.md", BinaryData::about_md, BinaryData::about_mdSize },
        { "licenses_md", "licenses.md", BinaryData::licenses_md, BinaryData::licenses_mdSize },
    };
    ASSERT_EQ (BinaryData::namedResourceListSize, 4);
    for (int i = 0; i < 4; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        EXPECT_STREQ (BinaryData::namedResourceList[i], c.name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], c.file);
        // Starting at -1 proves the lookup writes the size.
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (c.name, size), c.data);
        EXPECT_EQ (size, c.size);
        EXPECT_GT (size, 0);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (c.name), c.file);
    }
}

TEST (EmbeddedResources, UnknownNamesFindNothing)
{
    // Same hash as "about_md": 'm' * 31 + 'd' == 'n' * 31 + 'E'.
    ASSERT_EQ (nameHash ("about_nE"), nameHash ("about_md"));

    // The misses are a file name in place of the resource name, an empty name, the colliding name,
    // the wrong case, a trailing space and a prefix. The colliding name shows that the lookup must
    // compare the name itself, not only a hash of this form.
    for (const char* name : { "about.md", "", "about_nE", "ABOUT_MD", "about_md ", "licenses" })
    {
        SCOPED_TRACE (name);
        // Starting at 123 proves a miss resets the size to 0.
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr);
    }
    int size = 123;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (nullptr), nullptr);
}

TEST (EmbeddedResources, AboutTextHasItsNineLines)
{
    const std::string text (BinaryData::about_md, static_cast<size_t> (BinaryData::about_mdSize));
    // With a final newline, every find from a start inside the text succeeds, so end never becomes
    // npos and the loop stops once start passes the size.
    ASSERT_EQ (text.back(), '\n');
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();)
    {
        const auto end = text.find ('\n', start);
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }
    ASSERT_EQ (lines.size(), 9u);
    EXPECT_EQ (lines[2], std::string ("[WEB](") + WEK_MAKER_WEBSITE + ")");
    EXPECT_EQ (lines[6], "[LICENSES](wek-licenses://open)");
    for (int empty : { 1, 3, 5, 7 })
        EXPECT_EQ (lines[static_cast<size_t> (empty)], "");
    for (int shown : { 0, 4, 8 })
    {
        const auto& line = lines[static_cast<size_t> (shown)];
        EXPECT_FALSE (line.empty());
        EXPECT_EQ (juce::String (line).toUpperCase(), juce::String (line)) << line;
    }
    // The last line holds the address that the panel's copy row offers.
    EXPECT_NE (lines[8].find ('@'), std::string::npos);
}

TEST (EmbeddedResources, LicenceNoticesCoverWhatThePluginLinks)
{
    const juce::String notices = juce::String::fromUTF8 (BinaryData::licenses_md, BinaryData::licenses_mdSize);
    for (const char* expected : { "## JUCE", "Raw Material Software", "## Steinberg VST3 SDK", "Steinberg Media Technologies",
                                  "## FFTW", "Matteo Frigo", "## FLAC", "## Vorbis", "## libogg", "Xiph.Org",
                                  "## libpng", "## libjpeg-turbo", "## zlib", "## FreeType",
                                  "## Iosevka Charon Mono", "SIL OPEN FONT LICENSE", "## Background animation shader (MIT License)",
                                  "Permission is hereby granted, free of charge",
                                  "## GNU General Public License version 3", "Version 3, 29 June 2007", "END OF TERMS AND CONDITIONS" })
        EXPECT_TRUE (notices.contains (expected)) << expected;
}
} // namespace
