#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The two socket services the OSC remote control needs beyond the framework's sockets. */
namespace wek::osc
{
/** [any thread] The IPv4 addresses (dotted decimal) a host name or address text resolves to,
    in the resolver's order; empty when it resolves to none. Looks the name up once per call and
    may block for the system resolver's time-out, so callers resolve once per applied setting,
    through OscHostLookup, and keep the result. */
juce::StringArray resolveIPv4 (const juce::String& host);

/** [any thread] Binds the datagram socket to the port without address sharing, so the bind fails
    while any other socket holds the port (the framework's datagram sockets ask for shared
    addresses, which would let two receivers bind one port and split its traffic). An empty
    interface address binds every interface. True when bound. */
bool bindExclusively (juce::DatagramSocket& socket, int port, const juce::String& interfaceAddress = {});

/** [any thread] True when every address is an IPv4 loopback address (127.0.0.0/8). */
bool areAllLoopback (const juce::StringArray& addresses);

/** [any thread] Waits up to timeoutMs for a datagram on any of the sockets and marks in readable
    (resized to the socket count) each socket that has one waiting. The number marked, 0 after the
    time-out, -1 when waiting failed or a socket reported an error. */
int waitForAnyReadable (const std::vector<juce::DatagramSocket*>& sockets, int timeoutMs, std::vector<bool>& readable);

/** [any thread] True when a fresh datagram socket cannot bind the port exclusively (someone holds
    it, or the port is outside 1..65535). The probe socket is closed at once. */
bool isPortBusy (int port);
} // namespace wek::osc
