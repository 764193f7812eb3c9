/*
 * Shows every pinned control of the settings panel as a clone in a scrollable strip of square
 * tiles, and lays out the scroll tiles, clip light and mode toggles beside it. refresh collects
 * the pinned set from the panel's candidates and reconciles it with the "|"-joined order kept in
 * the processor's state tree. It rebuilds the clones only when that order text changes, and on
 * every call it mirrors each source's enabled and toggle state into its clone. A timer firing
 * about 30 times a second drives refresh and the clip light, and resized places everything from
 * the mode flags in the state tree. The two scroll tiles map a 0..1 slider value to a viewport
 * position and back, and neither direction re-notifies the other.
 */
#include "settings/ControlDock.h"

#include "editor/Animation.h"
#include "settings/DockSortOverlay.h"
#include "settings/SettingsTiles.h"
#include "ui/Palette.h"
#include "ui/SquareDrawing.h"
#include "ui/UiEnvironment.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <typeinfo>

namespace wek::settings
{
namespace
{
constexpr int pitch = tilePitch;
constexpr int tile = tileSize;
// How long the clip light stays on after the processor's clip counter last changed; timerCallback
// compares elapsed milliseconds against it.
constexpr int clipLitMs = 50;

// Properties of the processor's state tree: dock-only mode, vertical orientation, the stored pin
// order, INVERT SHOW and the panel's column count.
const juce::Identifier dockOnlyKey { "wek.dock.only" };
const juce::Identifier verticalKey { "wek.dock.vertical" };
const juce::Identifier orderKey { "wek.dock.order" };
const juce::Identifier invertShowKey { "wek.settings.invertShow" };
const juce::Identifier columnsKey { "wek.settings.columns" };
const juce::Identifier draggingProperty { "arrangementDragging" };

/** The "|"-separated entries of a stored order; an empty text has none, empty entries stay. */
juce::StringArray splitOrder (const juce::String& order)
{
    juce::StringArray entries;
    // Example: "b||a" gives "b", "", "a"; the empty middle entry survives here and is dropped
    // later by refresh because no pin has an empty key.
    if (order.isNotEmpty())
        entries.addTokens (order, "|", {});
    return entries;
}

/** The value box whose marking query decides whether a value tile is pinned: its last child box. */
wek::ui::NumericValueBox* markingBoxOf (ParameterControl& control)
{
    wek::ui::NumericValueBox* found = nullptr;
    // Each match overwrites the previous one, so the result is the last value box in child order,
    // or null when the control has none.
    for (auto* child : control.getChildren())
        if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (child))
            found = box;
    return found;
}

// Decides whether a candidate is pinned by asking the marking query that fits its type; a
// ParameterControl is tested first so that its inner box answers for it, and any other type is
// never pinned.
bool reportsPinned (juce::Component& control)
{
    // An unset query counts as not pinned instead of being called.
    const auto ask = [] (const std::function<bool()>& query) { return query && query(); };
    if (auto* parameterControl = dynamic_cast<ParameterControl*> (&control))
    {
        auto* box = markingBoxOf (*parameterControl);
        return box != nullptr && ask (box->isMarked);
    }
    if (auto* button = dynamic_cast<ControlButton*> (&control))
        return ask (button->isMarked);
    if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (&control))
        return ask (box->isMarked);
    return false;
}

// Walks the subtree and repaints every visible value box and button; a hidden component is skipped
// together with all its children.
void repaintValueBoxesAndButtons (juce::Component& root)
{
    if (! root.isVisible())
        return;
    if (dynamic_cast<wek::ui::NumericValueBox*> (&root) != nullptr || dynamic_cast<juce::Button*> (&root) != nullptr)
        root.repaint();
    for (auto* child : root.getChildren())
        repaintValueBoxesAndButtons (*child);
}

juce::String scrollText (double value)
{
    // Maps 0..1 to two digits: 0 gives "00", 0.25 gives 24.75, rounded to "25", and 1 gives "99".
    return juce::String (juce::roundToInt (value * 99.0)).paddedLeft ('0', 2);
}
} // namespace

