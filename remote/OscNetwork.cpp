/*
 * Wraps the platform socket calls the OSC remote needs beyond the framework's sockets: an
 * IPv4-only name lookup that drops repeated addresses, a datagram bind with address sharing turned
 * off, a loopback test over address text, and one wait across several sockets. The functions share
 * no state and each works only on the arguments it is given. isPortBusy is bindExclusively applied
 * to a throwaway socket. The Windows and POSIX branches differ only in the socket option and poll
 * calls they use.
 */
#include "remote/OscNetwork.h"

#if JUCE_WINDOWS
 #include <winsock2.h>
 #include <ws2tcpip.h>
#else
 #include <arpa/inet.h>
 #include <netdb.h>
 #include <netinet/in.h>
 #include <poll.h>
 #include <sys/socket.h>
#endif

#include <cerrno>

namespace wek::osc
{
juce::StringArray resolveIPv4 (const juce::String& host)
{
    juce::StringArray addresses;
    // An empty host yields no addresses and never reaches the resolver.
    if (host.isEmpty())
        return addresses;

    // A socket made first lets the framework start the platform's socket layer where it needs one.
    juce::DatagramSocket starter (false);

    addrinfo hints {};
    hints.ai_family = AF_INET; // the framework's datagram sockets are IPv4 sockets
    hints.ai_socktype = SOCK_DGRAM;

    addrinfo* found = nullptr;
    // Either failure returns before anything is allocated, so no freeaddrinfo is owed on this
    // path.
    if (getaddrinfo (host.toRawUTF8(), nullptr, &hints, &found) != 0 || found == nullptr)
        return addresses;

    // A name with several records yields each address once, in the resolver's order, because
    // addIfNotAlreadyThere drops repeats.
    for (auto* entry = found; entry != nullptr; entry = entry->ai_next)
    {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr)
            continue;

        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*> (entry->ai_addr);
        if (inet_ntop (AF_INET, &address->sin_addr, text, sizeof (text)) != nullptr)
            addresses.addIfNotAlreadyThere (juce::String (text));
    }

    freeaddrinfo (found);
    return addresses;
}

bool bindExclusively (juce::DatagramSocket& socket, int port, const juce::String& interfaceAddress)
{
    // Ports outside 1..65535 fail before the socket is touched.
    if (port < 1 || port > 65535)
        return false;

    const auto handle = socket.getRawSocketHandle();
    if (handle < 0)
        return false;

   #if JUCE_WINDOWS
    // SO_REUSEADDR is cleared first without checking the result; the bind then fails while the
    // port is held only if SO_EXCLUSIVEADDRUSE is set.
    const BOOL exclusive = TRUE, shared = FALSE;
    setsockopt ((SOCKET) handle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*> (&shared), sizeof (shared));
    if (setsockopt ((SOCKET) handle, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*> (&exclusive),
                    sizeof (exclusive)) != 0)
        return false;
   #else
    // Clearing SO_REUSEADDR undoes the sharing the framework asked for on this socket.
    const int shared = 0;
    if (setsockopt (handle, SOL_SOCKET, SO_REUSEADDR, &shared, sizeof (shared)) != 0)
        return false;
   #endif

    return socket.bindToPort (port, interfaceAddress);
}

bool areAllLoopback (const juce::StringArray& addresses)
{
    // An empty list counts as not loopback, so an unresolved host makes
    // OscReceiver::bindAddressesFor bind every interface.
    if (addresses.isEmpty())
        return false;
    for (const auto& address : addresses)
        if (! address.startsWith ("127."))
            return false;
    return true;
}

int waitForAnyReadable (const std::vector<juce::DatagramSocket*>& sockets, int timeoutMs, std::vector<bool>& readable)
{
    // Sized and cleared before any early return, so callers may index it even after 0 or -1.
    readable.assign (sockets.size(), false);

   #if JUCE_WINDOWS
    std::vector<WSAPOLLFD> waiting (sockets.size());
    for (size_t i = 0; i < sockets.size(); ++i)
        waiting[i] = { (SOCKET) sockets[i]->getRawSocketHandle(), POLLRDNORM, 0 };
    const auto ready = WSAPoll (waiting.data(), (ULONG) waiting.size(), timeoutMs);
    const short dataWaiting = POLLRDNORM;
   #else
    std::vector<pollfd> waiting (sockets.size());
    for (size_t i = 0; i < sockets.size(); ++i)
        waiting[i] = { sockets[i]->getRawSocketHandle(), POLLIN, 0 };
    const auto ready = poll (waiting.data(), (nfds_t) waiting.size(), timeoutMs);
    // A poll interrupted by a signal counts as a time-out, so the caller simply waits again.
    if (ready < 0 && errno == EINTR)
        return 0;
    const short dataWaiting = POLLIN;
   #endif

    if (ready < 0)
        return -1;

    int marked = 0;
    for (size_t i = 0; i < waiting.size(); ++i)
    {
        // A socket with data waiting is marked even if it also reports an error bit.
        if ((waiting[i].revents & dataWaiting) != 0)
        {
            readable[i] = true;
            ++marked;
        }
        else if (waiting[i].revents != 0)
        {
            // Any other event aborts the whole wait: with socket 0 readable and socket 1 reporting
            // POLLERR, the result is -1 and not 1.
            return -1; // an error or a closed handle
        }
    }
    return marked;
}

bool isPortBusy (int port)
{
    // The probe binds every interface and is closed when it goes out of scope at the return.
    juce::DatagramSocket probe (false);
    return ! bindExclusively (probe, port);
}
} // namespace wek::osc
