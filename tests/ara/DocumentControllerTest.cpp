/*
 * Tests the document controller against a test host: edit cycles holding the processing lock's
 * write side, clip readers that follow sample access, a counter of sample changes, and a per-clip
 * state archive. The archive is written and read as the four header bytes, a little-endian 32-bit
 * entry count, then for each entry its key length, data length, key bytes and data bytes; the
 * helpers below build such streams by hand so the tests can compare exact bytes.
 */
#include "AraTestSupport.h"
#include "offline/DocumentController.h"
#include "offline/EditorView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using wek::ara::TestHost;
using wek::offline::DocumentController;

namespace
{
// Appends one byte per value, so a header can be written as a short list of literal bytes.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
        block.append (&v, 1);
    return block;
}

void appendUint32 (juce::MemoryBlock& block, std::uint32_t v)
{
    // Little-endian, low byte first: 1 becomes 01 00 00 00.
    const std::uint8_t b[4] { (std::uint8_t) v, (std::uint8_t) (v >> 8), (std::uint8_t) (v >> 16), (std::uint8_t) (v >> 24) };
    block.append (b, 4);
}

// One archive entry: for "mod-b" and "STATE-B" that is 05 00 00 00, 07 00 00 00, then 5 key bytes
// and 7 data bytes, 20 bytes in all.
void appendEntry (juce::MemoryBlock& block, const std::string& key, const std::string& data)
{
    appendUint32 (block, (std::uint32_t) key.size());
    appendUint32 (block, (std::uint32_t) data.size());
    block.append (key.data(), key.size());
    block.append (data.data(), data.size());
}

juce::MemoryBlock state (const std::string& text) { return juce::MemoryBlock (text.data(), text.size()); }

// Members start in declaration order: the controller needs the host, and both modifications need
// the source.
struct Document
{
    TestHost host { createARAFactory() };
    DocumentController& controller = *host.getSpecialisation<DocumentController>();
    juce::ARAAudioSource* source = host.addAudioSource (wek::test::sourceSpec ("src-1", 1000, 0.0));
    juce::ARAAudioModification* a = host.addAudioModification (source, "mod-a");
    juce::ARAAudioModification* b = host.addAudioModification (source, "mod-b");
};
} // namespace

TEST (AraFactory, AnswersThePlugInsValuesAndIsBuiltOnce)
{
    const auto* factory = createARAFactory();
    ASSERT_NE (factory, nullptr);
    EXPECT_EQ (factory, createARAFactory());
    EXPECT_STREQ (factory->factoryID, "com.dorvane.wek.factory.1");
    EXPECT_STREQ (factory->documentArchiveID, "com.dorvane.wek.archive.1");
    EXPECT_STREQ (factory->plugInName, "WEK");
    EXPECT_STREQ (factory->manufacturerName, "dorvane");
    EXPECT_STREQ (factory->version, "0.1.2");
    EXPECT_STREQ (factory->informationURL, WEK_MAKER_WEBSITE);
    EXPECT_GT (std::strlen (factory->informationURL), 0u);
    EXPECT_EQ (factory->lowestSupportedApiGeneration, 3);
    EXPECT_EQ (factory->highestSupportedApiGeneration, 4);
    EXPECT_EQ (factory->compatibleDocumentArchiveIDsCount, 0u);
    EXPECT_EQ (factory->analyzeableContentTypesCount, 0u);
    EXPECT_EQ (factory->supportedPlaybackTransformationFlags, 0);
    EXPECT_FALSE (factory->supportsStoringAudioFileChunks);
}

TEST (DocumentController, EditCycleHoldsTheWriteSide)
{
    Document doc;
    auto& lock = doc.controller.getProcessingReadWriteLock();
    // Starts true, so a false afterwards can only come from a failed read attempt.
    bool readable = true;
    {
        const TestHost::ScopedEditCycle cycle (doc.host);
        // The attempt is made from another thread while the cycle is open, and must be refused.
        std::thread ([&] { readable = lock.tryEnterRead(); }).join();
    }
    EXPECT_FALSE (readable);
    std::thread ([&] {
        readable = lock.tryEnterRead();
        // A successful attempt holds the read side and has to give it back.
        if (readable)
            lock.exitRead();
    }).join();
    EXPECT_TRUE (readable);
}

TEST (DocumentController, SampleAccessCreatesAndDestroysTheClipReader)
{
    Document doc;
    ASSERT_NE (doc.controller.getClipReader (doc.source), nullptr);

    doc.host.setSampleAccess (doc.source, false);
    EXPECT_EQ (doc.controller.getClipReader (doc.source), nullptr);

    doc.host.setSampleAccess (doc.source, true);
    auto* reader = doc.controller.getClipReader (doc.source);
    ASSERT_NE (reader, nullptr);

    // The clip reader reads the host's samples exactly.
    const auto expected = wek::test::testSignal (2, 1000, 0.0);
    juce::AudioBuffer<float> read (2, 100);
    // Reads 100 frames of both channels from source sample 450 into the buffer's start; exact
    // float equality means the samples arrive unconverted.
    ASSERT_TRUE (reader->read (&read, 0, 100, 450, true, true));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (read.getSample (c, i), expected.getSample (c, 450 + i));
}

