#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Resolves the OSC output host with a bounded wait.

    A name lookup can block for the resolver's whole time-out (an unreachable name server, a
    name that the network never answers). The lookup therefore runs on a worker thread of its
    own and the caller waits for it at most the deadline; a lookup that passes it counts as a
    host that resolves to nothing. Its worker keeps running until the resolver returns, with the
    module kept loaded for it; while a few such workers still run no new lookup starts, so a slow
    resolver cannot pile up threads. */
class OscHostLookup
{
public:
    /** Turns a host name or address text into IPv4 addresses (dotted decimal); may block. */
    using Resolver = std::function<juce::StringArray (const juce::String&)>;

    /** How long a lookup may take before its host counts as refused, in ms. */
    static constexpr int defaultDeadlineMs = 1000;
    /** Lookups that may still run past their deadline before new ones are refused at once. */
    static constexpr int maxStragglers = 4;

    /** [message thread] Uses the system resolver and the default deadline. */
    OscHostLookup();
    /** [message thread] Uses the given resolver (called on worker threads) and deadline in ms. */
    OscHostLookup (Resolver resolver, int deadlineMs);

    /** [message thread] The addresses the host resolves to, in the resolver's order; empty when
        it resolves to none, when the lookup did not finish within the deadline, or when too many
        earlier lookups are still running. */
    juce::StringArray resolve (const juce::String& host) const;

    /** [any thread] Lookup workers that have not returned yet (outside a resolve call: those that
        passed their deadline). */
    static int getStragglerCount();

private:
    Resolver resolver;
    int deadlineMs;
};
