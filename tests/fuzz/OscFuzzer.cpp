// Feeds arbitrary datagrams to the OSC packet reader and checks that each one is taken whole or
// refused whole. A packet the reader accepts must encode back, with the encoder below (written
// from the OSC 1.0 rules, sharing nothing with the reader), to exactly the bytes that came in:
// nothing of it was dropped, changed or made up. It is then handled by the controller of a real
// processor whose slots are assigned, as a datagram from the output host would be, after which
// every parameter must still be finite and in range.

#include "processor/HostSlots.h"
#include "processor/PluginProcessor.h"
#include "remote/OscController.h"
#include "remote/OscPacketReader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

struct OscControllerTestAccess
{
    static void deliver (OscController& controller, const juce::OSCBundle::Element& element) { controller.handleElement (element); }
};

namespace
{
using Bytes = std::vector<std::uint8_t>;

void putWord (Bytes& out, std::uint32_t word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((std::uint8_t) (word >> shift));
}

void putPadded (Bytes& out, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    out.insert (out.end(), bytes, bytes + size);
    while (out.size() % 4 != 0)
        out.push_back (0);
}

void putString (Bytes& out, const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    putPadded (out, utf8, std::strlen (utf8) + 1); // the terminator is part of the string
}

void putMessage (Bytes& out, const juce::OSCMessage& message)
{
    putString (out, message.getAddressPattern().toString());

    juce::String tags (",");
    for (const auto& argument : message)
        tags << juce::String::charToString ((juce::juce_wchar) argument.getType());
    putString (out, tags);

    for (const auto& argument : message)
    {
        if (argument.isInt32())
        {
            putWord (out, (std::uint32_t) argument.getInt32());
        }
        else if (argument.isFloat32())
        {
            const auto value = argument.getFloat32();
            std::uint32_t word = 0;
            std::memcpy (&word, &value, sizeof (word));
            putWord (out, word);
        }
        else if (argument.isString())
        {
            putString (out, argument.getString());
        }
        else if (argument.isBlob())
        {
            const auto& blob = argument.getBlob();
            putWord (out, (std::uint32_t) blob.getSize());
            putPadded (out, blob.getData(), blob.getSize());
        }
        else if (argument.isColour())
        {
            putWord (out, argument.getColour().toInt32());
        }
        else
        {
            std::fprintf (stderr, "OSC fuzzer: the reader produced an argument of a type it does not read\n");
            std::abort();
        }
    }
}

void putElement (Bytes& out, const juce::OSCBundle::Element& element);

void putBundle (Bytes& out, const juce::OSCBundle& bundle)
{
    putString (out, "#bundle");
    const auto timeTag = bundle.getTimeTag().getRawTimeTag();
    putWord (out, (std::uint32_t) (timeTag >> 32));
    putWord (out, (std::uint32_t) timeTag);
    for (const auto& element : bundle)
    {
        Bytes content;
        putElement (content, element);
        putWord (out, (std::uint32_t) content.size());
        out.insert (out.end(), content.begin(), content.end());
    }
}

void putElement (Bytes& out, const juce::OSCBundle::Element& element)
{
    if (element.isMessage())
        putMessage (out, element.getMessage());
    else
        putBundle (out, element.getBundle());
}

/** Lives until the process ends and is never destroyed: libFuzzer leaves through exit(), after
    JUCE's own shutdown list is gone, so tearing it down from a static destructor would free twice. */
PluginProcessor& processor()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = []
    {
        auto* p = new PluginProcessor();
        // Every kind of parameter and every special rule the controller knows, reachable by a
        // message: continuous, choice, integer, bool, range pairs, crossovers and the four IDs
        // applied through the processor's own setters.
        const char* const assigned[] { "scop/time", "spec/freq/fft-size", "spec/freq/graph-opacity", "spec/freq/filled",
                                       "spec/freq/low", "spec/freq/high", "scop/cross-1", "scop/cross-3", "scop/cross-5",
                                       "module", "mode", "spec/view", "corr/mode", "unit/compensation" };
        {
            const juce::ScopedLock lock (p->hostSlots->getLock());
            for (int slot = 0; slot < (int) std::size (assigned); ++slot)
                p->parameters.state.setProperty (HostSlots::key (slot), assigned[slot], nullptr);
        }
        p->hostSlots->refresh();
        return p;
    }();
    juce::ignoreUnused (juce);
    return *instance;
}

void fail (const char* problem)
{
    std::fprintf (stderr, "OSC fuzzer: %s\n", problem);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();

    const auto packet = wek::osc::OscPacketReader::read (data, size);
    if (! packet)
        return 0; // refused whole: nothing reaches the controller

    Bytes again;
    putElement (again, *packet);
    if (again.size() != size || std::memcmp (again.data(), data, size) != 0)
        fail ("an accepted packet does not encode back to the datagram: part of it was lost, changed or made up");

    OscControllerTestAccess::deliver (*p.oscController, *packet);

    for (auto* parameter : p.getParameters())
    {
        const auto value = parameter->getValue();
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            fail ("a message left a parameter non-finite or out of range");
    }
    return 0;
}
