/*
 * Builds the OSC settings row and keeps it in step with the processor. A 4 Hz timer calls refresh,
 * which copies the stored enabled flag into the slider and recomputes FREE/BUSY. The input port is
 * probed only while the receiver is not listening, and at most once per probeIntervalMs. Clicking
 * a value tile opens the one shared TextEditor over it through beginEdit. finishEdit closes the
 * editor and runs the validator captured for that tile; each store function parses the text and
 * hands a changed copy of the settings to setOscSettings. editingTile and editValidator form the
 * only edit state: they are set together and cleared together.
 */
#include "remote/OscPanel.h"

#include "platform/window/HostKeyFocus.h"

#include "processor/PluginProcessor.h"
#include "remote/OscController.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "ui/Text.h"

namespace
{
/** Left edge and width of each tile in the row, in px. */
struct TilePlace
{
    int x, width;
};
// Four 80 px tiles spaced 88 px apart, then the 168 px host tile: 352 + 168 = 520, the
// sectionWidth.
constexpr TilePlace enablePlace { 0, 80 }, inputPortPlace { 88, 80 }, outputPortPlace { 176, 80 },
    statusPlace { 264, 80 }, hostPlace { 352, 168 };

juce::Rectangle<int> boundsOf (TilePlace place) { return { place.x, 0, place.width, OscPanel::sectionHeight }; }

void makeValueTile (ControlButton& tile, const juce::String& componentId)
{
    tile.setComponentID (componentId);
    tile.setSquareStyle (true);
    tile.setSlotIndicatorVisible (false);
}
} // namespace

OscPanel::OscPanel (PluginProcessor& p, Clock c)
    : processor (p), clock (c ? std::move (c) : Clock { [] { return juce::Time::getMillisecondCounter(); } })
{
    getProperties().set ("emptyEditorBackground", true);
    setOpaque (true);

    // Range 0..1 with step 1, so the slider holds only 0 or 1.
    enableSlider.setRange (0.0, 1.0, 1.0);
    enableTile.setName ("osc.enable");
    enableTile.setSquareStyle ([] { return juce::String ("OSC"); });
    enableTile.setStepCount (2);
    enableTile.setSlotIndicatorVisible (false);
    enableTile.valueText = [this] { return juce::String (enableSlider.getValue() >= 0.5 ? "ON" : "OFF"); };
    // Flips between 0 and 1 whatever step is passed. The synchronous notification makes
    // storeEnabled run before onStep returns.
    enableTile.onStep = [this] (int) { enableSlider.setValue (1.0 - enableSlider.getValue(), juce::sendNotificationSync); };
    // refresh sets the slider without notification, so mirroring the stored value never calls this
    // back.
    enableSlider.onValueChange = [this] { storeEnabled(); };

    makeValueTile (inputPortTile, "osc-input-port-value");
    makeValueTile (outputPortTile, "osc-output-port-value");
    makeValueTile (statusTile, "osc-status");
    makeValueTile (hostTile, "osc-output-host-value");
    statusTile.setInterceptsMouseClicks (false, false);

    inputPortTile.valueText = [this] { return juce::String (processor.getOscSettings().inputPort); };
    outputPortTile.valueText = [this] { return juce::String (processor.getOscSettings().outputPort); };
    hostTile.valueText = [this] { return processor.getOscSettings().outputHost; };

    // Each click takes the stored value at that moment as the start text and captures the matching
    // store function as its validator.
    inputPortTile.onClick = [this]
    { beginEdit (inputPortTile, juce::String (processor.getOscSettings().inputPort), [this] (const juce::String& t) { return storeInputPort (t); }); };
    outputPortTile.onClick = [this]
    { beginEdit (outputPortTile, juce::String (processor.getOscSettings().outputPort), [this] (const juce::String& t) { return storeOutputPort (t); }); };
    hostTile.onClick = [this]
    { beginEdit (hostTile, processor.getOscSettings().outputHost, [this] (const juce::String& t) { return storeOutputHost (t); }); };

    for (auto* tile : std::initializer_list<juce::Component*> { &enableTile, &inputPortTile, &outputPortTile, &statusTile, &hostTile })
        addAndMakeVisible (tile);

    editor.setFont (wek::ui::makeFont());
    editor.setJustification (juce::Justification::centred);
    editor.setColour (juce::TextEditor::backgroundColourId, wek::ui::dark);
    editor.setColour (juce::TextEditor::textColourId, wek::ui::white);
    editor.setColour (juce::CaretComponent::caretColourId, wek::ui::white);
    editor.setColour (juce::TextEditor::outlineColourId, wek::ui::light);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, wek::ui::light);
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    // The filter is held by pointer and cleared in the destructor body, before the uppercaseFilter
    // member (declared after editor) is destroyed.
    editor.setInputFilter (&uppercaseFilter, false);
    editor.onReturnKey = [this] { finishEdit (true); };
    editor.onEscapeKey = [this] { finishEdit (false); };
    // Hidden until beginEdit shows it.
    addChildComponent (editor);

    // The tiles show the settings before the first timer tick.
    refresh();
    startTimerHz (refreshRateHz);
}

OscPanel::~OscPanel()
{
    // The timer stops first, so no refresh runs during teardown. An open edit closes without
    // storing, but onEditingChanged(false) still fires.
    stopTimer();
    finishEdit (false);
    enableTile.cancelGesture();
    // Later slider changes during destruction no longer store anything.
    enableSlider.onValueChange = nullptr;
    editor.setInputFilter (nullptr, false);
}

