// Every parameter write the user interface makes reaches the host inside exactly one change
// gesture of that parameter, and no gesture of a parameter opens inside another of the same
// parameter. One table of user gestures (tap, drag, hold on the caption, type-in, a pick from the
// choice list, button clicks, the views' range sliders and their wheel) drives every tile of the
// settings panel, every dock copy of a pinned tile, and the sliders of the views, through the real
// editor and its settings window.

#include "editor/Animation.h"
#include "editor/PluginEditor.h"
#include "settings/SettingsWindow.h"
#include "settings/SettingsWindowContent.h"
#include "ui/ChoicePopup.h"
#include "ui/GestureTestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/ValueEditor.h"
#include "state/ProcessorTestAccess.h"
#include "views/CorrView.h"
#include "views/SnapshotsWindowContent.h"

#include "../window/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using wek::test::Pointer;

/** Writes that carry no gesture by design: the action (its name starts so) and the parameter ID
    ("*" ends a prefix). The snapshot slots' gains are rewritten in bulk after a slot moved; the
    scope's band view switches the full-source view off through setScopFullSourceView (that view
    is not driven here). */
struct Exemption
{
    const char* action;
    const char* parameter;
};
const std::vector<Exemption> userWritesWithoutGesture { { "snapshot slot move", "snapshot_gain_*" },
                                                        { "scope band view", "scop/overall-full" } };
/** After any action, in the processor's asynchronous update: the page ("module" and "spec/view")
    following a display choice, and CLEAR falling back to 0 once the scope cleared. */
const juce::StringArray followUpWritesWithoutGesture { "module", "spec/view", "scop/clear" };

bool matches (const juce::String& pattern, const juce::String& id)
{
    return pattern == id || (pattern.endsWith ("*") && id.startsWith (pattern.dropLastCharacters (1)));
}

bool exempt (const juce::String& action, const juce::String& id, bool followingUp)
{
    for (const auto& e : userWritesWithoutGesture)
        if (action.startsWith (e.action) && matches (e.parameter, id))
            return true;
    if (followingUp)
        for (const auto& pattern : followUpWritesWithoutGesture)
            if (matches (pattern, id))
                return true;
    return false;
}

/** Listens to the processor as the host does and records every fault of the gesture rules: a
    value change of a parameter outside a gesture of it (unless the value did not change: the
    processor re-telling the host the value it holds), a begin inside an open gesture of the same
    parameter, an end without a begin, and a gesture left open after an action. */
struct GestureAudit : juce::AudioProcessorListener
{
    explicit GestureAudit (PluginProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            last[parameter->getParameterIndex()] = parameter->getValue();
        processor.addListener (this);
    }
    ~GestureAudit() override { processor.removeListener (this); }

    juce::String idOf (int index) const
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
            return ranged->getParameterID();
        return juce::String (index);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        const auto changed = std::abs (last[index] - value) > 1.0e-7f;
        last[index] = value;
        if (! recording)
            return;
        if (open[index] > 0)
            ++writesInside;
        else if (changed && ! exempt (action, idOf (index), followingUp))
            faults.add (action + (followingUp ? " (follow-up)" : "") + ": " + idOf (index) + " written outside a gesture");
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (open[index]++ > 0 && recording)
            faults.add (action + ": " + idOf (index) + " gesture begun inside another");
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (open[index] == 0 && recording)
            faults.add (action + ": " + idOf (index) + " gesture ended without a begin");
        else
            --open[index];
    }

    /** Closes an action: a gesture still open is a fault. */
    void finish()
    {
        for (auto& [index, depth] : open)
            if (depth > 0)
            {
                faults.add (action + ": " + idOf (index) + " gesture left open");
                depth = 0;
            }
    }

    PluginProcessor& processor;
    juce::String action;
    /** Set while an action of the table runs; followingUp while the editor settles after it. */
    bool recording = false, followingUp = false;
    std::map<int, int> open;
    std::map<int, float> last;
    juce::StringArray faults;
    int writesInside = 0;
};

/** The editor with its settings window open, on a fake desktop with simulated time and pointer. */
struct AuditRig : wek::test::FakeDesktopTest
{
    AuditRig()
    {
        editor = std::make_unique<PluginEditor> (processor);
        editor->setSize (1200, 700);
        editor->setVisible (true);
        environment.addScreen (*editor);
        editor->showAnalyzerSettings (true);
        window = editor->getSettingsWindow();
        window->setVisible (true);
        environment.addScreen (*window);
        // Wide and tall enough for every row to lay out its tiles.
        content().setSize (2400, 1200);
        settle();
    }
    ~AuditRig() override
    {
        if (window != nullptr)
            environment.removeScreen (*window);
        environment.removeScreen (*editor);
        editor.reset();
        wek::ui::hiddenValueDrags = 0;
    }

