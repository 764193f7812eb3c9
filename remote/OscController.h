#pragma once

#include "remote/OscSettings.h"

#include <juce_events/juce_events.h>

class PluginProcessor;

/** OSC remote control of the slot-assigned parameters (placeholder until remote control lands:
    it checks and keeps settings but connects nothing). */
class OscController : private juce::AsyncUpdater
{
public:
    explicit OscController (PluginProcessor& owner) : processor (owner) {}
    ~OscController() override { cancelPendingUpdate(); }

    /** [message thread] Checks the settings (ports 1..65535, trimmed host 1..253 characters) and
        keeps them; false when they are refused. */
    bool applySettings (const OscSettings& settings)
    {
        const auto host = settings.outputHost.trim();
        if (settings.inputPort < 1 || settings.inputPort > 65535 || settings.outputPort < 1 || settings.outputPort > 65535
            || host.isEmpty() || host.length() > 253)
            return false;
        appliedSettings = settings;
        appliedSettings.outputHost = host;
        return true;
    }

    /** [any thread] Hands over settings read from a restored state; the message thread applies them. */
    void setPendingSettings (const OscSettings& settings)
    {
        {
            const juce::ScopedLock scope (pendingLock);
            pendingSettings = settings;
        }
        triggerAsyncUpdate();
    }

    /** [message thread] The settings now in force. */
    const OscSettings& getAppliedSettings() const noexcept { return appliedSettings; }

private:
    void handleAsyncUpdate() override
    {
        OscSettings settings;
        {
            const juce::ScopedLock scope (pendingLock);
            settings = pendingSettings;
        }
        applySettings (settings);
    }

    PluginProcessor& processor;
    juce::CriticalSection pendingLock;
    OscSettings pendingSettings, appliedSettings;
};
