/*
 * Builds the help text of a strip that shows while Shift and Ctrl are held, and paints it as a
 * scrolling marquee. update walks from the component under the mouse up toward the owner and takes
 * the first non-empty text from describe. describe tries, in order, a controlHelp property, the
 * identity table by name or ID, a few component types, the label table keyed by caption, caption
 * patterns, a tooltip and generic wording. update and clear repaint only the strip. paint starts
 * scrolling after a hold measured from changeTime.
 */
#include "editor/ControlHelp.h"

#include "ui/Font.h"
#include "ui/Marquee.h"
#include "ui/NumericValueBox.h"
#include "ui/Palette.h"
#include "ui/ParameterControl.h"
#include "ui/RangeSlider.h"
#include "ui/SlotIndicator.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"

#include <typeinfo>

namespace wek::ui
{
// Matched against component names and IDs before any caption is considered.
const ControlHelp::Hint ControlHelp::identities[7] = {
    { "unit.main.track-info", "TRACK. Shows the current track name and its number when the host provides one." },
    { "dock-scroll", "DOCK SCROLL. Drag or use the wheel here to scroll the pinned controls." },
    { "dock-sort", "S. Enables drag sorting for the pinned controls in the expanded dock." },
    { "dock-vertical", "V. Changes the orientation of the collapsed dock." },
    { "dock-collapse", "C. Collapses or expands the settings dock." },
    { "vertical-scroll-invert-show", "INVERT SHOW. Shows parameter values at rest and their names on hover." },
    { "osc-status", "OSC STATUS. Shows whether the input port is available." },
};

// Looked up by caption, so the keys carry the spaces that caption() leaves in place of line breaks
// and hyphens, as in "SMOO THING".
const ControlHelp::Hint ControlHelp::labels[41] = {
    { "MODE", "Switches analysis between realtime input and offline audio when the host supports it." },
    { "DISPLAY", "Selects the analyzer shown in the main window." },
    { "FREEZE", "Pauses the live display on the current analysis frame." },
    { "COMPEN SATION", "Offsets the signal level used by the realtime analyzer in dB. The audio output is unchanged." },
    { "SCREEN SAVER", "Enables the animation overlay." },
    { "DOCK SIZE", "Sets the number of pinned controls visible in the collapsed dock." },
    { "WINDOW WIDTH", "Sets the width of the settings window in control columns." },
    { "ALWAYS ON TOP", "Keeps the settings window above other windows." },
    { "SLOTS", "Opens the host automation and OSC assignment list." },
    { "SNAP SHOTS", "Opens the spectrum snapshot editor." },
    { "MONITOR", "In offline mode, follows the track selected in REAPER." },
    { "KEEP SECOND", "Keeps the second take when updating the monitored track." },
    { "REFRESH", "Forces a fresh offline analysis, including when MONITOR is active." },
    { "BACK", "Returns to the settings controls." },
    { "ABOUT", "Opens information about WEK. Use BACK to return." },
    { "OSC", "Enables Open Sound Control input and feedback." },
    { "IN PORT", "Sets the UDP port where WEK receives OSC messages." },
    { "OUT PORT", "Sets the UDP port where WEK sends OSC feedback." },
    { "HOST", "Sets the destination address for OSC feedback." },
    { "ADD", "Adds a snapshot slot." },
    { "IMPORT ALL", "Imports multiple snapshot files." },
    { "MAKE SNAP", "Captures the current spectrum into the selected snapshot." },
    { "VISI BILITY", "Toggles the selected snapshot's visibility." },
    { "COLOUR", "Changes the colour of the selected snapshot." },
    { "EXPORT ONE", "Exports the selected snapshot to a file." },
    { "EXPORT ALL", "Exports all captured snapshots as separate files in the selected folder." },
    { "IMPORT ONE", "Imports a snapshot into the selected slot." },
    { "RENAME", "Edits the selected snapshot's name." },
    { "DELETE", "Removes the selected snapshot." },
    { "PLAY ON PAUSE", "Starts the animation when playback stops." },
    { "FFT SIZE", "Sets FFT frame length. A longer frame improves frequency resolution." },
    { "FFT OVERLAP", "Sets the overlap between adjacent FFT frames." },
    { "AVG TIME", "Sets the averaging time of the spectral measurement." },
    { "SMOO THING", "Sets the amount of smoothing across frequencies." },
    { "FREQ SCALE", "Selects how frequencies are distributed across the horizontal axis." },
    { "TIME BASE", "Switches the time window between milliseconds and musical notes." },
    { "OVERALL FULL", "Switches the offline scope to the entire source." },
    { "CLEAR", "Clears the scope history." },
    { "XOVERS", "Sets the number of crossover splits in the scope." },
    { "VERTICAL SCROLL", "Scrolls the current page up or down. Drag or use the wheel over this tile." },
    { "DOCK SCROLL", "Scrolls the pinned controls. Drag or use the wheel over this tile." },
};

namespace
{
constexpr const char* slotIndicatorText = "SL. Assigns or removes this parameter from the host automation and OSC slots.";
constexpr const char* hostSlotText = "SLOT. Drag to move the assignment. Ctrl-click copies its OSC address. Ctrl+Shift-click clears it.";
constexpr const char* rangeSliderText = "ZOOM. Drag an end to change the visible range or drag between the ends to pan.";
constexpr const char* correlationModeText = "MODE. Selects phase, frequency-domain or signed correlation.";
constexpr const char* snapshotGainText = "GAIN. Adjusts the selected snapshot's display level.";

/** The nearest ancestor that is a ParameterControl itself (not a class derived from it). */
const ParameterControl* owningParameterControl (const juce::Component& component)
{
    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (typeid (*c) == typeid (ParameterControl))
            return static_cast<const ParameterControl*> (c);
    return nullptr;
}
} // namespace

juce::String ControlHelp::caption (const juce::String& text)
{
    // Each of \n, \r and - becomes one space and the ends are trimmed, e.g. "SMOO\nTHING" becomes
    // "SMOO THING".
    return uppercaseText (text.replaceCharacters ("\n\r-", "   ").trim());
}

juce::String ControlHelp::describe (juce::Component& component)
{
    // An explicit controlHelp property takes precedence over every other source.
    const auto own = component.getProperties()["controlHelp"].toString();
    if (own.isNotEmpty())
        return own;

    if (auto byName = lookup (component.getName(), identities); byName.isNotEmpty())
        return byName;
    if (auto byId = lookup (component.getComponentID(), identities); byId.isNotEmpty())
        return byId;

    // These type checks come before the caption, so these components get fixed text whatever they
    // show. RangeSlider matches only the exact class.
    if (dynamic_cast<SlotIndicator*> (&component) != nullptr)
        return slotIndicatorText;
    if (component.getName().startsWith ("host-slot-"))
        return hostSlotText;
    if (typeid (component) == typeid (RangeSlider))
        return rangeSliderText;

    // Only value boxes and buttons supply a caption. For any other component cap stays empty, and
    // only the tooltip step below can still produce text.
    auto* valueBox = dynamic_cast<NumericValueBox*> (&component);
    juce::String cap;
    if (valueBox != nullptr)
        cap = caption (valueBox->getCaptionText());
    else if (auto* button = dynamic_cast<juce::Button*> (&component))
        cap = caption (button->getButtonText());

    const auto* control = owningParameterControl (component);

    // MODE captions differ between controls. The owning control's bound ID, or its base ID when
    // unbound, decides whether the correlation text applies; other MODE captions fall through to
    // the label table.
    if (cap == "MODE" && control != nullptr)
    {
        const auto& id = control->getBoundParameterId().isNotEmpty() ? control->getBoundParameterId()
                                                                      : control->getBaseParameterId();
        if (id == "corr/mode")
            return correlationModeText;
    }
    // A GAIN value box with no ParameterControl ancestor gets the snapshot text.
    if (valueBox != nullptr && control == nullptr && cap == "GAIN")
        return snapshotGainText;
    // A label hit is prefixed with the caption, e.g. "FREEZE. Pauses the live display on the
    // current analysis frame."
    if (auto labelText = lookup (cap, labels); labelText.isNotEmpty())
        return cap + ". " + labelText;
    if (cap.endsWith (" SCROLL"))
        return cap + ". Drag or use the wheel here to scroll this row horizontally.";
    if (cap.startsWith ("CURSOR "))
        return cap + ". Controls this part of the graph cursor and its readout.";
    if (cap.startsWith ("ZOOM "))
        return cap + ". Shows or hides this axis's zoom control.";
    if (auto* tooltipClient = dynamic_cast<juce::TooltipClient*> (&component))
        if (auto tip = tooltipClient->getTooltip(); tip.isNotEmpty())
            return tip;
    if (cap.isEmpty())
        return {};
    // Generic fallbacks: value boxes get the adjust-and-reset wording, and buttons get the click
    // wording.
    if (valueBox != nullptr)
        return cap + ". Adjusts the setting. Where available, hold on the caption to reset.";
    return cap + ". Click to activate this control.";
}

void ControlHelp::update (juce::Component& owner, bool enabled)
{
    auto& environment = uiEnvironment();
    // The strip spans the owner's width minus stripX on each side, never negative.
    const auto stripWidth = juce::jmax (0, owner.getWidth() - 2 * stripX);
    const auto mods = environment.modifierKeys();

    // Help shows only while enabled, showing and with both Shift and Ctrl held; otherwise any text
    // is cleared.
    if (! enabled || ! environment.isShowing (owner) || ! (mods.isShiftDown() && mods.isCtrlDown()))
    {
        clear (owner);
        return;
    }

    // A press or a value drag keeps the text of the control it started on.
    if (mods.isAnyMouseButtonDown() || hiddenValueDrags > 0)
        return;

    // No hovered component, or one outside the owner, clears the strip.
    auto* under = environment.componentUnderMouse();
    if (under == nullptr || ! owner.isParentOf (under))
    {
        clear (owner);
        return;
    }

    // Walks from the hovered component up to the owner, excluding it, so a child without help
    // shows its nearest described ancestor's text.
    for (auto* c = under; c != nullptr && c != &owner; c = c->getParentComponent())
    {
        const auto found = describe (*c);
        if (found.isEmpty())
            continue;

        const auto shown = uppercaseText (found);
        // Only a changed text resets changeTime and repaints, so the marquee does not restart
        // while the mouse stays over the same control.
        if (shown != text)
        {
            text = shown;
            changeTime = environment.nowMs();
            owner.repaint (stripX, stripY, stripWidth, stripHeight);
        }
        return;
    }

    clear (owner);
}

void ControlHelp::clear (juce::Component& owner)
{
    // When the text is already empty nothing is repainted and changeTime stays, so repeated clears
    // do no work.
    if (text.isEmpty())
        return;

    text.clear();
    changeTime = uiEnvironment().nowMs();

    const auto stripWidth = juce::jmax (0, owner.getWidth() - 2 * stripX);
    // The repaint area is cut to the owner's size, so a strip that reaches past the owner repaints
    // only the part inside it.
    const auto w = juce::jmin (owner.getWidth(), stripWidth + stripX);
    const auto h = juce::jmin (owner.getHeight(), stripY + stripHeight);
    if (w - stripX > 0 && h - stripY > 0)
        owner.repaint (stripX, stripY, w - stripX, h - stripY);
}

void ControlHelp::paint (juce::Graphics& g, juce::Component& owner)
{
    if (text.isEmpty())
        return;

    const auto stripWidth = juce::jmax (0, owner.getWidth() - 2 * stripX);
    const juce::Rectangle<int> strip (stripX, stripY, stripWidth, stripHeight);

    juce::Graphics::ScopedSaveState saved (g);
    // Clipping to the strip keeps the fill and the text inside it. An empty clip means this paint
    // does not touch the strip.
    g.reduceClipRegion (strip);
    if (g.isClipEmpty())
        return;

    g.setColour (background);
    g.fillRect (strip);

    const auto font = makeFont();
    g.setFont (font);
    g.setColour (white);
    // The text area leaves 16 px on each side of the owner's width.
    const juce::Rectangle<int> textArea (16, stripY, juce::jmax (0, owner.getWidth() - 32), stripHeight);
    // Twice the marquee's normal speed, after a still moment.
    const auto time = juce::jmax (uiEnvironment().nowMs() - changeTime - marqueeHoldMs, 0.0) * 0.002;
    // When drawLoopingText returns true, another repaint is scheduled through
    // scheduleMarqueeRepaint together with the pending flag.
    if (drawLoopingText (g, text, textArea, font, juce::Justification::centredLeft, time, false))
        scheduleMarqueeRepaint (owner, marqueeRepaintPending);
}
} // namespace wek::ui