    SettingsWindowContent& content() { return window->getContent(); }
    SettingsPanel& panel() { return editor->getSettingsPanel(); }

    /** Lets timers, posted calls and the 15 Hz mirroring run. */
    void settle()
    {
        for (int i = 0; i < 4; ++i)
        {
            environment.advance (70.0);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
    }

    /** Runs one user action, then lets the editor settle; the audit tells the action's faults. */
    void run (const juce::String& name, const std::function<void()>& action)
    {
        audit.action = name;
        audit.recording = true;
        action();
        audit.followingUp = true;
        settle();
        audit.finish();
        audit.recording = audit.followingUp = false;
        // Back to the panel for the next action: pages and pop-ups closed, editors dismissed.
        if (auto* page = content().getCurrentPage(); page != nullptr && page->onBack)
            page->onBack();
        panel().dismissParameterEditors();
        settle();
    }

    wek::ui::SimulatedUiEnvironment environment;
    PluginProcessor processor;
    GestureAudit audit { processor };
    std::unique_ptr<PluginEditor> editor;
    SettingsWindow* window = nullptr;
};

/** A name for a control in the fault list: its caption or text and its parameter. */
juce::String nameOf (juce::Component& control)
{
    if (auto* tile = dynamic_cast<ParameterControl*> (&control))
        return tile->getCaption().replace ("\n", "") + " (" + tile->getBoundParameterId() + ")";
    if (auto* button = dynamic_cast<juce::Button*> (&control))
        return button->getButtonText().replace ("\n", "") + " (button)";
    return control.getName() + " (" + control.getComponentID() + ")";
}

/** The value box the user presses on a tile: the tile's own, or the tile itself. */
wek::ui::NumericValueBox* valueBoxOf (juce::Component& control)
{
    if (auto* tile = dynamic_cast<ParameterControl*> (&control))
        return &tile->getValueBox();
    return dynamic_cast<wek::ui::NumericValueBox*> (&control);
}

/** What a user does with a settings tile or a dock copy, one row per gesture. */
struct TileGesture
{
    const char* name;
    std::function<void (AuditRig&, juce::Component&)> perform;
};

void pickNextChoice (AuditRig& rig)
{
    auto* popup = rig.content().getChoicePopup();
    if (popup == nullptr || popup->getRows().empty())
        return;
    // The row after the current one, as a user picks it: a click on that row.
    const auto& rows = popup->getRows();
    auto& row = *rows[rows.size() > 1 ? 1 : 0];
    row.mouseDown (wek::test::mouseEventAt (row, { 10, 10 }, juce::ModifierKeys::leftButtonModifier, 1, false, { 10, 10 }));
    row.mouseUp (wek::test::mouseEventAt (row, { 10, 10 }, {}, 1, false, { 10, 10 }));
}

void typeIntoOpenEditor (wek::ui::NumericValueBox& box)
{
    if (auto* editor = dynamic_cast<juce::TextEditor*> (box.getEditor()))
    {
        // A value just inside the range, typed and committed with Return.
        auto& slider = box.slider;
        const auto value = slider.getMinimum() + 0.25 * (slider.getMaximum() - slider.getMinimum());
        editor->setText (slider.getTextFromValue (value), true);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }
}

const std::vector<TileGesture>& tileGestures()
{
    static const std::vector<TileGesture> gestures {
        { "tap, then the choice list or the type-in it opens",
          [] (AuditRig& rig, juce::Component& control)
          {
              if (auto* button = dynamic_cast<ControlButton*> (&control))
              {
                  button->mouseDown (wek::test::mouseEventAt (*button, { 40, 30 }, juce::ModifierKeys::leftButtonModifier, 1, false, { 40, 30 }));
                  button->mouseUp (wek::test::mouseEventAt (*button, { 40, 30 }, {}, 1, false, { 40, 30 }));
                  return;
              }
              auto* box = valueBoxOf (control);
              if (box == nullptr)
                  return;
              Pointer (rig.environment, *box).click ({ 40.0f, 40.0f });
              pickNextChoice (rig);
              typeIntoOpenEditor (*box);
          } },
        { "drag up",
          [] (AuditRig& rig, juce::Component& control)
          {
              if (auto* box = valueBoxOf (control))
              {
                  Pointer pointer (rig.environment, *box);
                  pointer.press ({ 40.0f, 45.0f });
                  for (float y = 40.0f; y >= 0.0f; y -= 5.0f)
                  {
                      pointer.dragTo ({ 40.0f, y });
                      rig.environment.advance (20.0);   // the 15 Hz mirroring runs meanwhile
                  }
                  pointer.release ({ 40.0f, 0.0f });
              }
          } },
        { "hold on the caption to reset",
          [] (AuditRig& rig, juce::Component& control)
          {
              if (auto* box = valueBoxOf (control))
              {
                  Pointer pointer (rig.environment, *box);
                  pointer.press ({ 40.0f, 30.0f });
                  rig.environment.advance (700.0);
                  pointer.release ({ 40.0f, 30.0f });
              }
          } },
    };
    return gestures;
}

/** Every tile the dock could offer, as the dock gathers them. */
juce::Array<juce::Component*> pinnableControls (AuditRig& rig)
{
    auto controls = rig.panel().settingsControls();
    if (auto* animation = rig.editor->getAnimationSettingsPanel())
        for (auto& tile : animation->getControls())
            controls.add (tile.get());
    return controls;
}

/** Drives every control of the list with every gesture of the table. The list is asked again
    before each action: an action may rebuild the controls (a display choice moves the dock's
    copies to other parameters). */
void driveTiles (AuditRig& rig, const std::function<juce::Array<juce::Component*>()>& list, const juce::String& where)
{
    for (const auto& gesture : tileGestures())
        for (int i = 0; i < list().size(); ++i)
        {
            auto* control = list()[i];
            if (control == nullptr || control->getWidth() <= 0 || ! control->isVisible())
                continue;
            // An OSC section or a row's own scroll tile writes no parameter; driving them is harmless.
            rig.run (where + " " + nameOf (*control) + ": " + gesture.name, [&] { gesture.perform (rig, *control); });
        }
}

/** The range sliders of a view, dragged at each handle and in the middle, and wheeled. */
void driveRangeSlider (AuditRig& rig, wek::ui::RangeSlider& slider, const juce::String& name)
{
    const auto length = (float) (slider.vertical ? slider.getHeight() : slider.getWidth());
    const auto across = (float) (slider.vertical ? slider.getWidth() : slider.getHeight()) / 2.0f;
    const auto at = [&] (float along) { return slider.vertical ? juce::Point<float> (across, along) : juce::Point<float> (along, across); };
    for (const auto proportion : { slider.start, slider.end, (slider.start + slider.end) / 2.0f })
        rig.run (name + ": drag at " + juce::String (proportion), [&]
        {
            Pointer pointer (rig.environment, slider);
            const auto from = proportion * (length - 1.0f);
            pointer.press (at (from));
            for (int step = 1; step <= 6; ++step)
                pointer.dragTo (at (juce::jlimit (0.0f, length - 1.0f, from + (proportion > 0.5f ? -6.0f : 6.0f) * (float) step)));
            pointer.release (at (from));
        });
    rig.run (name + ": wheel", [&]
    {
        slider.wheelArmed = true;
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.25f;
        slider.mouseWheelMove (wek::test::mouseEventAt (slider, at (length / 2.0f)), wheel);
    });
}

juce::String faultsText (const GestureAudit& audit)
{
    return audit.faults.joinIntoString ("\n");
}
} // namespace

