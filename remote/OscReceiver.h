#pragma once

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** Receives OSC datagrams on one UDP port and hands the decoded messages and bundles to its
    listeners on the message thread, like the framework's OSC receiver, but accepts only datagrams
    from the output host: a reader thread of its own reads each datagram with its sender, which the
    framework's receiver never reports. The port is bound exclusively on every address it listens
    on, so a port another socket holds on any of them makes connect fail. */
class OscReceiver : private juce::Thread,
                    private juce::MessageListener
{
public:
    using Listener = juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>;

    /** [message thread] An unconnected receiver whose reader thread will carry the given name. */
    explicit OscReceiver (const juce::String& threadName);
    /** [message thread] Disconnects; deliveries still queued are dropped. */
    ~OscReceiver() override;

    /** [message thread] Binds the port (1..65535) for an output host that resolved to the given
        IPv4 addresses (dotted decimal) and starts reading. Disconnects first.

        A loopback host (every address in 127.0.0.0/8, such as 127.0.1.1, which many systems give
        the machine's own name) binds the port on 127.0.0.1 and on each of its addresses, so a
        controller on this machine reaches it through either, and nothing outside the machine can;
        any loopback sender is accepted. Any other host binds the port on every interface and
        accepts only datagrams sent from one of its addresses.

        False when the port cannot be bound on every address it needs; the receiver is then
        unconnected, so success is never reported for an address the host cannot reach. */
    bool connect (int port, const juce::StringArray& outputHostAddresses);

    /** [message thread] Stops the reader thread and closes the socket. */
    void disconnect();

    /** [message thread] True while a port is bound. */
    bool isConnected() const noexcept { return ! sockets.empty(); }

    /** [message thread] The local addresses the port is bound on ("" for every interface). */
    const juce::StringArray& getBoundAddresses() const noexcept { return boundAddresses; }

    /** [any thread] Whether a datagram from senderAddress is accepted for an output host that
        resolved to outputHostAddresses: any loopback sender for a loopback host, otherwise only
        the host's own addresses. */
    static bool acceptsSender (const juce::StringArray& outputHostAddresses, const juce::String& senderAddress);

    /** [any thread] The local addresses connect binds for an output host that resolved to
        outputHostAddresses: 127.0.0.1 and the host's addresses for a loopback host, otherwise ""
        (every interface). */
    static juce::StringArray bindAddressesFor (const juce::StringArray& outputHostAddresses);

    /** [message thread] Listeners are called on the message thread in the order the datagrams
        arrived. */
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** [any thread] Datagrams read but refused because of their sender (for diagnostics). */
    std::uint64_t getRefusedSenderCount() const noexcept { return refusedSenders.load (std::memory_order_relaxed); }

private:
    void run() override;
    void handleMessage (const juce::Message& message) override;
    /** [reader thread] Reads one waiting datagram from the socket and posts it when accepted. */
    void receiveFrom (juce::DatagramSocket& socket, char* buffer);

    // Written only while the reader thread is stopped.
    std::vector<std::unique_ptr<juce::DatagramSocket>> sockets;
    juce::StringArray boundAddresses;
    juce::StringArray hostAddresses;
    juce::ListenerList<Listener> listeners;
    std::atomic<std::uint64_t> refusedSenders { 0 };

    JUCE_DECLARE_NON_COPYABLE (OscReceiver)
};
