/*
 * Checks the chunk the processor saves and reads back. The chunk is a four-byte magic, a
 * little-endian length, single-line XML of the parameter tree and a terminating zero. The save and
 * restore helpers come from the test access header; readChunk and buildParameterTree are also
 * called directly, to test reading and validation apart from a processor. A rejected chunk must
 * leave the restore and change counters and the next save exactly as they were. An accepted chunk
 * with bad, unknown or repeated entries restores what it can, clamped to range. Each test builds
 * its own processors; the rejection loop runs all its cases on one instance.
 */
#include "processor/StateChunk.h"
#include "state/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include <array>
#include <cmath>
#include <cstring>

using namespace wek::test;

namespace
{
// Saves the processor and parses the result with the same reader a restore uses, so a test can
// edit the tree or inspect what a save wrote; the result is null when the reader refuses the
// chunk.
std::unique_ptr<juce::XmlElement> xmlOf (PluginProcessor& p)
{
    const auto block = save (p);
    return wek::state::readChunk (block.getData(), (int) block.getSize());
}

// Returns the first PARAM child, in document order, whose id attribute matches, or null if there
// is none.
juce::XmlElement* paramElement (juce::XmlElement& root, const juce::String& id)
{
    for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}

// Writes the edited XML on one line, as a save does, and wraps it with chunkOf so it can be fed to
// a restore.
juce::MemoryBlock chunkOfXml (const juce::XmlElement& xml)
{
    return chunkOf (xml.toString (juce::XmlElement::TextFormat().singleLine()));
}
} // namespace

TEST (StateChunk, LayoutIsMagicLengthSingleLineXmlAndZero)
{
    PluginProcessor p;
    const auto block = save (p);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // More than 9 bytes means at least one byte of text sits between the header and the
    // terminator, so the indexing below stays inside the block.
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (0, std::memcmp (bytes, "VC2!", 4));
    // The length is little-endian: bytes 0x10, 0, 0, 0 give 16. It counts only the text, so the
    // block is 4 magic + 4 length + text + 1 zero, which is the size minus 9.
    const auto length = (juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8) | ((juce::uint32) bytes[6] << 16)
                      | ((juce::uint32) bytes[7] << 24);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text is cut at the declared length, so the terminating zero is not part of it.
    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8), (size_t) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "WEK_PARAMETERS");
    EXPECT_EQ (xml->getNumChildElements(), 344);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_NE (p.parameters.getParameter (child->getStringAttribute ("id")), nullptr);
        EXPECT_TRUE (child->hasAttribute ("value"));
    }
}

TEST (StateChunk, EditorSizeIsSavedOnlyWhenBothDimensionsArePositive)
{
    struct Case { int width, height; bool saved; };
    // Only 800 x 600 has both sides above zero; a zero or negative side drops both attributes, not
    // just the bad one.
    for (const auto c : std::array<Case, 4> { { { 800, 600, true }, { 0, 500, false }, { 500, 0, false }, { -3, 400, false } } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        PluginProcessor p;
        p.lastEditorWidth = c.width;
        p.lastEditorHeight = c.height;
        const auto xml = xmlOf (p);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->hasAttribute ("wek.editor.width"), c.saved);
        EXPECT_EQ (xml->hasAttribute ("wek.editor.height"), c.saved);
        if (c.saved)
            EXPECT_EQ (xml->getIntAttribute ("wek.editor.width"), c.width);
        // The live tree is not changed by a save.
        EXPECT_FALSE (p.parameters.state.hasProperty ("wek.editor.width"));
    }
}

