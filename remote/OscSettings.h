#pragma once

#include <juce_core/juce_core.h>

/** The OSC remote-control settings, kept as root properties of the parameter-state tree. */
struct OscSettings
{
    bool enabled = false;
    int inputPort = 9000;
    juce::String outputHost { "127.0.0.1" };
    int outputPort = 9001;

    bool operator== (const OscSettings& other) const
    {
        return enabled == other.enabled && inputPort == other.inputPort && outputHost == other.outputHost
            && outputPort == other.outputPort;
    }
    bool operator!= (const OscSettings& other) const { return ! operator== (other); }
};