void OscPanel::refresh()
{
    const auto settings = processor.getOscSettings();
    enableSlider.setValue (settings.enabled ? 1.0 : 0.0, juce::dontSendNotification);

    auto& controller = *processor.oscController;
    juce::String status ("FREE");
    // While the receiver holds the applied port, a probe would find its own bind and report BUSY;
    // in that state the status stays FREE.
    if (! (controller.getAppliedSettings().enabled && controller.isReceiverConnected()))
    {
        const auto now = clock();
        // Unsigned difference: the counter wraps after about 49 days.
        if (now - (juce::uint32) controller.getLastPortProbeMs() >= probeIntervalMs)
            controller.probeInputPort ((juce::int32) now);
        if (controller.isInputPortBusy())
            status = "BUSY";
    }

    // Text and repaint change only when the status does.
    if (statusTile.getButtonText() != status)
    {
        statusTile.setButtonText (status);
        statusTile.repaint();
    }
    // Repainted every tick because its text reads the slider, which refresh may have just set.
    enableTile.repaint();
}

void OscPanel::storeEnabled()
{
    auto settings = processor.getOscSettings();
    settings.enabled = enableSlider.getValue() >= 0.5;
    // The result is not checked here; the following refresh sets the slider back to the stored
    // value, so a refused change shows its old state again.
    processor.setOscSettings (settings);
    refresh();
}

void OscPanel::beginEdit (juce::Component& tile, const juce::String& text, std::function<bool (const juce::String&)> validator)
{
    // A second open while one is active only refocuses the editor and never switches tiles.
    if (editingTile != nullptr)
    {
        editor.grabKeyboardFocus();
        return;
    }
    editingTile = &tile;
    editValidator = std::move (validator);

    editor.setBounds (tile.getBounds());
    editor.setText (uppercaseText (text), juce::dontSendNotification);
    editor.setVisible (true);
    editor.toFront (false);
    // Selecting all means the first key typed replaces the old value.
    editor.selectAll();

    if (onEditingChanged)
        onEditingChanged (true);

    editor.enterModalState (false);
    wek::platform::HostKeyFocus::giveKeysTo (editor);
}

void OscPanel::finishEdit (bool commit)
{
    if (editingTile == nullptr)
        return;
    // Cleared before anything that might call back, so a re-entrant finishEdit returns at once and
    // the validator runs only once.
    editingTile = nullptr;
    const auto validator = std::exchange (editValidator, nullptr);
    // Read before the editor is hidden.
    const auto text = editor.getText();

    if (editor.isCurrentlyModal (false))
        editor.exitModalState (0);
    editor.setVisible (false);

    // The validator's answer is not needed: the refresh below shows whatever was stored.
    if (commit && validator)
        validator (text);

    if (onEditingChanged)
        onEditingChanged (false);
    refresh();
}

int OscPanel::parsePort (const juce::String& text)
{
    const auto trimmed = text.trim();
    // " 8000 " passes after trimming; "+80", "-1" and "80a" give 0.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789"))
        return 0;
    // Leading zeros are allowed ("00080" is port 80); anything over five significant digits is
    // out of range whatever it says.
    const auto digits = trimmed.trimCharactersAtStart ("0");
    // "000065536" trims to "65536", which has 5 digits but is over 65535 and gives 0. "1234567"
    // gives 0 without ever being parsed. "00000" trims to empty and gives 0.
    if (digits.length() > 5)
        return 0;
    const auto value = digits.isEmpty() ? 0 : digits.getIntValue();
    return value >= 1 && value <= 65535 ? value : 0;
}

bool OscPanel::storeInputPort (const juce::String& text)
{
    const auto port = parsePort (text);
    if (port == 0)
        return false;
    auto settings = processor.getOscSettings();
    settings.inputPort = port;
    // First tries the new port with OSC left as it is.
    if (processor.setOscSettings (settings))
        return true;
    // Already off: the refusal stands and nothing is stored.
    if (! settings.enabled)
        return false;
    // The new port cannot be listened on: keep it, with OSC switched off.
    settings.enabled = false;
    // A second try with OSC off keeps the new port; setOscSettings still decides whether that is
    // stored.
    return processor.setOscSettings (settings);
}

bool OscPanel::storeOutputPort (const juce::String& text)
{
    const auto port = parsePort (text);
    if (port == 0)
        return false;
    auto settings = processor.getOscSettings();
    settings.outputPort = port;
    return processor.setOscSettings (settings);
}

bool OscPanel::storeOutputHost (const juce::String& text)
{
    const auto host = text.trim();
    // Length is counted after trimming, so surrounding spaces do not count toward the 253
    // characters.
    if (host.isEmpty() || host.length() > maximumHostLength)
        return false;
    auto settings = processor.getOscSettings();
    settings.outputHost = host;
    return processor.setOscSettings (settings);
}

void OscPanel::timerCallback() { refresh(); }

void OscPanel::paint (juce::Graphics& g) { g.fillAll (wek::ui::windowBackground); }

void OscPanel::resized()
{
    enableTile.setBounds (boundsOf (enablePlace));
    inputPortTile.setBounds (boundsOf (inputPortPlace));
    outputPortTile.setBounds (boundsOf (outputPortPlace));
    statusTile.setBounds (boundsOf (statusPlace));
    hostTile.setBounds (boundsOf (hostPlace));
    // An open editor follows its tile when the layout changes.
    if (editingTile != nullptr)
        editor.setBounds (editingTile->getBounds());
}