//==============================================================================
WekDockToggle::WekDockToggle (const juce::String& componentName) : juce::Button (componentName)
{
    // Every click flips the toggle state, and neither a click nor tabbing moves the keyboard focus
    // here.
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void WekDockToggle::paintButton (juce::Graphics& g, bool, bool down)
{
    // Hover is refreshed on each paint from the current bounds and is inactive while the button is
    // held or disabled.
    hover.area = getLocalBounds();
    hover.active = ! down && isEnabled();
    hover.update();

    juce::Colour fill, text;
    if (! isEnabled())
    {
        fill = wek::ui::square::disabled;
        text = wek::ui::light;
    }
    else if (hover.hovered)
    {
        fill = wek::ui::square::panelBackground;
        text = wek::ui::white;
    }
    else
    {
        text = wek::ui::background;
        // When not hovered, a held or switched-on toggle is white and an off one is light, both
        // with background-coloured text.
        fill = down || getToggleState() ? wek::ui::white : wek::ui::light;
    }
    g.fillAll (fill);
    wek::ui::square::drawEmbeddedButtonText (g, getButtonText(), getLocalBounds(), text, true);
}

//==============================================================================
void ControlDock::DockSlots::paint (juce::Graphics& g)
{
    g.setColour (wek::ui::light);
    // Frames only the empty slots, indices filled to shown-1; the filled ones are covered by
    // clones. Example: filled 2, shown 5 draws frames at slots 2, 3 and 4, at pitch*i along the
    // strip's axis.
    for (int i = filled; i < shown; ++i)
        g.drawRect (verticalLayout ? juce::Rectangle<int> (0, pitch * i, tile, tile)
                                   : juce::Rectangle<int> (pitch * i, 0, tile, tile),
                    1);
}

ControlDock::DockViewport::DockViewport() { setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never); }

ControlDock::ClipIndicator::ClipIndicator()
{
    setName ("dock-clip");
    // Presses pass through to whatever lies under the light.
    setInterceptsMouseClicks (false, false);
}

void ControlDock::ClipIndicator::paint (juce::Graphics& g) { g.fillAll (lit ? wek::ui::white : wek::ui::light); }

