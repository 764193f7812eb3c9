// Value tiles deleted by their owners from inside their own callbacks (the editor and the settings
// window rebuild their tiles from them). Run under AddressSanitizer by the CI's sanitizer check
// (suites ending in Lifetime): a read of the deleted tile or its slider fails there.
#include "ControlsTestSupport.h"
#include "ui/ParameterControl.h"
#include "widgets/EditorTestSupport.h"

namespace
{
using namespace wek::test;

// The fixture keeps the tile under test in control, so a callback installed through deleter() can
// destroy it mid-event.
struct ParameterControlLifetime : ::testing::Test
{
    wek::ui::SimulatedUiEnvironment environment;
    SimulatedWindow window { environment };
    PluginProcessor processor;
    HostRecorder host { processor };
    std::unique_ptr<ParameterControl> control;
    // Counts deletions made from callbacks; each case expects exactly 1.
    int deletions = 0;

    // These checks run after every test. 100 ms of simulated time lets pending timers fire once
    // the tile is gone, and the hiddenValueDrags counter must be back at 0 (it is then reset for
    // the next test). Every recorded parameter must also have as many gesture begins as ends.
    ~ParameterControlLifetime() override
    {
        control.reset();
        environment.advance (100);
        EXPECT_EQ (wek::ui::hiddenValueDrags, 0);
        wek::ui::hiddenValueDrags = 0;
        for (const auto& e : host.events)
        {
            const auto kinds = host.kindsFor (e.id);
            EXPECT_EQ (kinds.retainCharacters ("b").length(), kinds.retainCharacters ("e").length()) << e.id << " " << kinds;
        }
    }

    // Builds a fresh tile on baseId, either as an 80 by 80 square or as a 200 by 24 strip.
    // Recorded events are cleared so only the test's own actions count.
    ParameterControl& make (const char* baseId, bool square)
    {
        control = std::make_unique<ParameterControl> (processor.parameters, baseId, "Caption",
                                                      [] (double v) { return juce::String (v, 2); });
        if (square)
            control->setSquareStyle (true);
        window.add (*control, square ? juce::Rectangle<int> (10, 10, 80, 80) : juce::Rectangle<int> (10, 10, 200, 24));
        host.events.clear();
        return *control;
    }

    // The returned callback counts one deletion and destroys the tile from inside whichever
    // callback it is installed in.
    std::function<void()> deleter()
    {
        return [this] {
            ++deletions;
            control.reset();
        };
    }

