#include "remote/OscReceiver.h"

#include "remote/OscNetwork.h"
#include "remote/OscPacketReader.h"

namespace
{
/** One decoded packet on its way to the message thread. */
struct Delivery : public juce::Message
{
    explicit Delivery (juce::OSCBundle::Element e) : element (std::move (e)) {}
    juce::OSCBundle::Element element;
};

/** Wait slice of the reader thread in ms: the longest a disconnect waits for it to notice. */
constexpr int readerWaitMs = 20;
/** Larger than any UDP payload over IPv4. */
constexpr int maxDatagramBytes = 65536;
} // namespace

OscReceiver::OscReceiver (const juce::String& threadName) : juce::Thread (threadName) {}

OscReceiver::~OscReceiver() { disconnect(); }

juce::StringArray OscReceiver::bindAddressesFor (const juce::StringArray& outputHostAddresses)
{
    if (! wek::osc::areAllLoopback (outputHostAddresses))
        return { juce::String() };

    juce::StringArray addresses { "127.0.0.1" };
    for (const auto& address : outputHostAddresses)
        addresses.addIfNotAlreadyThere (address);
    return addresses;
}

bool OscReceiver::acceptsSender (const juce::StringArray& outputHostAddresses, const juce::String& senderAddress)
{
    // Only a process on this machine can send from a loopback address, and it could bind the
    // host's own address anyway; the system may pick any 127.x source for loopback traffic.
    if (wek::osc::areAllLoopback (outputHostAddresses))
        return wek::osc::areAllLoopback ({ senderAddress });
    return outputHostAddresses.contains (senderAddress);
}

bool OscReceiver::connect (int port, const juce::StringArray& outputHostAddresses)
{
    disconnect();

    std::vector<std::unique_ptr<juce::DatagramSocket>> fresh;
    const auto addresses = bindAddressesFor (outputHostAddresses);
    for (const auto& address : addresses)
    {
        fresh.push_back (std::make_unique<juce::DatagramSocket> (false));
        if (! wek::osc::bindExclusively (*fresh.back(), port, address))
            return false;
    }

    sockets = std::move (fresh);
    boundAddresses = addresses;
    hostAddresses = outputHostAddresses;
    if (startThread())
        return true;

    sockets.clear();
    boundAddresses.clear();
    return false;
}

void OscReceiver::disconnect()
{
    if (sockets.empty())
        return;

    // The reader only waits in short slices, so it sees the request quickly; the sockets are
    // closed after the thread is gone, so no read can race the close.
    signalThreadShouldExit();
    stopThread (-1);
    sockets.clear();
    boundAddresses.clear();
}

void OscReceiver::run()
{
    juce::HeapBlock<char> buffer ((size_t) maxDatagramBytes);
    std::vector<juce::DatagramSocket*> waiting;
    for (auto& socket : sockets)
        waiting.push_back (socket.get());
    std::vector<bool> readable;

    while (! threadShouldExit())
    {
        const auto ready = wek::osc::waitForAnyReadable (waiting, readerWaitMs, readable);
        if (ready < 0)
            return;

        // One datagram from each socket that has one per round, so no address starves another.
        for (size_t i = 0; i < waiting.size(); ++i)
            if (readable[i])
                receiveFrom (*waiting[i], buffer.get());
    }
}

void OscReceiver::receiveFrom (juce::DatagramSocket& socket, char* buffer)
{
    juce::String senderAddress;
    int senderPort = 0;
    const auto bytes = socket.read (buffer, maxDatagramBytes, false, senderAddress, senderPort);
    if (bytes <= 0)
        return;

    if (! acceptsSender (hostAddresses, senderAddress))
    {
        refusedSenders.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    try
    {
        if (auto element = wek::osc::OscPacketReader::read (buffer, (size_t) bytes))
            postMessage (new Delivery (std::move (*element)));
    }
    catch (const std::exception&)
    {
        // Out of memory for one datagram: drop it, keep listening.
    }
}

void OscReceiver::handleMessage (const juce::Message& message)
{
    const auto* delivery = dynamic_cast<const Delivery*> (&message);
    if (delivery == nullptr)
        return;

    const auto& element = delivery->element;
    if (element.isMessage())
    {
        const auto& oscMessage = element.getMessage();
        listeners.call ([&] (Listener& l) { l.oscMessageReceived (oscMessage); });
    }
    else if (element.isBundle())
    {
        const auto& bundle = element.getBundle();
        listeners.call ([&] (Listener& l) { l.oscBundleReceived (bundle); });
    }
}
