#pragma once

#include "processor/HostSlots.h"
#include "processor/PluginProcessor.h"
#include "remote/OscController.h"

#include <juce_osc/juce_osc.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

/** Loopback-only OSC plumbing for the tests: every socket here is bound to a 127.x address. */
namespace wek::test::osc
{
/** [message thread] Runs the message loop in short slices until the condition holds or the time
    limit passes; true when it held. */
inline bool pumpUntil (const std::function<bool()>& condition, int limitMs = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

/** A UDP port on the loopback interface that was free a moment ago, for a socket the test binds
    later. It is taken below the system's ephemeral range: a port the kernel hands to a socket bound
    to port 0 (by any test running beside this one) is never one of these, so only another test
    drawing the same random port in the same instant could take it first. */
inline int freeLoopbackPort()
{
    int ephemeralLow = 32768;
    {
        const auto range = juce::StringArray::fromTokens (
            juce::File ("/proc/sys/net/ipv4/ip_local_port_range").loadFileAsString(), true);
        if (range.size() >= 1 && range[0].getIntValue() > 2048)
            ephemeralLow = range[0].getIntValue();
    }
    const int low = juce::jmax (1024, ephemeralLow / 2);
    // Two ports asked for in a row (an input and an output) are never the same one.
    static std::set<int> handedOut;
    std::random_device seed;
    std::mt19937 random (seed());
    std::uniform_int_distribution<int> pick (low, ephemeralLow - 1);
    for (int attempt = 0; attempt < 500; ++attempt)
    {
        const int candidate = pick (random);
        juce::DatagramSocket socket (false);
        if (handedOut.count (candidate) == 0 && socket.bindToPort (candidate, "127.0.0.1"))
        {
            handedOut.insert (candidate);
            return candidate;
        }
    }
    juce::DatagramSocket socket (false);
    socket.bindToPort (0, "127.0.0.1");
    return socket.getBoundPort();
}

/** Sends OSC from a socket bound to one loopback address to another, with JUCE's own encoder. */
class LoopbackSender
{
public:
    explicit LoopbackSender (int targetPort, const juce::String& fromAddress = "127.0.0.1", const juce::String& toAddress = "127.0.0.1")
        : port (targetPort), target (toAddress)
    {
        jassert (fromAddress.startsWith ("127.") && toAddress.startsWith ("127."));
        socket.bindToPort (0, fromAddress);
        sender.connectToSocket (socket, target, port);
    }

    bool send (const juce::OSCMessage& message) { return sender.send (message); }
    bool send (const juce::OSCBundle& bundle) { return sender.send (bundle); }
    bool send (const juce::OSCBundle::Element& packet)
    {
        return packet.isMessage() ? sender.send (packet.getMessage()) : sender.send (packet.getBundle());
    }

    /** Sends bytes as they are (for packets JUCE would not encode). */
    bool sendRaw (const juce::MemoryBlock& bytes)
    {
        return socket.write (target, port, bytes.getData(), (int) bytes.getSize()) == (int) bytes.getSize();
    }

private:
    int port;
    juce::String target;
    juce::DatagramSocket socket { false };
    juce::OSCSender sender;
};

/** Collects the feedback sent to a loopback port, decoded by JUCE's own OSC receiver. */
class FeedbackCollector : private juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>
{
public:
    FeedbackCollector()
    {
        socket.bindToPort (0, "127.0.0.1");
        receiver.addListener (this);
        receiver.connectToSocket (socket);
    }

    ~FeedbackCollector() override
    {
        // The receiver's thread reads its listener list without a lock: stop it first.
        receiver.disconnect();
        receiver.removeListener (this);
    }

    int port() const { return socket.getBoundPort(); }

    /** Everything received so far, in arrival order. */
    std::vector<juce::OSCMessage> messages;

    /** Index of the first message at or after `from` with this address, or -1. */
    int find (const juce::String& address, size_t from = 0) const
    {
        for (auto i = from; i < messages.size(); ++i)
            if (messages[i].getAddressPattern().toString() == address)
                return (int) i;
        return -1;
    }

    /** [message thread] Waits until a message with this address (and value, when given) arrives
        at or after `from`; its index, or -1. */
    int waitFor (const juce::String& address, size_t from = 0, std::optional<float> value = {}, int limitMs = 5000)
    {
        int found = -1;
        pumpUntil ([&]
                   {
                       for (auto i = from; i < messages.size(); ++i)
                       {
                           const auto& m = messages[i];
                           if (m.getAddressPattern().toString() == address && m.size() == 1 && m[0].isFloat32()
                               && (! value || std::abs (m[0].getFloat32() - *value) <= 1.0e-4f * std::max (1.0f, std::abs (*value))))
                           {
                               found = (int) i;
                               return true;
                           }
                       }
                       return false;
                   },
                   limitMs);
        return found;
    }

private:
    void oscMessageReceived (const juce::OSCMessage& message) override { messages.push_back (message); }
    void oscBundleReceived (const juce::OSCBundle& bundle) override
    {
        for (const auto& element : bundle)
            if (element.isMessage())
                messages.push_back (element.getMessage());
        bundleCount++;
    }

    juce::DatagramSocket socket { false };
    juce::OSCReceiver receiver { "WEK test feedback" };

public:
    int bundleCount = 0;
};

/** A processor with its OSC controller switched on between two loopback ports. */
struct ProcessorRig
{
    ProcessorRig() : processor (std::make_unique<PluginProcessor>()) {}

    OscController& controller() { return *processor->oscController; }

    /** Maps slot i (0-based) onto a parameter ID, as the slot indicators do. */
    void assign (int slot, const juce::String& id)
    {
        {
            const juce::ScopedLock lock (processor->hostSlots->getLock());
            processor->parameters.state.setProperty (HostSlots::key (slot), id, nullptr);
        }
        processor->hostSlots->refresh();
    }

    OscSettings settings (int outputPort, const juce::String& host = "127.0.0.1") const
    {
        OscSettings s;
        s.enabled = true;
        s.inputPort = inputPort;
        s.outputHost = host;
        s.outputPort = outputPort;
        return s;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->parameters.getParameter (id); }
    float plain (const juce::String& id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }
    void setPlain (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    /** Every parameter's normalised value, in parameter order. */
    std::vector<float> snapshot() const
    {
        std::vector<float> values;
        for (auto* p : processor->getParameters())
            values.push_back (p->getValue());
        return values;
    }

    std::unique_ptr<PluginProcessor> processor;
    int inputPort = freeLoopbackPort();
};
} // namespace wek::test::osc
