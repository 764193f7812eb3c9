// Feeds arbitrary bytes to the document controller's clip-state archive reader, as a host's
// document would hand them over, and checks every outcome against a plain reading of the format:
// a damaged archive restores nothing and changes nothing, a sound one restores exactly its mapped
// entries, and what was restored stores and restores again unchanged.

#include "offline/DocumentController.h"
#include "platform/ara/AraTestHost.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace
{
using States = std::map<juce::String, juce::MemoryBlock>;

struct Document
{
    Document()
    {
        juce::AudioBuffer<float> samples (2, 64);
        samples.clear();
        wek::ara::TestHost::AudioSourceSpec spec;
        spec.persistentId = "src";
        spec.samples = samples;
        auto* source = host.addAudioSource (std::move (spec));
        a = host.addAudioModification (source, "mod-a");
        b = host.addAudioModification (source, "mod-b");
    }

    wek::offline::DocumentController& controller() { return *host.getSpecialisation<wek::offline::DocumentController>(); }

    States states()
    {
        States result;
        for (const auto& key : controller().getClipStateKeys())
            result[key] = controller().getClipState (key);
        return result;
    }

    /** Archived IDs the host maps: two onto the same modification, one onto none. */
    std::map<std::string, juce::ARAAudioModification*> mapping() const
    {
        return { { "mod-a", a }, { "mod-b", b }, { "old-b", b }, { "gone", nullptr } };
    }

    wek::ara::TestHost host { createARAFactory() };
    juce::ARAAudioModification* a = nullptr;
    juce::ARAAudioModification* b = nullptr;
};

// Lives until the process ends: libFuzzer leaves through exit(), after JUCE's shutdown.
Document& document()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new Document();
    juce::ignoreUnused (juce);
    return *instance;
}

std::uint32_t uint32At (const std::uint8_t* p)
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

/** The restored entries by current clip key, or nothing when the archive must be refused. */
std::optional<States> expectedRestore (const std::uint8_t* data, std::size_t size, const Document& doc)
{
    States restored;
    if (size == 0)
        return restored;
    if (size < 8 || uint32At (data) != 0x4B455701 || uint32At (data + 4) > 65536)
        return std::nullopt;

    const auto count = uint32At (data + 4);
    std::size_t at = 8;
    const auto mapping = doc.mapping();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (size - at < 8)
            return std::nullopt;
        const auto keyLength = uint32At (data + at), dataLength = uint32At (data + at + 4);
        at += 8;
        if (keyLength < 1 || keyLength > 4096 || dataLength < 1 || dataLength > 0x10000000 || size - at < (std::size_t) keyLength + dataLength)
            return std::nullopt;
        const auto* key = reinterpret_cast<const char*> (data + at);
        const auto archivedKey = key[0] == 0 ? std::string() : std::string (key, keyLength);
        // The host's filter takes the ID as a C string: it ends at the first zero byte.
        const auto found = mapping.find (std::string (archivedKey.c_str()));
        if (found != mapping.end() && found->second != nullptr)
            restored[juce::String (found->second->getPersistentID())] = juce::MemoryBlock (data + at + keyLength, dataLength);
        at += (std::size_t) keyLength + dataLength;
    }
    return restored;
}

void fail (const char* problem)
{
    std::fprintf (stderr, "archive fuzzer: %s\n", problem);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& doc = document();
    auto& controller = doc.controller();

    // Start every input from the same stored states.
    controller.setClipState ("mod-a", juce::MemoryBlock ("BASE-A", 6));
    controller.setClipState ("mod-b", juce::MemoryBlock ("BASE-B", 6));
    const auto before = doc.states();

    const juce::MemoryBlock archive (data, size);
    const bool restored = doc.host.restoreArchive (archive, doc.mapping());
    const auto expected = expectedRestore (data, size, doc);
    const auto after = doc.states();

    if (restored != expected.has_value())
        fail (restored ? "a damaged archive was accepted" : "a sound archive was refused");

    auto merged = before;
    if (expected.has_value())
        for (const auto& [key, state] : *expected)
            merged[key] = state;
    if (after != merged)
        fail (restored ? "the restored states are not the archive's" : "a refused archive changed the stored states");

    // What is stored now survives a store and a restore unchanged.
    juce::MemoryBlock stored;
    if (! doc.host.storeArchive ({ doc.a, doc.b }, stored))
        fail ("the restored states cannot be stored");
    if (! doc.host.restoreArchive (stored, doc.mapping()) || doc.states() != after)
        fail ("a stored archive does not restore to the same states");
    return 0;
}
