#include "settings/ControlDock.h"

#include "editor/Animation.h"
#include "settings/DockSortOverlay.h"
#include "settings/SectionRig.h"
#include "state/ProcessorTestAccess.h"
#include "ui/GestureTestSupport.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{
using wek::settings::ControlDock;
using wek::settings::SettingsPanel;

/** A settings panel and its dock on a real processor in a simulated window: the dock 6 columns
    wide at the bottom, as in the expanded settings window. */
struct DockRig
{
    DockRig()
    {
        window.add (*panel, { 0, 0, 1200, 800 });
        dock = std::make_unique<ControlDock> (processor, *panel);
        window.add (*dock, { 0, 800, 6 * 88, 100 });
    }

    juce::ValueTree& state() { return processor.parameters.state; }
    juce::String order() { return state().getProperty ("wek.dock.order").toString(); }

    /** The dock-marking query and toggle the panel gave a control. */
    struct Marking
    {
        std::function<bool()>& query;
        std::function<void()>& toggle;
    };
    static Marking markingOf (juce::Component& control)
    {
        if (auto* tile = dynamic_cast<ParameterControl*> (&control))
            return { tile->getValueBox().isMarked, tile->getValueBox().onToggleMark };
        if (auto* button = dynamic_cast<ControlButton*> (&control))
            return { button->isMarked, button->onToggleMark };
        auto& box = dynamic_cast<wek::ui::NumericValueBox&> (control);
        return { box.isMarked, box.onToggleMark };
    }
    /** Pins or unpins a control through the marking toggle the panel gave it. */
    static void togglePin (juce::Component& control) { markingOf (control).toggle(); }
    /** The pin name of a control, as its marking query stores it. */
    static juce::String keyOf (juce::Component& control)
    {
        markingOf (control).query();
        return control.getProperties()["dockSelectionKey"].toString();
    }
    juce::StringArray itemKeys() const
    {
        juce::StringArray keys;
        for (const auto& item : dock->getItems())
            keys.add (item.key);
        return keys;
    }
    juce::Component& clone (size_t index) const { return *dock->getItems()[index].clone; }
    void makeOfflineActive()
    {
        PluginProcessorTestAccess::ownTrackBridge (processor).haveCatalogue = true;
        wek::test::setPlain (processor, "mode", 1.0f);
        panel->refreshExternalState();
        dock->refresh();
    }
    void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment, { 0, 0, 1300, 1000 } };
    PluginProcessor processor;
    std::unique_ptr<SettingsPanel> panel = std::make_unique<SettingsPanel> (processor);
    std::unique_ptr<ControlDock> dock;
};

// Each kind of pinned control gets its own kind of clone, in the order of pinning, editing the
// same state as its source.
TEST (ControlDock, PinnedControlsBecomeClonesInPinOrder)
{
    DockRig rig;
    EXPECT_TRUE (rig.dock->getItems().empty());
    EXPECT_FALSE (rig.dock->dockScrollBox.interactionEnabled); // nothing to scroll

    auto& p = *rig.panel;
    juce::Component* sources[] = { &p.specFreqSection.slope, &p.freezeButton, &p.overallFullBox };
    for (auto* source : sources)
        DockRig::togglePin (*source);
    rig.dock->refresh();

    ASSERT_EQ (rig.dock->getItems().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (rig.dock->getItems()[i].key, DockRig::keyOf (*sources[i]));
        EXPECT_EQ (typeid (rig.clone (i)), typeid (*sources[i]));
        EXPECT_EQ (rig.clone (i).getBounds(), juce::Rectangle<int> (88 * (int) i, 0, 80, 80));
    }
    EXPECT_EQ (rig.order(), rig.itemKeys().joinIntoString ("|"));

    // The value-box clone shares its source's slider; the tile clone edits the same parameter.
    auto& boxClone = dynamic_cast<wek::ui::NumericValueBox&> (rig.clone (2));
    EXPECT_EQ (&boxClone.slider, &p.overallFullSlider);
    auto& tileClone = dynamic_cast<ParameterControl&> (rig.clone (0));
    EXPECT_EQ (tileClone.getBoundParameterId(), p.specFreqSection.slope.getBoundParameterId());
    tileClone.getSlider().setValue (tileClone.getSlider().getMaximum(), juce::sendNotificationSync);
    EXPECT_EQ (p.specFreqSection.slope.getSlider().getValue(), tileClone.getSlider().getMaximum());
}