TEST_F (AuditRig, EverySettingsTileWritesInsideOneGestureOfItsOwn)
{
    ASSERT_NE (window, nullptr);
    // Three active crossovers and a fourth below them: raising XOVERS orders the fourth.
    wek::test::setPlain (processor, "scop/cross-count", 3.0f);
    wek::test::setPlain (processor, "scop/cross-4", 100.0f);
    for (const auto display : { 0, 1, 2, 3, 4 })
    {
        // Each display shows its own copies of the spectrum and correlation settings.
        wek::test::setPlain (processor, "unit/display", (float) display);
        settle();
        driveTiles (*this, [this] { return pinnableControls (*this); }, "display " + juce::String (display));
    }
    EXPECT_GT (audit.writesInside, 100);
    EXPECT_EQ (faultsText (audit), "");
}

TEST_F (AuditRig, EveryDockCopyWritesInsideOneGestureOfItsOwn)
{
    ASSERT_NE (window, nullptr);
    // Every control that may be pinned is pinned, through the marking its tile was given.
    for (auto* control : pinnableControls (*this))
    {
        if (control == nullptr || ! (bool) control->getProperties().getWithDefault ("dockAllowed", true))
            continue;
        if (auto* box = valueBoxOf (*control); box != nullptr && box->onToggleMark)
            box->onToggleMark();
        else if (auto* button = dynamic_cast<ControlButton*> (control); button != nullptr && button->onToggleMark)
            button->onToggleMark();
    }
    content().dock.refresh();
    const auto clones = [this]
    {
        juce::Array<juce::Component*> list;
        for (const auto& item : content().dock.getItems())
            if (item.clone != nullptr)
                list.add (item.clone.get());
        return list;
    };
    ASSERT_GT (clones().size(), 100);
    driveTiles (*this, clones, "dock");
    EXPECT_GT (audit.writesInside, 100);
    EXPECT_EQ (faultsText (audit), "");
}

