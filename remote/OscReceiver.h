#pragma once

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <cstdint>
#include <memory>

/** Receives OSC datagrams on one UDP port and hands the decoded messages and bundles to its
    listeners on the message thread, like the framework's OSC receiver, but accepts only datagrams
    whose sender address is in the accepted list: a reader thread of its own reads each datagram
    with its sender, which the framework's receiver never reports. The port is bound exclusively,
    so a port another socket holds makes connect fail. */
class OscReceiver : private juce::Thread,
                    private juce::MessageListener
{
public:
    using Listener = juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>;

    /** [message thread] An unconnected receiver whose reader thread will carry the given name. */
    explicit OscReceiver (const juce::String& threadName);
    /** [message thread] Disconnects; deliveries still queued are dropped. */
    ~OscReceiver() override;

    /** [message thread] Binds the port (1..65535) and starts reading; only datagrams from the
        accepted IPv4 addresses (dotted decimal) are decoded and delivered. When every accepted
        address is a loopback address the port is bound on the loopback interface only, so it is
        not reachable from the network at all; otherwise on every interface. Disconnects first.
        False when the port cannot be bound; the receiver is then unconnected. */
    bool connect (int port, const juce::StringArray& acceptedSenderAddresses);

    /** [message thread] Stops the reader thread and closes the socket. */
    void disconnect();

    /** [message thread] True while a port is bound. */
    bool isConnected() const noexcept { return socket != nullptr; }

    /** [message thread] Listeners are called on the message thread in the order the datagrams
        arrived. */
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** [any thread] Datagrams read but refused because of their sender (for diagnostics). */
    std::uint64_t getRefusedSenderCount() const noexcept { return refusedSenders.load (std::memory_order_relaxed); }

private:
    void run() override;
    void handleMessage (const juce::Message& message) override;

    std::unique_ptr<juce::DatagramSocket> socket;
    juce::StringArray acceptedSenders; // written only while the reader thread is stopped
    juce::ListenerList<Listener> listeners;
    std::atomic<std::uint64_t> refusedSenders { 0 };

    JUCE_DECLARE_NON_COPYABLE (OscReceiver)
};