//==============================================================================
ControlDock::ControlDock (PluginProcessor& processorToUse, SettingsPanel& panelToUse)
    : processor (processorToUse), panel (panelToUse), livePanel (&panelToUse), overlay (std::make_unique<Overlay> (*this))
{
    getProperties().set ("emptyEditorBackground", true);

    addAndMakeVisible (viewport);
    // false: the viewport does not own slots, which is a member of the dock.
    viewport.setViewedComponent (&slots, false);
    // Any scroll of the strip, by code or by layout, updates DOCK SCROLL's value.
    viewport.onVisibleAreaChanged = [this] { syncScroll(); };

    configureScrollTile (dockScrollSlider, dockScrollBox, "DOCK\nSCROLL");
    configureScrollTile (settingsScrollSlider, settingsScrollBox, "VERTICAL\nSCROLL");
    // Maps the 0..1 value to the panel's vertical position: room is content height minus view
    // height, floored at 0. Example: content 1000, view 400, value 0.5 gives y 300. The livePanel
    // check keeps the callback off a panel that is gone.
    settingsScrollSlider.onValueChange = [this]
    {
        if (livePanel == nullptr)
            return;
        auto& view = panel.panelViewport;
        const auto* content = view.getViewedComponent();
        const auto room = content != nullptr ? juce::jmax (content->getHeight() - view.getHeight(), 0) : 0;
        view.setViewPosition (view.getViewPositionX(), juce::roundToInt (settingsScrollSlider.getValue() * room));
    };
    // syncSettingsScroll sets the slider without notification, so panel scrolling and this
    // slider's callback do not feed each other.
    panel.onViewChanged = [this] { syncSettingsScroll(); };
    // Same mapping for the strip: slots 600 long, viewport 200 and value 0.25 give position 100; a
    // viewport shorter than 1 pixel pins the position to 0.
    dockScrollSlider.onValueChange = [this]
    {
        const auto length = stripViewLength();
        const auto room = juce::jmax (stripContentLength() - length, 0);
        setStripPosition (length < 1 ? 0 : juce::roundToInt (dockScrollSlider.getValue() * room));
    };

    dockScrollBox.setName ("dock scroll");
    settingsScrollBox.setName ("vertical scroll");
    dockScrollBox.setBottomStripReserved (true);
    settingsScrollBox.setBottomStripReserved (true);

    invertShowToggle.setButtonText ("INVERT SHOW");
    // The toggle's state is written to the tree first, and syncInvertShow then reads it back from
    // there.
    invertShowToggle.onClick = [this]
    {
        state().setProperty (invertShowKey, invertShowToggle.getToggleState(), nullptr);
        syncInvertShow();
    };
    // Added hidden; resized shows INVERT SHOW and VERTICAL SCROLL only outside dock-only mode.
    addChildComponent (invertShowToggle);
    addAndMakeVisible (dockScrollBox);
    addChildComponent (settingsScrollBox);
    addAndMakeVisible (clipIndicator);

    sortToggle.setButtonText ("S");
    collapseToggle.setButtonText ("C");
    verticalToggle.setButtonText ("V");
    addAndMakeVisible (sortToggle);
    addAndMakeVisible (collapseToggle);
    addAndMakeVisible (verticalToggle);
    sortToggle.onClick = [this] { setSortMode (sortToggle.getToggleState()); };
    // Collapse and vertical share one handler: store the toggle state under its key, then let the
    // owner rebuild the window. The toggle is captured by reference, which holds because both
    // toggles are members of the dock.
    const auto modeToggle = [this] (WekDockToggle& toggle, const juce::Identifier& key)
    {
        toggle.onClick = [this, &toggle, key]
        {
            state().setProperty (key, toggle.getToggleState(), nullptr);
            if (onModeChanged)
                onModeChanged();
        };
    };
    modeToggle (collapseToggle, dockOnlyKey);
    modeToggle (verticalToggle, verticalKey);

    // Hidden until sort mode shows it; resized keeps it over the strip.
    addChildComponent (*overlay);

    // A period of 1000/30 = 33 ms drives refresh and the clip light.
    wek::ui::uiEnvironment().startTimer (*this, 1000 / 30);
    // Builds the clones and the layout before the first paint.
    refresh();
}

ControlDock::~ControlDock()
{
    // The timer stops first so that no refresh runs while members are being torn down.
    wek::ui::uiEnvironment().stopTimer (*this);
    // The panel's callback is cleared only when the panel still exists; otherwise the reference
    // would be dangling.
    if (livePanel != nullptr)
        panel.onViewChanged = nullptr;
    viewport.onVisibleAreaChanged = nullptr;
    // Detaches slots before the member viewport and slots are destroyed.
    viewport.setViewedComponent (nullptr, false);
    juce::Desktop::getInstance().beginDragAutoRepeat (0);
    finishSort();
    // Stops listening to sources that still exist and destroys every clone.
    clearItems();
}

juce::ValueTree& ControlDock::state() const { return processor.parameters.state; }

bool ControlDock::dockOnly() const { return (bool) state().getProperty (dockOnlyKey, false); }

// Vertical only applies in dock-only mode; the expanded window is always horizontal.
bool ControlDock::vertical() const { return dockOnly() && (bool) state().getProperty (verticalKey, false); }

int ControlDock::dockOnlySlotCount() const
{
    if (auto* parameter = processor.parameters.getParameter ("unit/main/dock-count"))
        return juce::jlimit (1, 16, juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())));
    return 6;
}

//==============================================================================
juce::Array<juce::Component*> ControlDock::candidates() const
{
    // Settings controls, then animation controls, then the panel's extra controls.
    auto list = panel.settingsControls();
    if (panel.animationContent != nullptr)
        for (const auto& control : panel.animationContent->getControls())
            list.add (control.get());
    list.addArray (panel.extraControls);
    return list;
}

