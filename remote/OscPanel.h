#pragma once

#include "ui/ControlButton.h"
#include "ui/ExplicitCommitTextEditor.h"
#include "ui/NumericValueBox.h"
#include "ui/PausedWhileHidden.h"
#include "ui/UppercaseEditorInputFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginProcessor;

/** The OSC section of the settings panel: one row of five square tiles (ON/OFF, input port,
    output port, the input port's FREE/BUSY status, output host) over the stored OSC settings.
    Every change goes through PluginProcessor::setOscSettings, which applies it to the controller
    before storing it; a refused change stores nothing and the tiles show the stored settings again.
    The status probe (a bind of the applied input port) runs at most once a second and never while
    the receiver listens on that port. Message thread only. */
class OscPanel : public juce::Component,
                 private juce::Timer
{
public:
    /** An edit began (true) or ended (false); set by the settings panel. */
    std::function<void (bool)> onEditingChanged;

    /** Width and height of the section, in px. */
    static constexpr int sectionWidth = 520;
    static constexpr int sectionHeight = 80;
    /** Rate of the refresh timer, in Hz. */
    static constexpr int refreshRateHz = 4;
    /** Shortest time between two port probes, in ms. */
    static constexpr juce::uint32 probeIntervalMs = 1000;
    /** Longest output host accepted, in characters after trimming. */
    static constexpr int maximumHostLength = 253;

    /** A 32-bit millisecond counter; juce::Time::getMillisecondCounter in the program. */
    using Clock = std::function<juce::uint32()>;

    /** [message thread] Builds the tiles and the hidden editor, refreshes, starts the 4 Hz timer. */
    explicit OscPanel (PluginProcessor& processor, Clock clock = {});
    /** [message thread] Stops the timer and closes an open edit without committing. */
    ~OscPanel() override;

    /** [message thread] Mirrors the stored settings and the input port's status into the tiles. */
    void refresh();
    /** [message thread] Opens the inline editor over tile with text; validator stores on commit.
        With an edit already open it only gives the editor the keyboard focus. */
    void beginEdit (juce::Component& tile, const juce::String& text, std::function<bool (const juce::String&)> validator);
    /** [message thread] Closes the open edit; with commit the kept validator runs on the text. */
    void finishEdit (bool commit);

    /** [message thread] The tile being edited, or null. */
    juce::Component* getEditingTile() const noexcept { return editingTile; }

    /** [message thread] The validators of the three value tiles: each reads the stored settings,
        changes one field and answers whether storing succeeded; text that fails the field's rule
        changes nothing and answers false. */
    bool storeInputPort (const juce::String& text);
    bool storeOutputPort (const juce::String& text);
    bool storeOutputHost (const juce::String& text);

    /** [any thread] The port a text names: only the digits 0-9 after trimming, value 1..65535;
        0 when the text is not such a port. */
    static int parsePort (const juce::String& text);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    friend struct OscPanelTestAccess;

    void timerCallback() override;
    /** [message thread] The ON/OFF tile's slider moved: stores enabled from it and refreshes. */
    void storeEnabled();

    PluginProcessor& processor;
    juce::Slider enableSlider;
    wek::ui::NumericValueBox enableTile { enableSlider };
    ControlButton statusTile { "FREE" };
    ControlButton inputPortTile { "IN-PORT" };
    ControlButton outputPortTile { "OUT-PORT" };
    ControlButton hostTile { "HOST" };
    wek::ui::ExplicitCommitTextEditor editor;
    juce::Component* editingTile = nullptr;
    std::function<bool (const juce::String&)> editValidator;

    wek::ui::UppercaseEditorInputFilter uppercaseFilter;
    Clock clock;

    /** The refresh (and with it the port probe) rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscPanel)
};