TEST (DocumentController, ContentCounterCountsOnlySampleChanges)
{
    Document doc;
    EXPECT_EQ (doc.controller.getContentCounter(), 0u);
    doc.host.replaceSamples (doc.source, wek::test::testSignal (2, 1000, 1.0));
    EXPECT_EQ (doc.controller.getContentCounter(), 1u);
    {
        const TestHost::ScopedEditCycle cycle (doc.host);
        // An update with no affected scope ends the cycle without counting as a sample change.
        doc.host.getDocumentController().updateAudioSourceContent (doc.source, ARA::ContentUpdateScopes::nothingIsAffected());
    }
    EXPECT_EQ (doc.controller.getContentCounter(), 1u);
    // The old reader saw its samples change; the end of the cycle replaced it.
    EXPECT_NE (doc.controller.getClipReader (doc.source), nullptr);
}

TEST (DocumentController, StoresOnlyModificationsWithAState)
{
    Document doc;
    juce::MemoryBlock archive;
    ASSERT_TRUE (doc.host.storeArchive ({ doc.a, doc.b }, archive));
    // No modification has a state, so the archive is only the header and a count of 0: 8 bytes.
    EXPECT_EQ (archive, bytes ({ 0x01, 0x57, 0x45, 0x4B, 0, 0, 0, 0 }));

    doc.controller.setClipState ("mod-b", state ("STATE-B"));
    // Only "mod-b" has a state, so the count is 1 and "mod-a" writes no entry.
    ASSERT_TRUE (doc.host.storeArchive ({ doc.a, doc.b }, archive));
    juce::MemoryBlock expected = bytes ({ 0x01, 0x57, 0x45, 0x4B });
    appendUint32 (expected, 1);
    appendEntry (expected, "mod-b", "STATE-B");
    EXPECT_EQ (archive, expected);
}

TEST (DocumentController, StoreFailsWhenTheHostCannotWrite)
{
    Document doc;
    doc.controller.setClipState ("mod-a", state ("STATE-A"));
    juce::MemoryBlock archive;
    // The archive with one entry would be 28 bytes; the extra argument makes the host's writes
    // fail, and the store must report it.
    EXPECT_FALSE (doc.host.storeArchive ({ doc.a }, archive, 10));
}

TEST (DocumentController, RestoreRoundTripsAndRekeys)
{
    Document doc;
    doc.controller.setClipState ("mod-a", state ("STATE-A"));
    doc.controller.setClipState ("mod-b", state ("STATE-B"));
    juce::MemoryBlock archive;
    ASSERT_TRUE (doc.host.storeArchive ({ doc.a, doc.b }, archive));

    Document other;
    // Entries are keyed by the modification they are restored into: the "mod-a" data lands on
    // other.b ("mod-b"), and the entry mapped to nullptr is dropped.
    ASSERT_TRUE (other.host.restoreArchive (archive, { { "mod-a", other.b }, { "mod-b", nullptr } }));
    ASSERT_EQ (other.controller.getClipStateKeys(), std::vector<juce::String> { "mod-b" });
    EXPECT_EQ (other.controller.getClipState ("mod-b"), state ("STATE-A"));
}

TEST (DocumentController, BadArchivesChangeNothing)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock archive;
        bool succeeds;
        // The largest value serves as a failure point that is never reached.
        std::uint64_t failAt = ~std::uint64_t();
    };

    const auto header = [] (std::uint32_t count)
    {
        juce::MemoryBlock m = bytes ({ 0x01, 0x57, 0x45, 0x4B });
        appendUint32 (m, count);
        return m;
    };
    auto secondKeyEmpty = header (2);
    appendEntry (secondKeyEmpty, "mod-a", "NEW-A");
    // The first entry is valid, yet the whole restore must be rejected, so "mod-a" keeps OLD-A
    // rather than NEW-A.
    appendEntry (secondKeyEmpty, "", "NEW-B");
    auto truncated = header (1);
    appendEntry (truncated, "mod-a", "NEW-A");
    // Drops the last data byte, so the final entry is one byte short.
    truncated.setSize (truncated.getSize() - 1);
    auto wrongMagic = header (0);
    wrongMagic[0] = 2;
    auto good = header (1);
    appendEntry (good, "mod-a", "NEW-A");

    std::vector<Case> cases;
    // An empty stream succeeds but still changes nothing.
    cases.push_back ({ "empty stream", {}, true });
    cases.push_back ({ "four bytes", bytes ({ 1, 0x57, 0x45, 0x4B }), false });
    // Only the count is present; a count above the limit is rejected before any entry is read.
    cases.push_back ({ "count above 65536", header (65537), false });
    cases.push_back ({ "second key length 0", secondKeyEmpty, false });
    cases.push_back ({ "truncated data", truncated, false });
    cases.push_back ({ "wrong magic", wrongMagic, false });
    // A well-formed archive whose read fails partway through must also leave the old state.
    cases.push_back ({ "host read failure", good, false, 12 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Document doc;
        // Each case starts from one known state, so any partial restore would show as a changed or
        // added key.
        doc.controller.setClipState ("mod-a", state ("OLD-A"));
        EXPECT_EQ (doc.host.restoreArchive (c.archive, { { "mod-a", doc.a }, { "mod-b", doc.b } }, c.failAt), c.succeeds);
        ASSERT_EQ (doc.controller.getClipStateKeys(), std::vector<juce::String> { "mod-a" });
        EXPECT_EQ (doc.controller.getClipState ("mod-a"), state ("OLD-A"));
    }
}
