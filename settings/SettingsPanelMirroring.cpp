/*
 * Mirrors host and processor state into the settings tiles and keeps the pin marks the tiles show.
 * configureControl wires each control's mark callbacks to isPinned and togglePin. These store one
 * boolean property per pinned control in processor.parameters.state under a hex-encoded key, plus
 * a "|"-joined pin order in wek.dock.order. refreshExternalState re-reads parameters and engine
 * state and sets toggles, enabling and visibility without sending notifications. It calls resized
 * when the set of visible controls changes, since layout leaves out hidden tiles.
 */
#include "settings/SettingsPanel.h"

#include "settings/SettingsValueFormats.h"

#include <cstring>
#include <string>
#include <typeinfo>

namespace wek::settings
{
namespace
{
void enable (ParameterControl& tile, bool enabled)
{
    tile.setInteractionEnabled (enabled, true);
}

void enable (ControlButton& button, bool enabled)
{
    // Calls setInteractionEnabled only on a change, so repeated refreshes leave the buttons alone.
    if (button.isInteractionEnabled() != enabled)
        button.setInteractionEnabled (enabled);
}

// Spells each UTF-8 byte as two lowercase hex digits, so "ab" becomes "6162" and the property name
// holds only hex digits whatever the key contains.
juce::String hexOf (const juce::String& text)
{
    static constexpr const char* digits = "0123456789abcdef";
    const auto* bytes = text.toRawUTF8();
    const auto length = std::strlen (bytes);
    std::string hex (length * 2, '0');
    for (size_t i = 0; i < length; ++i)
    {
        const auto byte = (unsigned char) bytes[i];
        hex[2 * i] = digits[byte >> 4];
        hex[2 * i + 1] = digits[byte & 15];
    }
    return juce::String (hex.data(), hex.size());
}
} // namespace

//==============================================================================
juce::String SettingsPanel::pinPropertyName (juce::Component& control) const
{
    juce::String key;
    // Exact type match, so a subclass of ParameterControl or ControlButton falls through to the
    // name-based key.
    if (typeid (control) == typeid (ParameterControl))
    {
        const auto& tile = static_cast<ParameterControl&> (control);
        // The bound ID wins when set, otherwise the base ID is used.
        key = "parameter:" + (tile.getBoundParameterId().isNotEmpty() ? tile.getBoundParameterId() : tile.getBaseParameterId());
    }
    else if (typeid (control) == typeid (ControlButton))
    {
        const auto& button = static_cast<ControlButton&> (control);
        const auto oscId = button.getProperties()["oscParameterId"].toString();
        // A button bound to a parameter shares the key of that parameter's tile, so pinning either
        // one marks both. Other buttons are keyed by their settingsModule tag from layout and
        // their text.
        key = oscId.isNotEmpty() ? "parameter:" + oscId
                                 : "button:" + button.getProperties()["settingsModule"].toString() + ":" + button.getButtonText();
    }
    else if (control.getName().isNotEmpty())
        key = "action:" + control.getName();

    // An empty key means the control can't be pinned, as for an unnamed plain component. Otherwise
    // the key is hex-encoded after the fixed prefix.
    return key.isEmpty() ? juce::String() : "wek.settings.selected." + hexOf (key);
}

bool SettingsPanel::isPinned (juce::Component& control) const
{
    const auto name = pinPropertyName (control);
    // Records the key on the control on every query, even when it is empty.
    control.getProperties().set ("dockSelectionKey", name);
    return name.isNotEmpty() && (bool) processor.parameters.state.getProperty (name, false);
}

void SettingsPanel::togglePin (juce::Component& control)
{
    const auto name = pinPropertyName (control);
    if (name.isEmpty())
        return;
    auto& state = processor.parameters.state;
    // Unpinning removes the property rather than storing false. No undo manager is passed, so pin
    // changes can't be undone.
    if ((bool) state.getProperty (name, false))
        state.removeProperty (name, nullptr);
    else
        state.setProperty (name, true, nullptr);

    juce::StringArray entries;
    const auto order = state.getProperty ("wek.dock.order", juce::String()).toString();
    if (order.isNotEmpty())
        entries.addTokens (order, "|", {});
    // The name is always removed and re-added only when now pinned, so a new pin goes last and an
    // unpinned one drops out. With "a|b", pinning c gives "a|b|c", and then unpinning a gives
    // "b|c".
    entries.removeString (name);
    if ((bool) state.getProperty (name, false))
        entries.add (name);
    state.setProperty ("wek.dock.order", entries.joinIntoString ("|"), nullptr);
    control.repaint();
}

void SettingsPanel::configureControl (juce::Component* control)
{
    if (control == nullptr)
        return;
    // Both callbacks hold the panel by raw pointer, so the panel must outlive the controls that
    // store them.
    const auto isMarked = [this, control] { return isPinned (*control); };
    const auto toggleMark = [this, control] { togglePin (*control); };

    if (typeid (*control) == typeid (ParameterControl))
    {
        auto& tile = static_cast<ParameterControl&> (*control);
        tile.setSquareStyle (true);
        tile.setMarking (isMarked, toggleMark);
    }
    else if (typeid (*control) == typeid (ControlButton))
    {
        auto& button = static_cast<ControlButton&> (*control);
        // The ID is fetched through the lambda on each use, so a later change of oscParameterId is
        // seen.
        button.bindHostSlots (processor.hostSlots.get(),
                              [&button] { return button.getProperties()["oscParameterId"].toString(); });
        button.setSquareStyle (true);
        button.isMarked = isMarked;
        button.onToggleMark = toggleMark;
        if (button.getClickingTogglesState())
            button.onParameterSync = [this, &button] { syncToggleFromParameter (button); };
    }
    // This check is separate from the exact-type branches above, so any NumericValueBox,
    // subclasses included, gets the mark callbacks.
    if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (control))
    {
        box->isMarked = isMarked;
        box->onToggleMark = toggleMark;
    }
}