void ControlDock::refresh()
{
    if (livePanel == nullptr)
        return;
    syncInvertShow();

    // slotCount starts at -1, so the first refresh always records the count. A change matters only
    // in dock-only mode, where it sets the window size; without an owner callback the dock just
    // lays itself out again.
    const auto count = dockOnlySlotCount();
    if (count != slotCount)
    {
        slotCount = count;
        if (dockOnly())
        {
            if (onModeChanged)
                onModeChanged();
            else
                resized();
        }
    }

    // Keyed by pin key, so a later candidate with the same key replaces an earlier one. The map is
    // sorted, so pins new to the stored order are appended in key order.
    std::map<juce::String, juce::Component*> pinned;
    for (auto* candidate : candidates())
    {
        // A control opts out with "dockAllowed" false; one without a "dockSelectionKey" is never
        // docked.
        if (candidate == nullptr || ! (bool) candidate->getProperties().getWithDefault ("dockAllowed", true))
            continue;
        if (! reportsPinned (*candidate))
            continue;
        const auto key = candidate->getProperties()["dockSelectionKey"].toString();
        if (key.isNotEmpty())
            pinned[key] = candidate;
    }

    // A stored order that names a control twice would give it two tiles: the first place wins.
    auto order = splitOrder (state().getProperty (orderKey, juce::String()).toString());
    order.removeDuplicates (false);
    // Worked case: stored "b|x|b|" with pins {a, b}: dedupe gives b, x, ""; appending gives b, x,
    // "", a; the backward sweep drops x and "", leaving "b|a".
    for (const auto& [key, control] : pinned)
        if (! order.contains (key))
            order.add (key);
    // Runs backwards so that removing an entry leaves the indices still to visit valid.
    for (int i = order.size(); --i >= 0;)
        if (pinned.find (order[i]) == pinned.end())
            order.remove (i);

    const auto joined = order.joinIntoString ("|");
    // Clones are rebuilt only when the order text changes, and the reconciled order is written
    // back. The sources' state is mirrored on every call below.
    if (joined != cachedOrder)
    {
        clearItems();
        cachedOrder = joined;
        writeOrder (joined);
        for (const auto& key : order)
        {
            // Present in the map, since order now holds only pinned keys.
            auto* source = pinned[key];
            // A source of an unsupported type gets no clone and no item, but its key stays in the
            // order.
            if (auto clone = makeClone (*source, key))
            {
                slots.addAndMakeVisible (*clone);
                // The listener lets componentBeingDeleted drop the clone when its source goes.
                source->addComponentListener (this);
                items.push_back ({ key, source, std::move (clone), source });
            }
        }
        // Slot count and clone positions depend on items.size().
        resized();
    }

    for (auto& item : items)
        mirror (item);
    // Shown without notification, so their onClick does not write the same value back.
    collapseToggle.setToggleState (dockOnly(), juce::dontSendNotification);
    verticalToggle.setToggleState (vertical(), juce::dontSendNotification);
}