TEST_F (AuditRig, TheViewsSlidersWriteInsideOneGestureOfTheirOwn)
{
    ASSERT_NE (window, nullptr);
    for (const auto& [display, page] : { std::pair { 0, "SPEC" }, std::pair { 2, "CORR" } })
    {
        wek::test::setPlain (processor, "unit/display", (float) display);
        settle();
        editor->resized();
        settle();
        if (display == 0)
        {
            auto& view = editor->getSpecView().realtimeView;
            driveRangeSlider (*this, view.frequencyRangeSlider, juce::String (page) + " frequency range");
            driveRangeSlider (*this, view.levelRangeSlider, juce::String (page) + " level range");
        }
        else
        {
            auto& view = editor->getCorrView();
            driveRangeSlider (*this, view.getFrequencySlider(), juce::String (page) + " frequency range");
            driveRangeSlider (*this, view.getCoefficientSlider(), juce::String (page) + " coefficient range");
        }
    }

    // The snapshot row binds its gain to the selected slot's parameter: the stored gain (0 dB for
    // a new slot) replaces what the host left in the parameter as one gesture, and the GAIN tile
    // is dragged like a settings tile.
    auto* snapshots = editor->getSnapshotsContent();
    ASSERT_NE (snapshots, nullptr);
    wek::test::setPlain (processor, "snapshot_gain_1", -6.0f);
    wek::test::setPlain (processor, "snapshot_gain_2", -12.0f);
    run ("snapshot row: a new slot binds its gain", [&] { snapshots->addSnapshotRow(); });
    run ("snapshot row: a second slot binds its gain", [&] { snapshots->addSnapshotRow(); });
    run ("snapshot slot move", [&] { snapshots->moveTile (0, 1); });
    snapshots->row.gainTile.setSize (80, 80);
    for (const auto& gesture : tileGestures())
        run (juce::String ("snapshot GAIN: ") + gesture.name, [&] { gesture.perform (*this, snapshots->row.gainTile); });

    EXPECT_GT (audit.writesInside, 10);
    EXPECT_EQ (faultsText (audit), "");
}

TEST_F (AuditRig, ATapOnADockCopyDoesWhatATapOnItsSourceDoes)
{
    ASSERT_NE (window, nullptr);
    for (auto* control : pinnableControls (*this))
        if (auto* tile = dynamic_cast<ParameterControl*> (control); tile != nullptr && tile->getValueBox().onToggleMark)
            tile->getValueBox().onToggleMark();
    content().dock.refresh();

    // A tap on a choice tile opens the list and writes nothing; so does a tap on its copy.
    int choiceCopies = 0;
    for (size_t i = 0; i < content().dock.getItems().size(); ++i)
    {
        const auto& item = content().dock.getItems()[i];
        auto* source = dynamic_cast<ParameterControl*> (item.source.getComponent());
        auto* copy = dynamic_cast<ParameterControl*> (item.clone.get());
        if (source == nullptr || copy == nullptr || ! source->isVisible() || source->getWidth() <= 0
            || ! source->isInteractionEnabled())
            continue;
        SCOPED_TRACE (nameOf (*source));
        const auto tapOpensList = [this] (ParameterControl& tile)
        {
            auto* parameter = tile.getParameter();
            const auto before = parameter != nullptr ? parameter->getValue() : 0.0f;
            Pointer (environment, tile.getValueBox()).click ({ 40.0f, 40.0f });
            const auto opened = content().getChoicePopup() != nullptr;
            if (opened)
                EXPECT_EQ (parameter != nullptr ? parameter->getValue() : 0.0f, before) << "the tap that opened the list wrote";
            if (auto* popup = content().getChoicePopup())
                popup->completeClose();
            panel().dismissParameterEditors();
            settle();
            return opened;
        };
        const auto sourceOpens = tapOpensList (*source);
        if (sourceOpens)
            ++choiceCopies;
        EXPECT_EQ (tapOpensList (*copy), sourceOpens);
    }
    EXPECT_GE (choiceCopies, 10);
}