void SettingsPanel::syncToggleFromParameter (ControlButton& button)
{
    // The bound ID is read each time: an attachment may have moved the button to another copy.
    const auto id = button.getProperties()["oscParameterId"].toString();
    if (id.isEmpty())
        return;
    // No click notification: the click would run the owner's handler and the listeners, which
    // write the value back to the host as if the user had pressed the button.
    if (auto* parameter = processor.parameters.getParameter (id))
        button.setToggleState (parameter->getValue() >= 0.5f, juce::dontSendNotification);
}

std::optional<bool> SettingsPanel::isPageEnginePaused() const
{
    switch (currentPage)
    {
        case wek::AnalyzerPage::spectrum: return processor.specProcessor.paused.load();
        case wek::AnalyzerPage::correlation: return processor.corrProcessor.paused.load();
        // The levels page counts as paused when any one of its three meters is.
        case wek::AnalyzerPage::levels:
            return processor.peakRmsMeter.paused.load() || processor.loudnessMeter.paused.load()
                   || processor.metricsMeter.paused.load();
        // The scope has no engine flag here; nullopt tells refreshExternalState to leave FREEZE as
        // it is.
        case wek::AnalyzerPage::scope: break;
    }
    return std::nullopt;
}

//==============================================================================
void SettingsPanel::refreshExternalState()
{
    // A missing property reads as 6 columns, and stored values are clamped to 2–12.
    const auto columns = (int) processor.parameters.state.getProperty ("wek.settings.columns", 6);
    windowWidthSlider.setValue (juce::jlimit (2, 12, columns), juce::dontSendNotification);

    alwaysOnTopButton.setToggleState (isAlwaysOnTopRequested(), juce::dontSendNotification);
    // FREEZE shows whether the engine of the page in front is paused, whoever paused it. The
    // scope's freeze lives in its view, which the owner mirrors.
    if (const auto paused = isPageEnginePaused())
        freezeButton.setToggleState (*paused, juce::dontSendNotification);
    scopSection.equalHeight.setToggleState (parameterAtLeastHalf ("scop/equal-height"), juce::dontSendNotification);
    scopSection.normalizeAll.setToggleState (parameterAtLeastHalf ("scop/normalize-all"), juce::dontSendNotification);

    const auto controls = settingsControls();
    // Re-runs the onParameterSync hook that configureControl gave each toggling button.
    for (auto* control : controls)
        if (auto* button = dynamic_cast<ControlButton*> (control); button != nullptr && button->onParameterSync)
            button->onParameterSync();

    const auto offlineAvailable = processor.isOfflineAvailable();
    const auto offline = isOfflineModeActive();
    // The mode tile is usable only when the processor offers offline mode.
    enable (modeControl, offlineAvailable);

    // Not while the tile or a dock copy of it is being dragged: the drag's gesture is open.
    if (pendingDisplayChoice == -1 && ! displayControl.isMouseButtonDown (true) && ! processor.isGestureOpen ("unit/display"))
    {
        // pendingDisplayChoice of −1 means no choice is waiting. The binding is refreshed before
        // the slider is compared, and the parameter is written only when the slider's rounded
        // value differs from the processor's choice.
        displayControl.refreshBinding();
        const auto index = processor.getDisplayChoiceIndex();
        if ((int) nearestEven (displayControl.getSlider().getValue()) != index)
            if (auto* display = processor.parameters.getParameter ("unit/display"))
            {
                // A write the host records must come as a gesture, or automation in latch or
                // touch mode takes it for a stray value and may overwrite or drop it.
                const juce::ScopedValueSetter<bool> guard (displayMirrorGuard, true);
                // displayMirrorGuard reads true only inside this block; the ScopedValueSetter
                // restores it when the block ends.
                display->beginChangeGesture();
                processor.mirrorDisplayChoice (index);
                display->endChangeGesture();
            }
    }

    auto& scop = scopSection;
    // overallMonitor follows scop/overall-full. Time-based scope tiles work only live, and the
    // horizontal zoom and readout only offline.
    enable (scop.overallMonitor, parameterAtLeastHalf ("scop/overall-full"));
    enable (scop.time, ! offline);
    enable (scop.noteLength, ! offline);
    enable (scop.timeBase, ! offline);
    enable (scop.leftToRight, ! offline);
    enable (scop.zoomHoriz, offline);
    enable (scop.readoutHoriz, offline);
    for (auto* tile : std::initializer_list<juce::Component*> { &scop.crossoverCount, &scop.equalHeight, &scop.style,
                                                                &scop.opacity, &scop.slope, &scop.normalizeAll,
                                                                &scop.overallMonitor, &scop.zoomHoriz, &scop.zoomVert,
                                                                &scop.readoutHoriz, &scop.readoutVert, &scop.bandMonitor,
                                                                &scop.tools, &scop.timeBase, &scop.leftToRight })
        tile->setVisible (true);
    // time and noteLength share a slot, so exactly one of them shows, chosen by scop/time-base.
    const auto scopNote = parameterAtLeastHalf ("scop/time-base");
    scop.timeBase.setToggleState (scopNote, juce::dontSendNotification);
    scop.time.setVisible (! scopNote);
    scop.noteLength.setVisible (scopNote);

    const auto count = crossoverCount();
    // All five crossovers stay visible, and only the first count of them are enabled: a count of 3
    // enables 1–3 and greys out 4 and 5.
    for (int k = 1; k <= 5; ++k)
        if (auto* tile = scop.crossovers[(size_t) (k - 1)].get())
        {
            tile->setVisible (true);
            enable (*tile, count >= k);
        }

    for (auto* section : { &specFreqSection, &specMapSection })
    {
        const auto map = section->isMapSection;
        for (auto* tile : section->tiles())
            tile->setVisible (! section->isOtherViewTile (*tile));
        if (map)
            enable (section->split, false);
        else
        {
            section->monitor.refreshBinding();
            const auto monitor = (int) nearestEven (section->monitor.getSlider().getValue());
            // split is enabled only for monitor values 1 and 4, and never in the map section.
            enable (section->split, monitor == 1 || monitor == 4);
        }
        // The map time-base parameter is read for both sections, but only the map section shows
        // either time tile; the frequency section hides both.
        const auto mapNote = parameterAtLeastHalf ("spec/map/time-base");
        section->time.setVisible (map && ! mapNote);
        section->noteLength.setVisible (map && mapNote);
        if (map)
            section->timeBase.setToggleState (mapNote, juce::dontSendNotification);
        enable (section->time, ! offline);
        enable (section->noteLength, ! offline);
        enable (section->timeBase, ! offline);
        for (auto* tile : { &section->avgTime, &section->secondType, &section->secondColour })
            enable (*tile, ! offline);
        for (auto* button : { &section->secondGraph, &section->clearOnPlay, &section->resetClick, &section->leftToRight })
            enable (*button, ! offline);
        // Horizontal zoom and readout are always usable in the frequency section and only offline
        // in the map section.
        for (auto* button : { &section->readoutHoriz, &section->zoomHoriz })
            enable (*button, ! map || offline);
    }

    for (auto* section : { &corrPhaseSection, &corrSignedSection, &corrFreqSection })
    {
        for (auto* tile : section->tiles())
            tile->setVisible (true);
        for (auto* tile : { &section->avgTime, &section->firstType, &section->secondType, &section->secondColour })
            enable (*tile, ! offline);
        for (auto* button : { &section->secondGraph, &section->clearOnPlay, &section->resetClick })
            enable (*button, ! offline);
    }

    for (auto* tile : lvlsSection.tiles())
        tile->setVisible (true);
    for (auto* tile : { &lvlsSection.rmsWindow, &lvlsSection.peakHold, &lvlsSection.readoutInterval })
        enable (*tile, ! offline);
    for (auto* button : { &lvlsSection.clearOnPlay, &lvlsSection.resetClick })
        enable (*button, ! offline);

    // Compares each control's visibility, by position in settingsControls, with the last pass, and
    // a changed count also counts as a change. Layout is redone only then, because
    // layOutSectionRow leaves hidden tiles out, and never while the panel has no size.
    auto changed = (size_t) controls.size() != visibilityBits.size();
    visibilityBits.resize ((size_t) controls.size(), false);
    for (int i = 0; i < controls.size(); ++i)
    {
        const auto visible = controls[i] != nullptr && controls[i]->isVisible();
        if (visibilityBits[(size_t) i] != visible)
        {
            visibilityBits[(size_t) i] = visible;
            changed = true;
        }
    }
    if (changed && getWidth() > 0 && getHeight() > 0)
        resized();
}
} // namespace wek::settings
