#pragma once

#include <juce_core/juce_core.h>

/** The OSC remote-control settings, kept as root properties of the parameter-state tree. */
struct OscSettings
{
    /** Receiving and sending are on ("wek.osc.enabled"). */
    bool enabled = false;
    /** UDP port the controller listens on, 1..65535 ("wek.osc.inputPort"). */
    int inputPort = 9000;
    /** Host the feedback goes to, and the only sender whose messages are accepted (any program on
        this machine when the host is a loopback address); a name or a dotted IPv4 address,
        1..253 characters after trimming ("wek.osc.outputHost"). */
    juce::String outputHost { "127.0.0.1" };
    /** UDP port the feedback goes to, 1..65535 ("wek.osc.outputPort"). */
    int outputPort = 9001;

    bool operator== (const OscSettings& other) const
    {
        return enabled == other.enabled && inputPort == other.inputPort && outputHost == other.outputHost
            && outputPort == other.outputPort;
    }
    bool operator!= (const OscSettings& other) const { return ! operator== (other); }
};