// The stored order is reconciled with the pinned set: duplicates keep their first place, names no
// longer pinned go, pins missing from it are appended in key order.
TEST (ControlDock, StoredOrderIsReconciledWithThePinnedSet)
{
    DockRig rig;
    auto& p = *rig.panel;
    auto& a = p.scopSection.normalizeAll;
    auto& b = p.specFreqSection.slope;
    auto& c = p.lvlsSection.peakHold;
    for (juce::Component* control : { (juce::Component*) &a, (juce::Component*) &b, (juce::Component*) &c })
        DockRig::togglePin (*control);
    const auto ka = DockRig::keyOf (a), kb = DockRig::keyOf (b), kc = DockRig::keyOf (c);
    const auto vanished = juce::String ("wek.settings.selected.00");

    juce::StringArray keyOrder { ka, kb, kc };
    keyOrder.sort (false);
    struct Case
    {
        juce::String stored;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { kc + "|" + ka + "|" + kc + "|" + kb, { kc, ka, kb } },   // a name twice: the first place wins
        { vanished + "|" + kb + "||" + ka, { kb, ka, kc } },        // stale and empty entries go, c appended
        { "", keyOrder },                                           // nothing stored: key order
    };
    for (const auto& test : cases)
    {
        rig.state().setProperty ("wek.dock.order", test.stored, nullptr);
        rig.dock->refresh();
        EXPECT_EQ (rig.itemKeys(), test.expected) << test.stored;
        EXPECT_EQ (rig.order(), test.expected.joinIntoString ("|")) << test.stored;
    }

    // A vanished control: its pin stays in the tree, but with no candidate it has no place.
    juce::Slider extraSlider;
    wek::ui::NumericValueBox extra (extraSlider);
    extra.setName ("extra");
    p.setExtraControls ({ &extra });
    DockRig::togglePin (extra);
    rig.dock->refresh();
    EXPECT_EQ (rig.itemKeys().size(), 4);
    p.setExtraControls ({});
    rig.dock->refresh();
    EXPECT_EQ (rig.itemKeys().size(), 3);
    EXPECT_FALSE (rig.order().contains (DockRig::keyOf (extra)));
}

// The clone's marking toggle unpins: pin and order entry go at once, the tile at the next refresh.
TEST (ControlDock, UnpinFromTheCloneRemovesPinAndPlace)
{
    DockRig rig;
    auto& p = *rig.panel;
    DockRig::togglePin (p.freezeButton);
    DockRig::togglePin (p.specFreqSection.slope);
    rig.dock->refresh();
    const auto freezeKey = DockRig::keyOf (p.freezeButton);
    ASSERT_EQ (rig.dock->getItems().size(), 2u);

    dynamic_cast<ControlButton&> (rig.clone (0)).onToggleMark();
    EXPECT_FALSE (rig.state().hasProperty (freezeKey));
    EXPECT_EQ (rig.order(), DockRig::keyOf (p.specFreqSection.slope));
    EXPECT_FALSE (p.freezeButton.isMarked());
    rig.dock->refresh();
    ASSERT_EQ (rig.dock->getItems().size(), 1u);
    EXPECT_EQ (typeid (rig.clone (0)), typeid (ParameterControl));
}