std::unique_ptr<juce::Component> ControlDock::makeClone (juce::Component& source, const juce::String& key)
{
    // Every clone's unmark action removes this key's pin.
    const auto unpinThis = [this, key] { unpin (key); };

    if (auto* control = dynamic_cast<ParameterControl*> (&source))
    {
        // A control with no current binding falls back to its base ID.
        const auto id = control->getBoundParameterId().isNotEmpty() ? control->getBoundParameterId()
                                                                      : control->getBaseParameterId();
        auto clone = std::make_unique<ParameterControl> (processor.parameters, id, control->getCaption(),
                                                         control->getValueToText());
        clone->textToValue = control->textToValue;
        clone->rangeMarkerAllowed = control->rangeMarkerAllowed;
        clone->configuredSteps = control->configuredSteps;
        clone->dragValuePerPixel = control->dragValuePerPixel;
        // Bound once to the ID the source shows now; the copy never follows view or mode.
        clone->setFixedBinding();
        clone->getValueBox().setDragValuePerPixel (control->dragValuePerPixel);
        clone->onChoiceClick = control->onChoiceClick;
        clone->tapOpensChoiceList = control->tapOpensChoiceList;
        clone->onLongPress = control->onLongPress;
        // The source hears every change of the parameter it is bound to through its own
        // attachment and runs its action then; the copy runs it only for a parameter the source
        // no longer shows (a re-binding source that moved on to another view or mode).
        if (control->onValueChange)
            clone->onValueChange = [weakSource = juce::Component::SafePointer<ParameterControl> (control), id,
                                    action = control->onValueChange]
            {
                if (weakSource == nullptr || weakSource->getBoundParameterId() != id)
                    action();
            };
        clone->onDiscreteChange = control->onDiscreteChange;
        clone->onEditorVisibilityChanged = control->onEditorVisibilityChanged;
        clone->setSquareStyle (true);
        clone->setMarking (nullptr, unpinThis);
        clone->getValueBox().setSlotIndicatorVisible (false);
        return clone;
    }

    if (auto* button = dynamic_cast<ControlButton*> (&source))
    {
        auto clone = std::make_unique<ControlButton> (button->getButtonText());
        clone->setSquareStyle (true);
        clone->valueText = button->valueText;
        clone->setSlotIndicatorVisible (false);
        // The copy shows a toggle state when the source shows one or toggles on click.
        clone->showsToggleState = button->showsToggleState || button->getClickingTogglesState();
        clone->onToggleMark = unpinThis;
        juce::Component::SafePointer<ControlButton> weakSource (button);
        // The source's reset handler is looked up at call time through a weak pointer, so the copy
        // does nothing once the source is gone or has cleared it.
        if (button->onReset)
            clone->onReset = [weakSource]
            {
                if (weakSource != nullptr && weakSource->onReset)
                    weakSource->onReset();
            };
        // One click through the source's own path: its toggle (when it toggles), its listeners
        // (a parameter attachment among them) and its click handler, exactly as a click on it.
        clone->onClick = [weakSource]
        {
            if (weakSource != nullptr && weakSource->isInteractionEnabled())
                weakSource->triggerClick();
        };
        return clone;
    }

    if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (&source))
    {
        // Built over the source's own slider, so dragging either box edits the same value.
        auto clone = std::make_unique<wek::ui::NumericValueBox> (box->slider);
        clone->slotIndicator.bind (processor.hostSlots.get(), box->slotIndicator.parameterIdGetter);
        clone->setSquareStyle (box->captionProvider);
        clone->setStepCount (box->stepCount);
        clone->setDragValuePerPixel (box->dragValuePerPixel);
        clone->setDragScale (box->dragScale);
        clone->setRangeVisible (box->rangeVisible);
        clone->onPress = box->onPress;
        clone->onStep = box->onStep;
        clone->onReset = box->onReset;
        clone->valueText = box->valueText;
        clone->onClick = box->onClick;
        clone->onStepDragEnd = box->onStepDragEnd;
        clone->onEditorVisibilityChanged = box->onEditorVisibilityChanged;
        // The copy has no marking query of its own; its unmark action only unpins.
        clone->isMarked = nullptr;
        clone->onToggleMark = unpinThis;
        clone->setSlotIndicatorVisible (false);
        return clone;
    }
    // No other component types can be docked.
    return nullptr;
}

void ControlDock::clearItems()
{
    // Only sources that still exist are unhooked; destroying the items destroys the clones, which
    // removes them from slots.
    for (auto& item : items)
        if (item.source != nullptr)
            item.source->removeComponentListener (this);
    items.clear();
}

void ControlDock::componentBeingDeleted (juce::Component& component)
{
    // A copy of a value box or tile shares its source's slider and owner callbacks, which go with
    // the source's owner: the copy goes now. A button copy only holds a weak reference; its
    // caption provider may belong to the source's owner, so it is dropped.
    for (auto& item : items)
    {
        // Matched by raw address; the item's SafePointer cannot be relied on while its target is
        // being destroyed.
        if (item.sourceAddress != &component)
            continue;
        // The item stays in place with a null address, and mirror and placeClones skip any item
        // whose clone is gone.
        item.sourceAddress = nullptr;
        if (auto* button = dynamic_cast<ControlButton*> (item.clone.get()))
            button->valueText = nullptr;
        else
            item.clone.reset();
    }
}

void ControlDock::setBoxInteraction (wek::ui::NumericValueBox& box, bool enabled)
{
    // Setting the same value again returns early, so an ongoing gesture is not cancelled on every
    // refresh.
    if (box.interactionEnabled == enabled)
        return;
    box.setInteractionEnabled (enabled);
    if (! enabled)
    {
        // Disabling also ends any drag in progress and closes an open text editor.
        box.cancelGesture();
        box.hideEditor (true);
    }
}