//==============================================================================
TEST (StateChunk, RejectedChunksLeaveEverythingAsItWas)
{
    PluginProcessor p;
    setPlain (p, "scop/time", 250.0f);
    setPlain (p, "module", 2.0f);
    p.parameters.state.setProperty ("wek.settings.sample", "kept", nullptr);
    // Flushing the pending update lets the corrections run now, so the chunk saved below is the
    // settled state that every rejected case must leave behind.
    p.handleUpdateNowIfNeeded();

    const auto good = save (p);
    // The text starts after the 8-byte header and stops before the final zero, so it is the size
    // minus 9 bytes long.
    const auto goodText = juce::String::fromUTF8 ((const char*) good.getData() + 8, (int) good.getSize() - 9);

    juce::MemoryBlock wrongMagic (good);
    // Only the fourth magic byte changes, so the length and text stay valid and the magic check
    // alone can refuse this chunk.
    static_cast<char*> (wrongMagic.getData())[3] = '?';

    juce::MemoryBlock zeroLength (good);
    // All four length bytes become zero while the text is still present.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);

    juce::MemoryBlock truncatedData (good.getData(), good.getSize() / 2); // declared length past the end

    juce::MemoryBlock invalidUtf8 (chunkOf ("<WEK_PARAMETERS a=\"x\"/>"));
    // Byte 12 is the fifth byte of the text, the underscore in the root tag name; it becomes 0xff,
    // a byte that never occurs in UTF-8.
    static_cast<unsigned char*> (invalidUtf8.getData())[12] = 0xff;

    // An overlong form of "-" inside a tag name: the framework's check accepts it.
    auto overlongUtf8 = chunkOf (goodText.replace ("<PARAM id=\"scop/time\"", "<P--AM id=\"x\"/><PARAM id=\"scop/time\""));
    {
        auto* bytes = static_cast<unsigned char*> (overlongUtf8.getData());
        // The search starts at the text and stops at the first "<P--", the tag inserted above.
        for (size_t i = 8; i + 3 < overlongUtf8.getSize(); ++i)
            if (bytes[i] == '<' && bytes[i + 1] == 'P' && bytes[i + 2] == '-' && bytes[i + 3] == '-')
            {
                // The two dashes become the two bytes 0xc0 0xad, a two-byte encoding of '-', so
                // the chunk keeps its length and its declared length stays right.
                bytes[i + 2] = 0xc0;
                bytes[i + 3] = 0xad;
                break;
            }
    }

    // Renaming the root keeps the XML well formed; only the tree type is wrong.
    auto otherType = goodText.replace ("WEK_PARAMETERS", "SOMETHING_ELSE");

    // XML forbids an attribute twice in one element, and the parser keeps both: the tree would
    // read one and a save write the other.
    const auto repeatedParamValue = goodText.replace ("<PARAM id=\"scop/time\" value=\"250.0\"",
                                                      "<PARAM id=\"scop/time\" value=\"0.5\" value=\"4.0\"");
    const auto repeatedRootProperty = goodText.replace ("wek.settings.sample=\"kept\"",
                                                        "wek.settings.sample=\"kept\" wek.settings.sample=\"lost\"");
    // The "base64:" prefix is how a value tree written to XML marks binary data, so this second
    // attribute names the same property as the first.
    const auto repeatedThroughBase64 = goodText.replace ("wek.settings.sample=\"kept\"",
                                                         "wek.settings.sample=\"kept\" base64:wek.settings.sample=\""
                                                             + juce::MemoryBlock ("abc", 3).toBase64Encoding() + "\"");
    // Here the repeat sits one level below a PARAM, so the check must also reach nested children.
    const auto repeatedInNestedChild = goodText.replace ("<PARAM id=\"scop/time\" value=\"250.0\"/>",
                                                         "<PARAM id=\"scop/time\" value=\"250.0\"><X a=\"1\" a=\"2\"/></PARAM>");
    // The XML reader steps over whatever ends a character reference's digits: past the end of
    // the text, or over the '<' or quote that follows.
    const auto rootEnd = goodText.lastIndexOf ("</WEK_PARAMETERS>");
    // The text is cut before the closing root tag and ends in an unfinished hexadecimal reference.
    const auto referenceAtTheEnd = goodText.substring (0, rootEnd) + "&#x6";
    // Each of the next three references lacks its ';': it is ended by '<', ended by a letter, or
    // has no digits at all.
    const auto referenceBeforeATag = goodText.replace ("<PARAM id=\"scop/time\"", "&#x41<PARAM id=\"scop/time\"");
    const auto referenceInAValue = goodText.replace ("wek.settings.sample=\"kept\"", "wek.settings.sample=\"k&#101pt\"");
    const auto referenceWithoutDigits = goodText.replace ("wek.settings.sample=\"kept\"", "wek.settings.sample=\"k&#;ept\"");
    // A name it does not know it reads as text, and parses that text as elements when it starts
    // with '<'; a save names no entity but XML's own five.
    const auto unknownEntity = goodText.replace ("wek.settings.sample=\"kept\"", "wek.settings.sample=\"k&foo;ept\"");
    // The '&' starts an entity whose name, up to the ';', begins with '<'.
    const auto entityOfElements = goodText.replace ("<PARAM id=\"scop/time\"", "&<X a=\"1\"/;<PARAM id=\"scop/time\"");
    // Each replace must have found its target; an unchanged text would be the good chunk, and the
    // case would test nothing.
    for (const auto* edited : { &repeatedParamValue, &repeatedRootProperty, &repeatedThroughBase64, &repeatedInNestedChild,
                                &referenceBeforeATag, &referenceInAValue, &referenceWithoutDigits, &unknownEntity, &entityOfElements })
        ASSERT_NE (*edited, goodText);

    struct Case { const char* name; juce::MemoryBlock data; };
    // Every case must be refused whole: no restore counted, no change notified, and the next save
    // byte-for-byte equal to the good chunk.
    const std::array<Case, 23> cases { {
        { "empty", {} },
        { "four bytes", juce::MemoryBlock ("VC2!", 4) },
        { "header only", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", zeroLength },
        { "truncated data", truncatedData },
        { "truncated XML text", chunkOf (goodText.substring (0, goodText.length() / 2)) },
        { "declared length cuts the XML", chunkOf (goodText, -40) },
        { "text that is no XML", chunkOf ("hello") },
        { "empty text", chunkOf ("") },
        { "another tree type", chunkOf (otherType) },
        { "invalid UTF-8", invalidUtf8 },
        { "overlong UTF-8", overlongUtf8 },
        { "a parameter's value twice", chunkOf (repeatedParamValue) },
        { "a root property twice", chunkOf (repeatedRootProperty) },
        { "a root property twice, once in base64", chunkOf (repeatedThroughBase64) },
        { "an attribute twice in a nested element", chunkOf (repeatedInNestedChild) },
        { "a character reference cut off by the end of the text", chunkOf (referenceAtTheEnd) },
        { "a character reference cut off by a tag", chunkOf (referenceBeforeATag) },
        { "a character reference cut off by a letter", chunkOf (referenceInAValue) },
        { "a character reference without digits", chunkOf (referenceWithoutDigits) },
        { "an entity the state does not define", chunkOf (unknownEntity) },
        { "an unknown entity that reads as elements", chunkOf (entityOfElements) },
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The counters are read afresh for each case, because one processor takes all the cases in
        // turn.
        const auto restores = p.stateRestoreCounter.load();
        const auto changes = p.stateChangeCounter.load();
        p.setStateInformation (c.data.getData(), (int) c.data.getSize());
        EXPECT_EQ (p.stateRestoreCounter.load(), restores);
        EXPECT_EQ (p.stateChangeCounter.load(), changes);
        EXPECT_EQ (save (p), good);
    }

    // A null pointer with a nonzero size must be refused too, with nothing read.
    p.setStateInformation (nullptr, 64);
    EXPECT_EQ (save (p), good);
}

TEST (StateChunk, AProcessingInstructionInsideTheStateIsRefusedWithoutHanging)
{
    PluginProcessor p;
    setPlain (p, "scop/time", 250.0f);
    p.handleUpdateNowIfNeeded();
    const auto good = save (p);
    const auto goodText = juce::String::fromUTF8 ((const char*) good.getData() + 8, (int) good.getSize() - 9);

    // Text after a processing instruction inside an element sends the XML reader round forever.
    const auto damaged = goodText.replace ("<PARAM id=\"scop/time\"", "<?pi x?>text<PARAM id=\"scop/time\"");
    ASSERT_NE (damaged, goodText);
    const auto chunk = chunkOf (damaged);

    // Reading runs on its own thread, so a reader that never returns can be timed out instead of
    // stalling the whole run.
    auto reading = std::async (std::launch::async, [&chunk] { return wek::state::readChunk (chunk.getData(), (int) chunk.getSize()) == nullptr; });
    if (reading.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
    {
        ADD_FAILURE() << "reading the chunk did not finish";
        // Returning would not help, because the destructor of a future from std::async waits for
        // its thread; std::_Exit ends the process without running destructors.
        std::_Exit (1); // the reader thread cannot be stopped
    }
    EXPECT_TRUE (reading.get());

    // The processor's own restore must refuse the same chunk and keep the state it had.
    const auto restores = p.stateRestoreCounter.load();
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (p.stateRestoreCounter.load(), restores);
    EXPECT_EQ (save (p), good);
}

TEST (StateChunk, WholeReferencesRestoreAsTheirCharacters)
{
    // A save spells characters outside printable ASCII, and XML's own five, as references; they
    // must come back.
    PluginProcessor p;
    const auto good = save (p);
    const auto goodText = juce::String::fromUTF8 ((const char*) good.getData() + 8, (int) good.getSize() - 9);
    struct Case { const char* spelled; const char* meant; };
    // Each case gives a value spelled with references and the UTF-8 it must restore to. "&#x00e9;"
    // and "&#233;" both give U+00E9, the bytes c3 a9.
    const std::array<Case, 4> cases { {
        { "&#x6B;&#101;pt", "kept" },
        { "a&#9;b", "a\tb" },
        { "&#x00e9;t&#233;", "\xc3\xa9t\xc3\xa9" },
        { "&amp;&lt;&gt;&quot;&apos;", "&<>\"'" },
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.spelled);
        // The root tag is swapped for one carrying the property, so this chunk differs from the
        // good one only in that value.
        const auto text = goodText.replace ("<WEK_PARAMETERS>", juce::String ("<WEK_PARAMETERS wek.settings.sample=\"") + c.spelled + "\">");
        ASSERT_TRUE (text != goodText);

        PluginProcessor restored;
        restore (restored, chunkOf (text));
        EXPECT_EQ (restored.stateRestoreCounter.load(), 1u);
        EXPECT_EQ (restored.parameters.state.getProperty ("wek.settings.sample").toString(), juce::String::fromUTF8 (c.meant));
    }
}

TEST (StateChunkLifetime, ACharacterReferenceCutOffByTheEndOfItsTextIsRefusedWithoutReadingPastIt)
{
    // The XML reader steps over the character that ends a hexadecimal reference's digits, the
    // terminating zero included; under AddressSanitizer a read past the text fails this test.
    // An unknown entity's name is read as elements when it starts with '<', and the reference cut
    // off inside it reads past the name's own text.
    for (const auto* text : { "<WEK_PARAMETERS>&#x6", "<WEK_PARAMETERS>&#x", "<WEK_PARAMETERS a=\"&#x6", "<WEK_PARAMETERS a=\"b\">x&#X4f",
                              "<WEK_PARAMETERS>&<s>e&#x2;</WEK_PARAMETERS>" })
    {
        SCOPED_TRACE (text);
        const auto chunk = chunkOf (text);
        // A null result is required; these texts hold no usable state, and reading must stop at
        // the end of each text.
        EXPECT_EQ (wek::state::readChunk (chunk.getData(), (int) chunk.getSize()), nullptr);
    }
}

TEST (StateChunk, BadParameterValuesAreIgnoredOrClampedAndTheRestRestores)
{
    struct Case { const char* value; float expected; };
    // scop/time runs 10..30000 ms; the processor holds 250 before each restore.
    const std::array<Case, 15> cases { {
        { "nan", 250.0f }, { "NaN", 250.0f }, { "inf", 250.0f }, { "-inf", 250.0f }, { "1e999", 250.0f },
        { "abc", 250.0f }, { "", 250.0f }, { "12abc", 250.0f }, { "1e6", 30000.0f }, { "-5", 10.0f },
        // An exponent longer than an int holds is still a number too large to keep.
        { "250.E48888888888888888888888888888888888888888888", 250.0f },
        { "2.5E-4888888888888888888888888888888888888888888+", 250.0f },
        { "+1e3", 1000.0f }, { "1.5e+2", 150.0f }, { "+-5", 250.0f },
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        PluginProcessor source;
        // A second parameter is set in the source, so each case also shows that one bad value does
        // not stop the others from restoring.
        setPlain (source, "spec/freq/avg-time", 1234.0f);
        auto xml = xmlOf (source);
        ASSERT_NE (xml, nullptr);
        paramElement (*xml, "scop/time")->setAttribute ("value", c.value);

        PluginProcessor p;
        // Setting 250 first makes an ignored value visible: it stays 250, while a clamped one
        // moves to an end of the range, as "1e6" becomes 30000 and "-5" becomes 10.
        setPlain (p, "scop/time", 250.0f);
        restore (p, chunkOfXml (*xml));

        EXPECT_EQ (p.stateRestoreCounter.load(), 1u);
        EXPECT_FLOAT_EQ (plain (p, "scop/time"), c.expected);
        // The normalised value must also be finite, so no NaN or infinity reaches the parameter.
        EXPECT_TRUE (std::isfinite (parameter (p, "scop/time").getValue()));
        EXPECT_FLOAT_EQ (plain (p, "spec/freq/avg-time"), 1234.0f);

        // What was clamped or kept is what the next save holds.
        const auto again = xmlOf (p);
        EXPECT_FLOAT_EQ ((float) paramElement (*again, "scop/time")->getDoubleAttribute ("value"), c.expected);
    }
}

TEST (StateChunk, TheValidatedTreeHoldsTheValuesTheParametersTakeAndWritesBackToItself)
{
    // The parameter state reads an entry's value again when the tree is handed over. Spellings
    // the state reader takes must reach it as the numbers they stand for: the framework's own
    // reader overflows its exponent on "0.E4888..." (zero, in range) and reads "+1e3" otherwise.
    // And the tree, written and read again, must give itself back: a number with more digits
    // than a save writes must not come back as its neighbour.
    struct Case { const char* id; const char* value; double expected; };
    const std::array<Case, 9> cases { {
        { "corr/phase/range-low", "0.E48888888888888888888888888888888888888888888", 0.0 },
        { "corr/phase/range-low", "-0.0e-4888888888888888888888888888888888888888888", 0.0 },
        { "corr/phase/range-low", "0.1", 0.1 },
        { "scop/time", "+1e3", 1000.0 },
        { "scop/time", " 2500 ", 2500.0 },
        { "scop/time", "250.88888888888888888888888888888", 250.88888888888889 },
        { "scop/time", "0.1", 10.0 },
        { "lvls/loudness/range-low", "-1.25E+1", -12.5 },
        { "lvls/loudness/range-low", "-13.333333333333333333", -13.333333333333334 },
    } };

    PluginProcessor source;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + c.value);
        auto xml = xmlOf (source);
        ASSERT_NE (xml, nullptr);
        auto* entry = paramElement (*xml, c.id);
        ASSERT_NE (entry, nullptr);
        entry->setAttribute ("value", c.value);

        // Validates the edited XML against the parameter set without a processor, giving the tree
        // a restore would hand over.
        const auto tree = wek::state::buildParameterTree (*xml, source.parameters);
        ASSERT_TRUE (tree.isValid());
        const auto child = tree.getChildWithProperty ("id", c.id);
        ASSERT_TRUE (child.isValid());
        const auto& value = child.getProperty ("value");
        // The value must be held as a number, not as the text that spelled it.
        EXPECT_FALSE (value.isString());
        // Values are kept at float precision: "0.1" is held as the float nearest 0.1, widened to
        // double. For scop/time, "0.1" is held as 10, its lower bound.
        EXPECT_EQ ((double) value, (double) (float) c.expected);

        const auto written = tree.createXml();
        ASSERT_NE (written, nullptr);
        const auto chunk = chunkOfXml (*written);
        const auto reread = wek::state::readChunk (chunk.getData(), (int) chunk.getSize());
        ASSERT_NE (reread, nullptr);
        // The tree, written out and validated again, must give an equivalent tree, so a value
        // cannot drift from one save to the next.
        EXPECT_TRUE (wek::state::buildParameterTree (*reread, source.parameters).isEquivalentTo (tree));

        PluginProcessor p;
        restore (p, chunkOfXml (*xml));
        EXPECT_EQ (p.stateRestoreCounter.load(), 1u);
        // The restored plain value is the expected value snapped to the parameter's range and
        // step.
        EXPECT_FLOAT_EQ (plain (p, c.id), parameter (p, c.id).getNormalisableRange().snapToLegalValue ((float) c.expected));
    }
}

TEST (StateChunk, UnknownAndDuplicateParametersAndRootNameCase)
{
    PluginProcessor source;
    auto xml = xmlOf (source);
    ASSERT_NE (xml, nullptr);

    auto* unknown = xml->createNewChildElement ("PARAM");
    unknown->setAttribute ("id", "no/such/parameter");
    unknown->setAttribute ("value", 3.0);
    auto* first = xml->createNewChildElement ("PARAM");
    first->setAttribute ("id", "spec/freq/smoothing");
    first->setAttribute ("value", 40.0);
    auto* second = xml->createNewChildElement ("PARAM");
    second->setAttribute ("id", "spec/freq/smoothing");
    second->setAttribute ("value", 70.0);
    // The root is renamed with different letter case; the restore still accepts it, and the next
    // save writes the upper-case name.
    xml->setTagName ("wek_Parameters");

    PluginProcessor p;
    restore (p, chunkOfXml (*xml));
    EXPECT_EQ (p.stateRestoreCounter.load(), 1u);
    // Of the two entries for smoothing, the later one, 70, is the value restored.
    EXPECT_FLOAT_EQ (plain (p, "spec/freq/smoothing"), 70.0f);

    const auto again = xmlOf (p);
    EXPECT_EQ (again->getTagName(), "WEK_PARAMETERS");
    EXPECT_EQ (paramElement (*again, "no/such/parameter"), nullptr);
    int smoothingEntries = 0;
    for (auto* child : again->getChildWithTagNameIterator ("PARAM"))
        smoothingEntries += child->getStringAttribute ("id") == "spec/freq/smoothing" ? 1 : 0;
    EXPECT_EQ (smoothingEntries, 1);
    // The next save has its usual child count again: the unknown entry is dropped and the two
    // smoothing entries become one.
    EXPECT_EQ (again->getNumChildElements(), 344);
}

TEST (StateChunk, DeclaredLengthPastTheEndIsClampedToTheData)
{
    PluginProcessor source;
    setPlain (source, "scop/opacity", 42.0f);
    const auto block = save (source);
    auto text = juce::String::fromUTF8 ((const char*) block.getData() + 8, (int) block.getSize() - 9);

    PluginProcessor p;
    // The declared length is set past the data; the restore uses only the bytes present, and those
    // still hold the whole text.
    restore (p, chunkOf (text, 1000));
    EXPECT_EQ (p.stateRestoreCounter.load(), 1u);
    EXPECT_FLOAT_EQ (plain (p, "scop/opacity"), 42.0f);
}