// A click on a button clone is one click of its source: the parameter behind a toggle changes and
// keeps its value through the next mirroring, an action runs once.
TEST (ControlDock, ButtonCloneClickRunsTheSourcesWholeClick)
{
    DockRig rig;
    auto& p = *rig.panel;
    int snapshotsShown = 0;
    p.onShowSnapshots = [&] { ++snapshotsShown; };
    DockRig::togglePin (p.scopSection.zoomHoriz);
    DockRig::togglePin (p.snapshotsButton);
    rig.makeOfflineActive(); // ZOOM-HORIZ of the scope only acts in offline mode
    ASSERT_EQ (rig.dock->getItems().size(), 2u);

    const auto before = wek::test::plain (rig.processor, "scop/zoom-horiz");
    auto& zoom = dynamic_cast<ControlButton&> (rig.clone (0));
    ASSERT_TRUE (zoom.isInteractionEnabled());
    wek::test::Pointer (rig.environment, zoom).click ({ 40.0f, 30.0f });
    rig.settle();
    const auto after = wek::test::plain (rig.processor, "scop/zoom-horiz");
    EXPECT_NE (after, before);
    EXPECT_EQ (p.scopSection.zoomHoriz.getToggleState(), after >= 0.5f);
    p.refreshExternalState();
    rig.dock->refresh();
    rig.settle();
    EXPECT_EQ (wek::test::plain (rig.processor, "scop/zoom-horiz"), after);
    EXPECT_EQ (zoom.getToggleState(), after >= 0.5f);

    wek::test::Pointer (rig.environment, rig.clone (1)).click ({ 40.0f, 30.0f });
    rig.settle();
    EXPECT_EQ (snapshotsShown, 1);

    // Back in realtime mode the source refuses clicks, and so does its clone.
    wek::test::setPlain (rig.processor, "mode", 0.0f);
    p.refreshExternalState();
    rig.dock->refresh();
    EXPECT_FALSE (zoom.isInteractionEnabled());
    zoom.onClick();
    rig.settle();
    EXPECT_EQ (wek::test::plain (rig.processor, "scop/zoom-horiz"), after);
}

// A pinned button that follows its parameter: a click on its clone is still one click of the
// source, one gesture to the host, and the mirroring that follows keeps the value the click set;
// a value the host sets afterwards reaches the source and the clone without a click.
TEST (ControlDock, SyncedButtonCloneClickIsOneClick)
{
    DockRig rig;
    auto& p = *rig.panel;
    auto& proc = rig.processor;
    ControlButton keepSecond ("KEEP\nSECOND");
    keepSecond.setClickingTogglesState (true);
    keepSecond.getProperties().set ("oscParameterId", "unit/main/kst");
    int clicks = 0;
    keepSecond.onClick = [&]
    {
        ++clicks;
        auto& parameter = wek::test::parameter (proc, "unit/main/kst");
        parameter.beginChangeGesture();
        proc.setOfflineKeepSecondTake (keepSecond.getToggleState());
        parameter.endChangeGesture();
    };
    p.attachMainControl (keepSecond, 1, true);
    ASSERT_TRUE ((bool) keepSecond.onParameterSync);
    DockRig::togglePin (keepSecond);
    rig.dock->refresh();
    ASSERT_EQ (rig.dock->getItems().size(), 1u);

    wek::test::GestureCounter host (wek::test::parameter (proc, "unit/main/kst"));
    auto& clone = dynamic_cast<ControlButton&> (rig.clone (0));
    wek::test::Pointer (rig.environment, clone).click ({ 40.0f, 30.0f });
    rig.settle();
    for (int pass = 0; pass < 2; ++pass)
    {
        p.refreshExternalState();
        rig.dock->refresh();
        rig.settle();
        EXPECT_EQ (clicks, 1);
        EXPECT_TRUE (keepSecond.getToggleState());
        EXPECT_TRUE (clone.getToggleState());
        EXPECT_EQ (wek::test::plain (proc, "unit/main/kst"), 1.0f);
        EXPECT_EQ (host.begins, 1);
        EXPECT_EQ (host.ends, 1);
        EXPECT_EQ (host.valuesInside, 1);
        EXPECT_EQ (host.valuesOutside, 0);
    }

    auto& parameter = wek::test::parameter (proc, "unit/main/kst");
    parameter.setValue (0.0f);
    parameter.sendValueChangedMessageToListeners (0.0f);
    p.refreshExternalState();
    rig.dock->refresh();
    EXPECT_FALSE (keepSecond.getToggleState());
    EXPECT_FALSE (clone.getToggleState());
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (host.begins, 1);
    p.mainSlots[1] = nullptr;
}