void ControlDock::mirror (Item& item)
{
    if (item.source == nullptr || item.clone == nullptr)
        return;
    auto& source = *item.source;
    // The clone stays enabled as a component; the source's disabled state is carried by the
    // interaction flag set below.
    item.clone->setEnabled (true);
    const auto disabled = ! source.isEnabled();

    if (auto* button = dynamic_cast<ControlButton*> (item.clone.get()))
    {
        if (auto* sourceButton = dynamic_cast<ControlButton*> (&source))
        {
            // Copied without notification, so no click or listener runs.
            button->setToggleState (sourceButton->getToggleState(), juce::dontSendNotification);
            const auto interaction = sourceButton->isInteractionEnabled() && ! disabled;
            if (button->isInteractionEnabled() != interaction)
                button->setInteractionEnabled (interaction);
        }
    }
    else if (auto* control = dynamic_cast<ParameterControl*> (item.clone.get()))
    {
        if (auto* sourceControl = dynamic_cast<ParameterControl*> (&source))
        {
            // The second argument matches the isValueShownWhenDisabled slot of the other branch,
            // so a disabled source leaves the clone showing its value without taking input.
            if (disabled)
                control->setInteractionEnabled (false, true);
            else
                control->setInteractionEnabled (sourceControl->isInteractionEnabled(), sourceControl->isValueShownWhenDisabled());
        }
    }
    else if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (item.clone.get()))
    {
        if (auto* sourceBox = dynamic_cast<wek::ui::NumericValueBox*> (&source))
            setBoxInteraction (*box, sourceBox->interactionEnabled && ! disabled);
    }
}

void ControlDock::writeOrder (const juce::String& order)
{
    // The tree tells its listeners only when the value changes.
    state().setProperty (orderKey, order, nullptr);
}

void ControlDock::unpin (const juce::String& key)
{
    // The pin itself is a property of the state tree named by its key.
    state().removeProperty (key, nullptr);
    auto order = splitOrder (state().getProperty (orderKey, juce::String()).toString());
    // removeString drops every entry equal to the key.
    order.removeString (key);
    writeOrder (order.joinIntoString ("|"));
    for (auto& item : items)
        if (item.key == key && item.source != nullptr)
            item.source->repaint();
}

//==============================================================================
void ControlDock::syncInvertShow()
{
    if (livePanel == nullptr)
        return;
    const auto on = (bool) state().getProperty (invertShowKey, false);
    invertShowToggle.setToggleState (on, juce::dontSendNotification);
    // True when the component already carries the current value under the invert-show key.
    const auto current = [on] (juce::Component& c)
    {
        const auto* value = c.getProperties().getVarPointer (invertShowKey);
        return value != nullptr && (bool) *value == on;
    };
    // The dock's and panel's properties are set together below, so a matching dock value together
    // with the panel's key means there is nothing to push.
    if (current (*this) && panel.getProperties().contains (invertShowKey))
        return;
    getProperties().set (invertShowKey, on);
    panel.getProperties().set (invertShowKey, on);
    // Boxes and buttons in both trees repaint so they pick up the new property.
    repaintValueBoxesAndButtons (*this);
    repaintValueBoxesAndButtons (panel);
    if (onInvertShowChanged)
        onInvertShowChanged (on);
}

void ControlDock::configureScrollTile (juce::Slider& slider, wek::ui::NumericValueBox& box, const juce::String& caption)
{
    slider.setRange (0.0, 1.0, 0.0);
    slider.textFromValueFunction = [] (double value) { return scrollText (value); };
    // Inverse of scrollText: "50" gives 50/99, about 0.505, and anything out of range is clamped
    // to 0..1.
    slider.valueFromTextFunction = [] (const juce::String& text) { return juce::jlimit (0.0, 1.0, text.getDoubleValue() / 99.0); };
    // The slider is captured by reference; it and the box are both members, so the slider outlives
    // the box.
    box.valueText = [&slider] { return scrollText (slider.getValue()); };
    box.setSquareStyle ([caption] { return caption; });
    box.setSlotIndicatorVisible (false);
    box.setDragScale (-0.5);
    // Reset scrolls to the start; the synchronous notification moves the viewport at once.
    box.onReset = [&slider] { slider.setValue (0.0, juce::sendNotificationSync); };
}

