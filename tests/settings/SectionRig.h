/*
 * Shared fixture for the settings tests: it builds one processor, every settings section and the
 * scope switch tiles on it, then places all their tiles in a simulated window. Members are
 * initialised in declaration order, so the environment exists before the window and the processor
 * before every section that takes it. GestureCounter listens to a single parameter and sorts each
 * value write by whether a gesture is open at that moment.
 */
#pragma once

#include "processor/PluginProcessor.h"
#include "settings/CorrSettingsSection.h"
#include "settings/LvlsSettingsSection.h"
#include "settings/ScopSettingsSection.h"
#include "settings/ScopeSwitchTiles.h"
#include "settings/SpecSettingsSection.h"
#include "ui/UiTestSupport.h"

namespace wek::test
{
/** Every settings section on a real processor, its tiles placed on screen so that they re-bind as
    they would in the settings window. */
struct SectionRig
{
    SectionRig()
    {
        settings::TileList all;
        // Gathers each section's tile list in turn, with the scope crossover tiles last, then
        // appends the two switch tiles.
        for (const auto& list : { scop.tiles(), specFreq.tiles(), specMap.tiles(), corrPhase.tiles(), corrSigned.tiles(),
                                  corrFreq.tiles(), lvls.tiles(), scop.crossoverTiles() })
            all.insert (all.end(), list.begin(), list.end());
        all.push_back (&switches.overallFullBox);
        all.push_back (&switches.clearBox);
        // The window is 14 * 88 + 8 px on each side, built from the same 14 that is passed here.
        settings::placeOnGrid (all, window.window, 14);
    }

    ui::SimulatedUiEnvironment environment;
    SimulatedWindow window { environment, { 0, 0, 14 * 88 + 8, 14 * 88 + 8 } };
    PluginProcessor processor;
    ScopSettingsSection scop { processor };
    // The two spec sections differ only in the flag: false for specFreq, true for specMap.
    SpecSettingsSection specFreq { processor, false }, specMap { processor, true };
    // Each correlation section is built with its own number: 0 for phase, 2 for signed, 1 for
    // freq.
    CorrSettingsSection corrPhase { processor, 0 }, corrSigned { processor, 2 }, corrFreq { processor, 1 };
    LvlsSettingsSection lvls { processor };
    ScopeSwitchTiles switches { processor };
};

/** Counts, as a parameter listener, the gestures and value changes of one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Registers in the constructor and unregisters in the destructor; the tests declare it after
    // the rig, so it is destroyed before the parameter.
    explicit GestureCounter (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    // For example, the sequence begin, write, end gives valuesInside 1, and a write after the end
    // goes to valuesOutside.
    void parameterValueChanged (int, float) override { ++(open ? valuesInside : valuesOutside); }
    void parameterGestureChanged (int, bool starting) override
    {
        ++(starting ? begins : ends);
        // open tracks only the latest gesture call, not a nesting depth: two begins followed by
        // one end leave it false.
        open = starting;
    }

    juce::RangedAudioParameter& parameter;
    bool open = false;
    int begins = 0, ends = 0, valuesInside = 0, valuesOutside = 0;
};
} // namespace wek::test