    void expectDeletedOnceWithGesture (const char* id)
    {
        EXPECT_EQ (deletions, 1);
        EXPECT_EQ (control, nullptr);
        // "bve" is one begin, one value change and one end, so the gesture still closes after the
        // callback deleted its tile.
        EXPECT_EQ (host.kindsFor (id), "bve");
    }
};

TEST_F (ParameterControlLifetime, StepThatDeletesTheTile)
{
    for (const bool fromDiscreteChange : { false, true })
    {
        SCOPED_TRACE (fromDiscreteChange ? "onDiscreteChange" : "onValueChange");
        deletions = 0;
        setReal (processor, "spec/freq/clear-on-play", 0.0f);
        auto& tile = make ("spec/freq/clear-on-play", true);
        (fromDiscreteChange ? tile.onDiscreteChange : tile.onValueChange) = deleter();
        // A click on the square boolean tile steps the value from 0 to 1.
        Pointer (environment, tile.getValueBox()).click ({ 40, 40 });
        expectDeletedOnceWithGesture ("spec/freq/clear-on-play");
        EXPECT_EQ (real (processor, "spec/freq/clear-on-play"), 1.0f);
    }
}

TEST_F (ParameterControlLifetime, ResetThatDeletesTheTile)
{
    for (const bool fromDiscreteChange : { false, true })
    {
        SCOPED_TRACE (fromDiscreteChange ? "onDiscreteChange" : "onValueChange");
        deletions = 0;
        setReal (processor, "corr/phase/avg-time", 900.0f);
        auto& tile = make ("corr/phase/avg-time", true);
        (fromDiscreteChange ? tile.onDiscreteChange : tile.onValueChange) = deleter();
        Pointer pointer (environment, tile.getValueBox());
        pointer.press ({ 40, 40 });
        // Holding for 500 ms before release resets the value from 900 to 500, as the check below
        // expects.
        environment.advance (500);
        pointer.release ({ 40, 40 });
        expectDeletedOnceWithGesture ("corr/phase/avg-time");
        EXPECT_EQ (real (processor, "corr/phase/avg-time"), 500.0f);
    }
}

TEST_F (ParameterControlLifetime, BooleanClickThatDeletesThePlainTile)
{
    setReal (processor, "spec/freq/clear-on-play", 0.0f);
    auto& tile = make ("spec/freq/clear-on-play", false);
    tile.onValueChange = deleter();
    // Calls the value box's onClick handler directly, as a button click would.
    tile.getValueBox().onClick();
    expectDeletedOnceWithGesture ("spec/freq/clear-on-play");
}

TEST_F (ParameterControlLifetime, DragThatDeletesTheTile)
{
    auto& tile = make ("corr/phase/avg-time", true);
    tile.onValueChange = deleter();
    Pointer pointer (environment, tile.getValueBox());
    pointer.press ({ 40, 40 });
    // Two upward drags of 10 pixels each change the value while the tile is deleted.
    pointer.dragTo ({ 40, 30 });
    pointer.dragTo ({ 40, 20 });
    expectDeletedOnceWithGesture ("corr/phase/avg-time");
}

TEST_F (ParameterControlLifetime, TypedCommitThatDeletesTheTile)
{
    auto& tile = make ("corr/phase/avg-time", false);
    tile.onValueChange = deleter();
    tile.getValueBox().showEditor();
    auto* editor = tile.getValueBox().getValueEditor();
    ASSERT_NE (editor, nullptr);
    // Typing 700 and pressing return commits the value through the text editor.
    editor->insertTextAtCaret ("700");
    pressKey (*editor, juce::KeyPress::returnKey);
    expectDeletedOnceWithGesture ("corr/phase/avg-time");
    EXPECT_EQ (real (processor, "corr/phase/avg-time"), 700.0f);
}

TEST_F (ParameterControlLifetime, CtrlWheelThatDeletesThePlainTile)
{
    auto& tile = make ("corr/phase/avg-time", false);
    tile.onValueChange = deleter();
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.25f;
    auto& box = tile.getValueBox();
    // A wheel step with ctrl held changes the plain tile's value.
    box.mouseWheelMove (mouseEventAt (box, { 40, 12 }, Mods (Mods::ctrlModifier)), wheel);
    expectDeletedOnceWithGesture ("corr/phase/avg-time");
}

TEST_F (ParameterControlLifetime, MarkingAndLongPressThatDeleteTheTile)
{
    struct Case
    {
        const char* name;
        bool square;
        std::function<void (ParameterControlLifetime&)> act;
    };
    // Each case triggers either the marking action or onLongPress. Both delete the tile, so
    // deletions must end at 1, and no gesture pattern is checked.
    const Case cases[] = {
        { "right press on the tile", true,
          [] (ParameterControlLifetime& f) { Pointer (f.environment, f.control->getValueBox()).click ({ 40, 40 }, Mods::rightButtonModifier); } },
        { "right press on the slot strip", true,
          [] (ParameterControlLifetime& f) {
              Pointer (f.environment, f.control->getValueBox().slotIndicator).click ({ 5, 5 }, Mods::rightButtonModifier);
          } },
        { "long press on the caption", false,
          [] (ParameterControlLifetime& f) {
              Pointer (f.environment, *f.control).press ({ 20, 12 });
              f.environment.advance (500);
              // The button is released through the environment because the Pointer was a temporary
              // that no longer exists.
              f.environment.setButtonDown (false);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        deletions = 0;
        auto& tile = make ("corr/phase/avg-time", c.square);
        tile.setMarking ([] { return false; }, deleter());
        tile.onLongPress = [this] (ParameterControl&) { deleter()(); };
        c.act (*this);
        EXPECT_EQ (deletions, 1);
        EXPECT_EQ (control, nullptr);
    }
}
} // namespace