// Clones follow their sources' interaction: a disabled source makes its clone inert.
TEST (ControlDock, ClonesMirrorTheirSourcesInteraction)
{
    DockRig rig;
    auto& p = *rig.panel;
    DockRig::togglePin (p.specFreqSection.avgTime);
    DockRig::togglePin (p.windowWidthBox);
    rig.dock->refresh();
    EXPECT_TRUE (dynamic_cast<ParameterControl&> (rig.clone (0)).isInteractionEnabled());
    EXPECT_TRUE (dynamic_cast<wek::ui::NumericValueBox&> (rig.clone (1)).interactionEnabled);

    rig.makeOfflineActive();
    EXPECT_FALSE (dynamic_cast<ParameterControl&> (rig.clone (0)).isInteractionEnabled());
    EXPECT_TRUE (dynamic_cast<ParameterControl&> (rig.clone (0)).isValueShownWhenDisabled());

    // Toggle states follow too: FREEZE lights when the page's engine is paused.
    DockRig::togglePin (p.freezeButton);
    rig.processor.specProcessor.paused.store (true);
    p.refreshExternalState();
    rig.dock->refresh();
    auto& freeze = dynamic_cast<ControlButton&> (rig.clone (2));
    EXPECT_EQ (freeze.getButtonText(), "FREEZE");
    EXPECT_TRUE (freeze.getToggleState());

    p.windowWidthBox.setEnabled (false);
    rig.dock->refresh();
    auto& box = dynamic_cast<wek::ui::NumericValueBox&> (rig.clone (1));
    EXPECT_FALSE (box.interactionEnabled);
    EXPECT_TRUE (box.isEnabled());
}

// The strip's geometry in the expanded window and in dock-only mode.
TEST (ControlDock, LayoutAtItsSizes)
{
    DockRig rig;
    auto& dock = *rig.dock;
    int modeChanges = 0;
    dock.onModeChanged = [&] { ++modeChanges; };
    struct Case
    {
        int columns;
        bool dockOnly, vertical;
        float dockCount;
        juce::Rectangle<int> strip;
        int shown;
    };
    const Case cases[] = {
        { 6, false, false, 6.0f, { 96, 12, 344, 80 }, 4 },
        { 5, false, false, 6.0f, { 96, 12, 256, 80 }, 3 },
        { 2, false, false, 6.0f, { 96, 12, 0, 80 }, 0 },
        { 6, true, false, 3.0f, { 96, 12, 256, 80 }, 3 },
        { 6, true, true, 4.0f, { 8, 104, 80, 344 }, 4 },
    };
    for (const auto& c : cases)
    {
        rig.state().setProperty ("wek.settings.columns", c.columns, nullptr);
        rig.state().setProperty ("wek.dock.only", c.dockOnly, nullptr);
        rig.state().setProperty ("wek.dock.vertical", c.vertical, nullptr);
        wek::test::setPlain (rig.processor, "unit/main/dock-count", c.dockCount);
        const auto changesBefore = modeChanges;
        dock.refresh();
        if (c.dockOnly)
            EXPECT_GE (modeChanges, changesBefore);
        dock.resized();
        EXPECT_EQ (dock.viewport.getBounds(), c.strip) << c.columns << c.dockOnly << c.vertical;
        EXPECT_EQ (dock.slots.shown, c.shown) << c.columns << c.dockOnly << c.vertical;
        EXPECT_EQ (dock.settingsScrollBox.isVisible(), ! c.dockOnly);
        EXPECT_EQ (dock.sortToggle.isEnabled(), ! c.dockOnly);
        EXPECT_EQ (dock.verticalToggle.isEnabled(), c.dockOnly);
        EXPECT_EQ (dock.collapseToggle.getToggleState(), c.dockOnly);
        const auto y0 = c.vertical ? 16 : 100 - 88;
        EXPECT_EQ (dock.dockScrollBox.getBounds(), juce::Rectangle<int> (8, y0, 80, 80));
        EXPECT_EQ (dock.collapseToggle.getBounds(), juce::Rectangle<int> (68, y0 + 64, 17, 13));
        if (! c.dockOnly)
            EXPECT_EQ (dock.settingsScrollBox.getBounds(), juce::Rectangle<int> (88 * c.columns - 80, y0, 80, 80));
    }

    // A new slot count in dock-only mode is reported at the next refresh.
    const auto before = modeChanges;
    wek::test::setPlain (rig.processor, "unit/main/dock-count", 7.0f);
    dock.refresh();
    EXPECT_EQ (modeChanges, before + 1);
    EXPECT_EQ (dock.dockOnlySlotCount(), 7);
}

