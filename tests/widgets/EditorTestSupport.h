#pragma once

#include "ui/GestureTestSupport.h"
#include "ui/Text.h"
#include "ui/ValueEditor.h"

#include <gtest/gtest.h>

namespace wek::test
{
/** Delivers pending asynchronous messages (Return and Escape of a text editor, pop-up results,
    the label's end-of-editing call). */
inline void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

/** Presses a key on a text editor as the keyboard would and lets its posted result run. */
inline void pressKey (juce::TextEditor& editor, int keyCode)
{
    editor.keyPressed (juce::KeyPress (keyCode));
    deliverMessages();
}

/** A slider attached to the rig's "gain" parameter (-60..12 dB) and a simulated window. */
struct GainRig
{
    ui::SimulatedUiEnvironment environment;
    ParameterRig rig;
    juce::Slider slider;
    juce::SliderParameterAttachment attachment { rig.parameter ("gain"), slider };
    SimulatedWindow screen { environment };
};

/** A value box over the rig's "gain" parameter (-60..12 dB) in a simulated window, which a test
    may delete in the middle of anything; at the end no cursor stays hidden and every gesture the
    host saw begin has ended. */
struct BoxLifetimeFixture : ::testing::Test, GainRig
{
    std::unique_ptr<ui::NumericValueBox> box = std::make_unique<ui::NumericValueBox> (slider);

    BoxLifetimeFixture() { rig.resetCounts(); }
    ~BoxLifetimeFixture() override
    {
        box.reset();
        environment.advance (100);
        EXPECT_EQ (ui::hiddenValueDrags, 0);
        EXPECT_EQ (rig.gestureBegins, rig.gestureEnds);
        ui::hiddenValueDrags = 0;
    }
};

/** A plain value box of 60 x 24 at (20, 40) and a square tile of 80 x 80 at (120, 20) in a simulated
    window, both over the rig's "gain" parameter (-60..12 dB). */
struct ValueEditorFixture : ::testing::Test, GainRig
{
    ui::NumericValueBox plain { slider };
    ui::NumericValueBox tile { slider };
    int resets = 0;

    ValueEditorFixture()
    {
        tile.setSquareStyle ([] { return juce::String ("GAIN"); });
        tile.setSlotIndicatorVisible (false);
        screen.add (plain, { 20, 40, 60, 24 });
        screen.add (tile, { 120, 20, 80, 80 });
        rig.resetCounts();
    }
    ~ValueEditorFixture() override
    {
        plain.hideEditor (true);
        tile.hideEditor (true);
        EXPECT_EQ (ui::hiddenValueDrags, 0);
        ui::hiddenValueDrags = 0;
    }

    /** The gain in dB as the parameter holds it. */
    float gain() { return rig.parameter ("gain").convertFrom0to1 (rig.parameter ("gain").getValue()); }

    /** Opens the box's editor and returns it. */
    ui::ValueEditor& open (ui::NumericValueBox& box)
    {
        box.showEditor();
        auto* editor = box.getValueEditor();
        if (editor == nullptr)
            throw std::runtime_error ("the value editor did not open");
        return *editor;
    }

    /** Moves the simulated mouse to a point in window coordinates. */
    void mouseAt (juce::Point<int> windowPoint) { environment.moveMouse (screen.window.localPointToGlobal (windowPoint).toFloat()); }

    void expectGestures (int count)
    {
        EXPECT_EQ (rig.gestureBegins, count);
        EXPECT_EQ (rig.gestureEnds, count);
        EXPECT_FALSE (rig.changeOutsideGesture);
    }
};
} // namespace wek::test
