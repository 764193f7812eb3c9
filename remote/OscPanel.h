#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginProcessor;

/** The OSC section of the settings panel's MAIN row, 520 x 80 px (reduced form: it holds its place
    and the owner's entry points; the OSC tiles come with the full section). Message thread only. */
class OscPanel : public juce::Component
{
public:
    /** Width of the section in px. */
    static constexpr int sectionWidth = 520;

    explicit OscPanel (PluginProcessor& processor);

    /** An inline edit began (true) or ended (false). */
    std::function<void (bool)> onEditingChanged;

    /** [message thread] Closes an open edit; commit applies the typed text. */
    void finishEdit (bool commit);

    void paint (juce::Graphics&) override;

private:
    PluginProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (OscPanel)
};