// DOCK SCROLL and the strip move together; the wheel over the tile scrolls; a tile held near the
// end of the strip in sort mode scrolls it 8 px per drag event up to the end.
TEST (ControlDock, DockScrollFollowsTheStrip)
{
    DockRig rig;
    auto& p = *rig.panel;
    auto& dock = *rig.dock;
    int pinned = 0;
    for (auto* control : p.specFreqSection.tiles())
        if (pinned < 8 && dynamic_cast<ParameterControl*> (control) != nullptr)
        {
            DockRig::togglePin (*control);
            ++pinned;
        }
    dock.refresh();
    ASSERT_EQ (dock.getItems().size(), 8u);
    const auto room = 8 * 88 - 8 - 344;
    EXPECT_TRUE (dock.dockScrollBox.interactionEnabled);

    dock.dockScrollSlider.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (dock.viewport.getViewPositionX(), room);
    dock.viewport.setViewPosition (room / 2, 0);
    EXPECT_DOUBLE_EQ (dock.dockScrollSlider.getValue(), 0.5);
    EXPECT_EQ (dock.dockScrollSlider.getTextFromValue (0.5), "50");

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    dock.mouseWheelMove (wek::test::mouseEventAt (dock, { 40.0f, 40.0f }), wheel);
    EXPECT_LT (dock.dockScrollSlider.getValue(), 0.5);
    EXPECT_LT (dock.viewport.getViewPositionX(), room / 2);

    dock.viewport.setViewPosition (0, 0);
    dock.sortToggle.triggerClick();
    rig.settle();
    wek::test::Pointer pointer (rig.environment, dock.getOverlay());
    pointer.press ({ 300.0f, 40.0f });
    ASSERT_EQ (dock.getDragIndex(), 3);
    for (int step = 1; step <= 3; ++step)
    {
        pointer.dragTo ({ 340.0f, 40.0f });
        EXPECT_EQ (dock.viewport.getViewPositionX(), 8 * step);
    }
    for (int step = 0; step < 60; ++step)
        pointer.dragTo ({ 340.0f, 40.0f });
    EXPECT_EQ (dock.viewport.getViewPositionX(), room);
    EXPECT_EQ (dock.getDragIndex(), 7);
    pointer.release ({ 340.0f, 40.0f });
}

// The clip light burns for 50 ms after each change of the clip counter.
TEST (ControlDock, ClipIndicatorLightsAfterAClip)
{
    DockRig rig;
    rig.environment.advance (100.0);
    EXPECT_FALSE (rig.dock->clipIndicator.lit);
    rig.processor.clipCounter.fetch_add (1);
    rig.environment.advance (34.0);
    EXPECT_TRUE (rig.dock->clipIndicator.lit);
    rig.environment.advance (70.0);
    EXPECT_FALSE (rig.dock->clipIndicator.lit);
}

// INVERT SHOW is stored and pushed to the panel once per change.
TEST (ControlDock, InvertShowReachesThePanel)
{
    DockRig rig;
    std::vector<bool> pushed;
    rig.dock->onInvertShowChanged = [&] (bool on) { pushed.push_back (on); };
    rig.dock->invertShowToggle.triggerClick();
    rig.settle();
    EXPECT_TRUE ((bool) rig.state().getProperty ("wek.settings.invertShow"));
    EXPECT_TRUE ((bool) rig.panel->getProperties()["wek.settings.invertShow"]);
    rig.dock->syncInvertShow();
    EXPECT_EQ (pushed, std::vector<bool> { true });
}

//==============================================================================
/** A dock with three pinned tiles and S on. */
struct SortRig : DockRig
{
    SortRig()
    {
        auto& p = *panel;
        for (juce::Component* c : { (juce::Component*) &p.freezeButton, (juce::Component*) &p.specFreqSection.slope,
                                    (juce::Component*) &p.overallFullBox })
            togglePin (*c);
        dock->refresh();
        dock->sortToggle.triggerClick();
        settle();
    }
    ControlDock::Overlay& overlay() { return dock->getOverlay(); }
    wek::test::Pointer pointer() { return { environment, overlay() }; }
};