int ControlDock::stripPosition() const
{
    // These helpers read and write the y axis in vertical mode and the x axis otherwise.
    return vertical() ? viewport.getViewPositionY() : viewport.getViewPositionX();
}

int ControlDock::stripViewLength() const { return vertical() ? viewport.getHeight() : viewport.getWidth(); }

int ControlDock::stripContentLength() const { return vertical() ? slots.getHeight() : slots.getWidth(); }

void ControlDock::setStripPosition (int position)
{
    if (vertical())
        viewport.setViewPosition (0, position);
    else
        viewport.setViewPosition (position, 0);
}

void ControlDock::syncScroll()
{
    const auto length = stripViewLength();
    const auto room = stripContentLength() - length;
    // With no room or no view, the value shows 0 and the tile stops taking input.
    const auto scrollable = room > 0 && length > 0;
    // Example: room 400 and position 100 give 0.25.
    dockScrollSlider.setValue (scrollable ? juce::jlimit (0.0, 1.0, (double) stripPosition() / room) : 0.0,
                               juce::dontSendNotification);
    setBoxInteraction (dockScrollBox, scrollable);
    dockScrollBox.repaint();
}

void ControlDock::syncSettingsScroll()
{
    if (livePanel == nullptr)
    {
        settingsScrollSlider.setValue (0.0, juce::dontSendNotification);
        setBoxInteraction (settingsScrollBox, false);
        return;
    }
    auto& view = panel.panelViewport;
    const auto* content = view.getViewedComponent();
    const auto room = content != nullptr ? content->getHeight() - view.getHeight() : 0;
    // A hidden tile, as in dock-only mode, never scrolls the panel.
    const auto scrollable = settingsScrollBox.isVisible() && room > 0;
    settingsScrollSlider.setValue (scrollable ? juce::jlimit (0.0, 1.0, (double) view.getViewPositionY() / room) : 0.0,
                                   juce::dontSendNotification);
    setBoxInteraction (settingsScrollBox, scrollable);
}

//==============================================================================
void ControlDock::resized()
{
    const auto only = dockOnly();
    const auto v = vertical();
    // Vertical places the tile row near the top; horizontal places it in the last pitch of the
    // height.
    const auto y0 = v ? 16 : getHeight() - pitch;
    const auto columns = juce::jlimit (2, 12, (int) state().getProperty (columnsKey, 6));
    // c is the content width: slot count plus one tile in dock-only mode, else the clamped column
    // count, default 6. g is the strip length left after the fixed tiles, floored at 0.
    const auto c = only ? pitch * (dockOnlySlotCount() + 1) : pitch * columns;
    const auto g = only ? juce::jmax (c - 96, 0) : juce::jmax (c - 184, 0);

    settingsScrollBox.setVisible (! only);
    invertShowToggle.setVisible (! only);
    if (! only)
    {
        settingsScrollBox.setBounds (c - tile, y0, tile, tile);
        invertShowToggle.setBounds (c - 77, y0 + 64, 74, 13);
        invertShowToggle.toFront (false);
    }
    dockScrollBox.setBounds (8, y0, tile, tile);

    // The strip starts below the toggle row in vertical mode and right of DOCK SCROLL in
    // horizontal mode; the overlay covers the same area.
    const auto strip = v ? juce::Rectangle<int> (8, 104, tile, g) : juce::Rectangle<int> (96, y0, g, tile);
    viewport.setBounds (strip);
    overlay->setBounds (strip);

    verticalToggle.setEnabled (only);
    sortToggle.setEnabled (! only);
    // Collapsing while sorting ends the sort, stops the drag auto-repeat, hides the overlay and
    // resets S without calling its handler.
    if (only && sortToggle.getToggleState())
    {
        finishSort();
        juce::Desktop::getInstance().beginDragAutoRepeat (0);
        overlay->setVisible (false);
        sortToggle.setToggleState (false, juce::dontSendNotification);
    }

    // Clip light, S, V and C in one row under the scroll tile, 19 px apart.
    const int toggleX[] = { 11, 30, 49, 68 };
    juce::Component* smallOnes[] = { &clipIndicator, &sortToggle, &verticalToggle, &collapseToggle };
    for (size_t i = 0; i < 4; ++i)
    {
        smallOnes[i]->setBounds (toggleX[i], y0 + 64, 17, 13);
        smallOnes[i]->toFront (false);
    }

    const auto filled = (int) items.size();
    // At least one slot per clone, and otherwise as many as fit in the strip; the slots repaint
    // only when one of their three fields changes.
    const auto shown = juce::jmax (filled, (g + 8) / pitch);
    if (filled != slots.filled || shown != slots.shown || v != slots.verticalLayout)
    {
        slots.filled = filled;
        slots.shown = shown;
        slots.verticalLayout = v;
        slots.repaint();
    }
    // The content is never shorter than the view, so a short strip cannot scroll.
    const auto length = juce::jmax (pitch * shown - 8, g);
    slots.setSize (v ? tile : length, v ? length : tile);
    placeClones();

    // Clamps the old position into the new range; with no strip length the position goes to 0.
    const auto largest = g < 1 ? 0 : juce::jmax (length - g, 0);
    setStripPosition (juce::jlimit (0, largest, stripPosition()));
    syncScroll();
    syncSettingsScroll();
}

