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

bool OscReceiver::connect (int port, const juce::StringArray& acceptedSenderAddresses)
{
    disconnect();

    auto fresh = std::make_unique<juce::DatagramSocket> (false);
    const auto interfaceAddress = wek::osc::areAllLoopback (acceptedSenderAddresses) ? juce::String ("127.0.0.1") : juce::String();
    if (! wek::osc::bindExclusively (*fresh, port, interfaceAddress))
        return false;

    acceptedSenders = acceptedSenderAddresses;
    socket = std::move (fresh);
    if (startThread())
        return true;

    socket.reset();
    return false;
}

void OscReceiver::disconnect()
{
    if (socket == nullptr)
        return;

    // The reader only waits in short slices, so it sees the request quickly; the socket is
    // closed after the thread is gone, so no read can race the close.
    signalThreadShouldExit();
    stopThread (-1);
    socket.reset();
}

void OscReceiver::run()
{
    juce::HeapBlock<char> buffer ((size_t) maxDatagramBytes);

    while (! threadShouldExit())
    {
        const auto ready = socket->waitUntilReady (true, readerWaitMs);
        if (ready < 0)
            return;
        if (ready == 0)
            continue;

        juce::String senderAddress;
        int senderPort = 0;
        const auto bytes = socket->read (buffer.get(), maxDatagramBytes, false, senderAddress, senderPort);
        if (bytes <= 0)
            continue;

        if (! acceptedSenders.contains (senderAddress))
        {
            refusedSenders.fetch_add (1, std::memory_order_relaxed);
            continue;
        }

        try
        {
            if (auto element = wek::osc::OscPacketReader::read (buffer.get(), (size_t) bytes))
                postMessage (new Delivery (std::move (*element)));
        }
        catch (const std::exception&)
        {
            // Out of memory for one datagram: drop it, keep listening.
        }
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