TEST (ControlDockSort, DraggingReordersAndTheReleaseStoresTheOrder)
{
    SortRig rig;
    ASSERT_TRUE (rig.overlay().isVisible());
    const auto keys = rig.itemKeys();

    auto pointer = rig.pointer();
    pointer.press ({ 10.0f, 40.0f });
    EXPECT_EQ (rig.dock->getDragIndex(), 0);
    EXPECT_TRUE ((bool) rig.clone (0).getProperties()["arrangementDragging"]);
    EXPECT_FALSE ((bool) rig.clone (1).getProperties()["arrangementDragging"]);
    pointer.dragTo ({ 300.0f, 40.0f }); // beyond the last tile
    EXPECT_EQ (rig.dock->getDragIndex(), 2);
    EXPECT_EQ (rig.itemKeys(), (juce::StringArray { keys[1], keys[2], keys[0] }));
    EXPECT_EQ (rig.clone (2).getX(), 176);
    pointer.release ({ 300.0f, 40.0f });
    EXPECT_EQ (rig.dock->getDragIndex(), -1);
    EXPECT_EQ (rig.order(), (juce::StringArray { keys[1], keys[2], keys[0] }).joinIntoString ("|"));
    EXPECT_FALSE (rig.clone (2).getProperties().contains ("arrangementDragging"));

    // The next refresh keeps the new places.
    auto* first = &rig.clone (0);
    rig.dock->refresh();
    EXPECT_EQ (&rig.clone (0), first);

    pointer.press ({ 180.0f, 40.0f });
    pointer.dragTo ({ 1.0f, 40.0f }); // before the first tile
    pointer.release ({ 1.0f, 40.0f });
    EXPECT_EQ (rig.itemKeys(), keys);
}

// A click on a tile in sort mode ends the sort and unpins nothing; presses beside the tiles start
// nothing.
TEST (ControlDockSort, ClicksAndPressesBesideTilesChangeNothing)
{
    SortRig rig;
    const auto order = rig.order();
    struct Listener : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { changes += id == juce::Identifier ("wek.dock.order"); }
        int changes = 0;
    } listener;
    rig.state().addListener (&listener);

    auto pointer = rig.pointer();
    pointer.press ({ 40.0f, 40.0f });
    pointer.dragTo ({ 42.0f, 40.0f }); // within 4 px
    pointer.release ({ 42.0f, 40.0f });
    EXPECT_EQ (rig.order(), order);
    EXPECT_EQ (rig.itemKeys().size(), 3);
    EXPECT_TRUE ((bool) rig.state().getProperty (rig.dock->getItems()[0].key));
    EXPECT_FALSE (rig.clone (0).getProperties().contains ("arrangementDragging"));

    for (const float x : { 84.0f, 300.0f }) // the gap after tile 0; an empty slot
    {
        pointer.press ({ x, 40.0f });
        EXPECT_EQ (rig.dock->getDragIndex(), -1) << x;
        pointer.dragTo ({ 10.0f, 40.0f });
        pointer.release ({ 10.0f, 40.0f });
    }
    EXPECT_EQ (rig.order(), order);
    EXPECT_EQ (listener.changes, 0);
    rig.state().removeListener (&listener);
}

// Entering dock-only mode ends a running sort and switches S off.
TEST (ControlDockSort, DockOnlyModeEndsTheSort)
{
    SortRig rig;
    const auto keys = rig.itemKeys();
    auto pointer = rig.pointer();
    pointer.press ({ 10.0f, 40.0f });
    pointer.dragTo ({ 100.0f, 40.0f });
    rig.state().setProperty ("wek.dock.only", true, nullptr);
    rig.dock->resized();
    EXPECT_EQ (rig.dock->getDragIndex(), -1);
    EXPECT_FALSE (rig.dock->sortToggle.getToggleState());
    EXPECT_FALSE (rig.overlay().isVisible());
    EXPECT_EQ (rig.order(), (juce::StringArray { keys[1], keys[0], keys[2] }).joinIntoString ("|"));
}