void ControlDock::placeClones()
{
    const auto v = vertical();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].clone != nullptr)
            items[i].clone->setBounds (v ? 0 : pitch * (int) i, v ? pitch * (int) i : 0, tile, tile);
}

void ControlDock::paint (juce::Graphics& g) { g.fillAll (wek::ui::windowBackground); }

void ControlDock::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto at = event.getEventRelativeTo (this).getPosition();
    wek::ui::NumericValueBox* target = nullptr;
    float delta = 0.0f;
    // Over VERTICAL SCROLL the wheel's vertical delta counts; over DOCK SCROLL the larger of the
    // two axes does.
    if (settingsScrollBox.isVisible() && settingsScrollBox.getBounds().contains (at))
    {
        target = &settingsScrollBox;
        delta = wheel.deltaY;
    }
    else if (dockScrollBox.getBounds().contains (at))
    {
        target = &dockScrollBox;
        delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    }
    // The wheel is ignored while the tile is disabled or its text editor is open.
    if (target == nullptr || ! target->interactionEnabled || target->getEditor() != nullptr)
        return;
    // Example: a box 64 wide gives travel 16*(58-13) = 720, so a delta of 0.1 moves the value by
    // -80*0.1/720, about -0.011, or a tenth of that with Shift held.
    const auto travel = 16.0 * (juce::jmax (target->getWidth() - 6, 0) - 13);
    // Guards the division below.
    if (travel == 0.0)
        return;
    const auto step = (event.mods.isShiftDown() ? 0.1 : 1.0) * delta * -80.0 / travel;
    // The slider's 0..1 range bounds the result, and the synchronous notification scrolls at once.
    target->slider.setValue (target->slider.getValue() + step, juce::sendNotificationSync);
}

void ControlDock::timerCallback()
{
    const auto clips = processor.clipCounter.load (std::memory_order_relaxed);
    const auto now = (std::uint32_t) wek::ui::uiEnvironment().nowMs();
    // Any change of the counter restarts the 50 ms window; clipChangeSeen keeps the light off at
    // startup, when both counts are 0.
    if (clips != lastClipCount)
    {
        lastClipCount = clips;
        lastClipChangeMs = now;
        clipChangeSeen = true;
    }
    // Unsigned subtraction gives the right elapsed time even when the millisecond clock wraps.
    const auto lit = clipChangeSeen && now - lastClipChangeMs < (std::uint32_t) clipLitMs;
    if (lit != clipIndicator.lit)
    {
        clipIndicator.lit = lit;
        clipIndicator.repaint();
    }
    // No refresh while hidden, while a sort drag is running, or while any value drag is active, so
    // clones are never rebuilt under a gesture.
    if (wek::ui::uiEnvironment().isShowing (*this) && dragIndex < 0 && wek::ui::hiddenValueDrags == 0)
        refresh();
}
} // namespace wek::settings
