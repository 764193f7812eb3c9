#pragma once

class PluginProcessor;

/** OSC remote control of the slot-assigned parameters (placeholder until remote control lands). */
class OscController
{
public:
    explicit OscController (PluginProcessor& owner) : processor (owner) {}

private:
    PluginProcessor& processor;
};