//==============================================================================
// Clones of value boxes hold their source's slider, tile clones their source's callbacks. The
// editor owns the panel, the animation content and the snapshot tiles it registers as extra
// controls, and the settings window with the dock: whichever goes first, nothing is left pointing
// at it, and the dock may still tick and take clicks meanwhile. Run under AddressSanitizer.
TEST (ControlDockLifetime, EditorPartsGoInAnyOrder)
{
    enum class Part { dock, panel, animation, extras };
    const std::vector<std::vector<Part>> orders = {
        { Part::dock, Part::panel, Part::animation, Part::extras },
        { Part::panel, Part::dock, Part::animation, Part::extras },
        { Part::animation, Part::extras, Part::panel, Part::dock },
        { Part::extras, Part::animation, Part::dock, Part::panel },
    };
    for (const auto& order : orders)
    {
        DockRig rig;
        auto& p = *rig.panel;
        auto animation = std::make_unique<AnimationSettingsPanel> (rig.processor.parameters);
        p.attachAnimationContent (*animation);
        auto extraTile = std::make_unique<ParameterControl> (rig.processor.parameters, "unit/compensation", "EXTRA",
                                                             [] (double v) { return juce::String (v); });
        auto extraSlider = std::make_unique<juce::Slider>();
        auto extraBox = std::make_unique<wek::ui::NumericValueBox> (*extraSlider);
        extraBox->setName ("extra box");
        p.setExtraControls ({ extraTile.get(), extraBox.get() });

        for (juce::Component* c : { (juce::Component*) &p.freezeButton, (juce::Component*) &p.specFreqSection.slope,
                                    (juce::Component*) &p.overallFullBox, (juce::Component*) &p.windowWidthBox,
                                    (juce::Component*) animation->getControls().front().get(),
                                    (juce::Component*) extraTile.get(), (juce::Component*) extraBox.get() })
            DockRig::togglePin (*c);
        rig.dock->refresh();
        ASSERT_EQ (rig.dock->getItems().size(), 7u);
        // An open type-in editor on a clone goes with it.
        dynamic_cast<wek::ui::NumericValueBox&> (rig.clone (3)).showEditor();

        for (const auto part : order)
        {
            switch (part)
            {
                case Part::dock: rig.dock.reset(); break;
                case Part::panel: rig.panel.reset(); break;
                case Part::animation: animation.reset(); break;
                case Part::extras:
                    extraTile.reset();
                    extraBox.reset();
                    extraSlider.reset();
                    break;
            }
            if (rig.dock != nullptr)
            {
                rig.environment.advance (100.0);
                rig.dock->refresh();
                for (const auto& item : rig.dock->getItems())
                    if (auto* button = dynamic_cast<ControlButton*> (item.clone.get()))
                        button->onClick();
                rig.settle();
            }
        }
    }
}
} // namespace

// A pinned tile and its copy edit one parameter: one change runs the tile's action once, whether
// the change came through the copy, the source or the host.
TEST (ControlDock, OneChangeOfAPinnedTileRunsItsActionOnce)
{
    DockRig rig;
    auto& p = *rig.panel;
    int modeActions = 0, cancels = 0;
    p.onModeChanged = [&] { ++modeActions; };
    p.offlineRoutes.cancelWorkers = [&] { ++cancels; };
    p.offlineRoutes.updateCatalogue = [] (bool) {};
    p.offlineRoutes.syncSources = [] {};
    DockRig::togglePin (p.modeControl);
    rig.makeOfflineActive();
    ASSERT_EQ (rig.dock->getItems().size(), 1u);
    auto& copy = dynamic_cast<ParameterControl&> (rig.clone (0));
    ASSERT_TRUE (copy.isInteractionEnabled());

    struct Case { const char* how; std::function<void()> change; };
    const std::array<Case, 3> cases { {
        { "a tap on the copy", [&] { wek::test::Pointer (rig.environment, copy.getValueBox()).click ({ 40.0f, 40.0f }); } },
        { "a tap on the source", [&] { wek::test::Pointer (rig.environment, p.modeControl.getValueBox()).click ({ 40.0f, 40.0f }); } },
        { "the host", [&] { wek::test::setPlain (rig.processor, "mode", wek::test::plain (rig.processor, "mode") < 0.5f ? 1.0f : 0.0f); } },
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        const auto before = wek::test::plain (rig.processor, "mode");
        modeActions = cancels = 0;
        c.change();
        rig.settle();
        ASSERT_NE (wek::test::plain (rig.processor, "mode"), before);
        EXPECT_EQ (modeActions, 1);
        EXPECT_EQ (cancels, before >= 0.5f ? 1 : 0);
    }
}
