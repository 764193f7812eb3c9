#include "EditorTestSupport.h"

#include "ui/Palette.h"

#include <cmath>

namespace
{
using namespace wek::test;
using wek::ui::NumericValueBox;

using ValueEditorTypeIn = ValueEditorFixture;

TEST_F (ValueEditorTypeIn, OpensOverTheBoxWithTheValueInCapitalsFullySelected)
{
    slider.textFromValueFunction = [] (double v) { return juce::String (v, 1) + " db"; };
    slider.setValue (-6.0, juce::sendNotificationSync);
    rig.resetCounts();
    std::vector<bool> shown;
    plain.onEditorVisibilityChanged = [&] (bool visible) { shown.push_back (visible); };

    auto& editor = open (plain);
    EXPECT_EQ (editor.getText(), "-6.0 DB");
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 7));
    EXPECT_TRUE (editor.isCurrentlyModal (false));
    EXPECT_EQ (editor.getParentComponent(), &plain);
    EXPECT_EQ (editor.getWidth(), plain.getWidth());
    EXPECT_EQ (editor.getX(), 0);
    EXPECT_FALSE (plain.canAdjust());
    EXPECT_EQ (editor.getNumericControl(), &slider);
    EXPECT_FALSE (editor.squareStyle);
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), wek::ui::white);
    EXPECT_EQ (shown, std::vector<bool> { true });
    plain.showEditor();   // a second call opens nothing new
    EXPECT_EQ (plain.getValueEditor(), &editor);

    plain.hideEditor (true);
    EXPECT_EQ (plain.getEditor(), nullptr);
    EXPECT_EQ (shown, (std::vector<bool> { true, false }));
    expectGestures (0);

    // The tile's editor draws dark text over the white caption area, without indents.
    tile.onReset = [&] { ++resets; };
    auto& tileEditor = open (tile);
    EXPECT_TRUE (tileEditor.squareStyle);
    EXPECT_TRUE (static_cast<bool> (tileEditor.getProperties()["squareValueEditor"]));
    EXPECT_EQ (tileEditor.getBounds(), tile.getLocalBounds());
    EXPECT_EQ (tileEditor.getLeftIndent(), 0);
    EXPECT_EQ (tileEditor.findColour (juce::TextEditor::textColourId), wek::ui::background);
    ASSERT_TRUE (tileEditor.onReset);
    tileEditor.onReset();
    EXPECT_EQ (resets, 1);
}

TEST_F (ValueEditorTypeIn, ReturnCommitsTheParsedClampedValueAsOneGesture)
{
    struct Case
    {
        const char* typed;
        float expected;
    };
    const Case cases[] = {
        { "-12.5", -12.5f },
        { "3", 3.0f },
        { "999", 12.0f },      // clamped to the maximum
        { "-1000", -60.0f },   // clamped to the minimum
        { " 7 ", 7.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        slider.setValue (0.0, juce::sendNotificationSync);
        rig.resetCounts();
        auto& editor = open (plain);
        editor.insertTextAtCaret (c.typed);   // replaces the selected value
        EXPECT_EQ (rig.valueChanges, 0);      // nothing is written while typing
        pressKey (editor, juce::KeyPress::returnKey);
        EXPECT_EQ (plain.getEditor(), nullptr);
        EXPECT_NEAR (gain(), c.expected, 1.0e-4f);
        expectGestures (1);
        EXPECT_EQ (rig.valueChanges, 1);
    }
}

TEST_F (ValueEditorTypeIn, EscapeAndUnchangedTextWriteNothing)
{
    slider.setValue (-3.0, juce::sendNotificationSync);
    rig.resetCounts();

    auto& editor = open (plain);
    editor.insertTextAtCaret ("5");
    pressKey (editor, juce::KeyPress::escapeKey);
    EXPECT_EQ (plain.getEditor(), nullptr);
    EXPECT_FLOAT_EQ (gain(), -3.0f);

    // The slider's own text in capitals, committed as it is.
    auto& unchanged = open (plain);
    pressKey (unchanged, juce::KeyPress::returnKey);
    EXPECT_EQ (plain.getEditor(), nullptr);
    expectGestures (0);
    EXPECT_EQ (rig.valueChanges, 0);

    // Owners close with discard when they rebind or hide the box.
    auto& rebinding = open (plain);
    rebinding.insertTextAtCaret ("-20");
    plain.setInteractionEnabled (false);
    EXPECT_EQ (plain.getEditor(), nullptr);
    EXPECT_FLOAT_EQ (gain(), -3.0f);
    expectGestures (0);
}

TEST_F (ValueEditorTypeIn, LowerCaseSliderTextIsWrittenAgainOnCommit)
{
    // The editor shows "-3.0 DB"; the slider's text is "-3.0 db", so the texts differ and the
    // parsed value is written once more, as one gesture.
    slider.textFromValueFunction = [] (double v) { return juce::String (v, 1) + " db"; };
    slider.setValue (-3.0, juce::sendNotificationSync);
    rig.resetCounts();
    auto& editor = open (plain);
    pressKey (editor, juce::KeyPress::returnKey);
    expectGestures (1);
    EXPECT_FLOAT_EQ (gain(), -3.0f);
}

TEST_F (ValueEditorTypeIn, TextThatParsesToNoFiniteNumberWritesNothing)
{
    // The parameter's parser reads NaN (its range clamps infinities); a plain number parser, as a
    // slider may have, also reads infinities and overflowing exponents.
    const auto parameterParser = slider.valueFromTextFunction;
    const std::function<double (const juce::String&)> plainParser = [] (const juce::String& t) { return t.getDoubleValue(); };
    struct Case
    {
        const char* typed;
        bool plain;
    };
    const Case cases[] = {
        { "nan", false }, { "-NaN", false }, { "nan", true }, { "inf", true }, { "-inf", true }, { "1e999", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + (c.plain ? " plain" : " parameter"));
        slider.valueFromTextFunction = c.plain ? plainParser : parameterParser;
        slider.setValue (-3.0, juce::sendNotificationSync);
        rig.resetCounts();
        auto& editor = open (plain);
        editor.insertTextAtCaret (c.typed);
        const auto text = editor.getText();
        EXPECT_EQ (text, uppercaseText (c.typed));
        // The parser really yields a non-finite number: the guard is what keeps it out.
        ASSERT_FALSE (std::isfinite (slider.getValueFromText (text)));
        pressKey (editor, juce::KeyPress::returnKey);
        EXPECT_EQ (plain.getEditor(), nullptr);
        expectGestures (0);
        EXPECT_EQ (rig.valueChanges, 0);
        EXPECT_FLOAT_EQ (gain(), -3.0f);
        EXPECT_TRUE (std::isfinite (slider.getValue()));
    }

    // A finite number through the plain parser is still clamped and written.
    slider.valueFromTextFunction = plainParser;
    rig.resetCounts();
    auto& editor = open (plain);
    editor.insertTextAtCaret ("1e30");
    pressKey (editor, juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ (gain(), 12.0f);
    expectGestures (1);
}

TEST_F (ValueEditorTypeIn, APressOutsideCommitsUnlessBlank)
{
    juce::TextButton button ("OTHER");
    screen.add (button, { 200, 200, 60, 24 });
    slider.setValue (-3.0, juce::sendNotificationSync);
    rig.resetCounts();

    // Blank text: the background press discards.
    auto& blank = open (plain);
    blank.insertTextAtCaret ("   ");
    mouseAt ({ 300, 150 });
    EXPECT_TRUE (blank.canModalEventBeSentToComponent (&screen.window));
    blank.inputAttemptWhenModal();
    EXPECT_EQ (plain.getEditor(), nullptr);
    expectGestures (0);

    // A press on another control is blocked: it reaches the control only once the editor closed.
    auto& typed = open (plain);
    typed.insertTextAtCaret ("-9");
    mouseAt ({ 210, 210 });
    EXPECT_FALSE (typed.canModalEventBeSentToComponent (&button));

    // Components that count as background: the window, a bare juce::Component, a viewport, a
    // component carrying the property.
    juce::Label marked, unmarked;
    marked.getProperties().set ("emptyEditorBackground", true);
    juce::Viewport viewport;
    juce::Component bare;
    for (auto* c : std::initializer_list<juce::Component*> { &marked, &viewport, &bare, &unmarked })
        screen.add (*c, { 0, 0, 10, 10 });
    for (auto* c : std::initializer_list<juce::Component*> { &marked, &viewport, &bare })
        EXPECT_TRUE (typed.canModalEventBeSentToComponent (c));
    EXPECT_FALSE (typed.canModalEventBeSentToComponent (&unmarked));
    EXPECT_FALSE (typed.canModalEventBeSentToComponent (&plain));

    // The blocked press commits, as a press on empty background does.
    mouseAt ({ 210, 210 });
    typed.inputAttemptWhenModal();
    EXPECT_EQ (plain.getEditor(), nullptr);
    EXPECT_FLOAT_EQ (gain(), -9.0f);
    expectGestures (1);

    // A press on the background passed on by the desktop listener commits.
    auto& passed = open (plain);
    passed.insertTextAtCaret ("-6");
    mouseAt ({ 300, 150 });
    passed.externalListener.mouseDown (mouseEventAt (screen.window, { 300, 150 }, Mods (Mods::leftButtonModifier)));
    EXPECT_EQ (plain.getEditor(), nullptr);
    EXPECT_FLOAT_EQ (gain(), -6.0f);
    expectGestures (2);
}

TEST_F (ValueEditorTypeIn, OnlyUnsteppedEnabledBoxesOpen)
{
    plain.setStepCount (1);
    plain.showEditor();
    EXPECT_EQ (plain.getEditor(), nullptr);
    plain.setStepCount (0);

    plain.setInteractionEnabled (false);
    plain.showEditor();
    EXPECT_EQ (plain.getEditor(), nullptr);
    plain.setInteractionEnabled (true);

    screen.window.setEnabled (false);
    plain.showEditor();
    EXPECT_EQ (plain.getEditor(), nullptr);
    screen.window.setEnabled (true);

    // A click on the box opens it.
    Pointer pointer (environment, plain);
    pointer.click ({ 30, 12 });
    EXPECT_NE (plain.getValueEditor(), nullptr);
}

TEST_F (ValueEditorTypeIn, PlainMarkerDragsWithoutCtrlWhileOpenAndRefreshesTheText)
{
    slider.setValue (-24.0, juce::sendNotificationSync);   // the middle of the range: marker at x + 28
    rig.resetCounts();
    auto& editor = open (plain);

    // The marker sticks out 4 px above the box, over the window: the press there is let through
    // and reaches the editor through its desktop listener.
    const juce::Point<int> onMarker { 20 + 28 + 2, 40 - 3 };
    mouseAt (onMarker);
    EXPECT_TRUE (editor.canModalEventBeSentToComponent (&screen.window));
    juce::Label elsewhere;
    screen.add (elsewhere, { 0, 0, 10, 10 });
    EXPECT_TRUE (editor.canModalEventBeSentToComponent (&elsewhere));   // the mouse is on the marker
    mouseAt ({ 5, 5 });
    EXPECT_FALSE (editor.canModalEventBeSentToComponent (&elsewhere));

    const auto down = onMarker.toFloat();
    auto& window = screen.window;
    editor.externalListener.mouseDown (mouseEventAt (window, down, Mods (Mods::leftButtonModifier), 1, false, down));
    ASSERT_TRUE (editor.isGestureLive());
    EXPECT_EQ (editor.pressedComponent.get(), &window);
    mouseAt ({ 0, 0 });
    EXPECT_TRUE (editor.canModalEventBeSentToComponent (&window));   // the pressed component keeps its events
    const auto moved = down + juce::Point<float> (14.0f, 0.0f);
    editor.externalListener.mouseDrag (mouseEventAt (window, moved, Mods (Mods::leftButtonModifier), 1, true, down));
    // 14 px at 20 / 56 px of travel per range, at 0.05: 0.25 of the range, 18 dB.
    EXPECT_NEAR (gain(), -24.0f + 18.0f, 1.0e-3f);
    EXPECT_EQ (editor.getText(), uppercaseText (slider.getTextFromValue (slider.getValue())));
    EXPECT_EQ (editor.getHighlightedRegion().getLength(), editor.getTotalNumChars());
    editor.externalListener.mouseUp (mouseEventAt (window, moved, Mods(), 1, true, down));
    EXPECT_FALSE (editor.isGestureLive());
    expectGestures (1);
    EXPECT_EQ (plain.getValueEditor(), &editor);   // still open

    // The wheel over an open editor of a box with its range shown does nothing.
    editor.mouseWheelMove (mouseEventAt (editor, { 10, 10 }, Mods (Mods::ctrlModifier)), { 0.0f, 1.0f, false, false, false });
    expectGestures (1);
}

TEST_F (ValueEditorTypeIn, TileThumbDragsWhileOpenAndAHoldResetsKeepingTheCaret)
{
    // Short texts, so that the reset's shorter text clamps the caret.
    slider.textFromValueFunction = [] (double v) { return v == 0.0 ? juce::String ("0") : juce::String (v, 1); };
    slider.setValue (-60.0, juce::sendNotificationSync);
    rig.resetCounts();
    tile.onReset = [&] {
        ++resets;
        slider.setValue (0.0, juce::sendNotificationSync);
    };
    auto& editor = open (tile);

    // The thumb sits at (3, 3) at the minimum; a horizontal drag of 3 px locks, then 61 px is half.
    Pointer pointer (environment, editor);
    pointer.press ({ 8, 8 });
    ASSERT_TRUE (editor.thumbDrag.isLive());
    pointer.dragTo ({ 11, 8 });
    pointer.dragTo ({ 11 + 61, 8 });
    EXPECT_NEAR (gain(), -24.0f, 1.0e-3f);
    EXPECT_EQ (editor.getText(), uppercaseText (slider.getTextFromValue (slider.getValue())));
    pointer.release ({ 11 + 61, 8 });
    environment.advance (100);
    expectGestures (1);
    EXPECT_FALSE (editor.isGestureLive());

    // A 500 ms hold in the text area arms the reset; the prompt covers the text.
    EXPECT_EQ (editor.getText(), "-24.0");
    const auto textCentre = editor.textArea().getCentre().toFloat();
    const auto caretAtRelease = editor.getTextIndexAt (textCentre.roundToInt());
    ASSERT_GE (caretAtRelease, 2);
    pointer.press (textCentre);
    environment.advance (500);
    ASSERT_TRUE (editor.holdTimer.armed);
    juce::Image image (juce::Image::ARGB, 80, 80, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }
    const auto textArea = editor.textArea();
    EXPECT_EQ (rgbAt (image, textArea.getX() + 1, textArea.getY() + 1), wek::ui::dark.getARGB() & 0xffffffu);
    bool prompt = false;
    for (int y = textArea.getY(); y < textArea.getBottom(); ++y)
        for (int x = textArea.getX(); x < textArea.getRight(); ++x)
            prompt = prompt || isInk (image, x, y, wek::ui::dark);
    EXPECT_TRUE (prompt);

    pointer.release (textCentre);
    EXPECT_EQ (resets, 1);
    EXPECT_FLOAT_EQ (gain(), 0.0f);
    EXPECT_EQ (editor.getText(), "0");
    EXPECT_EQ (editor.getCaretPosition(), 1);   // where the release put it, clamped to the new text
    EXPECT_TRUE (editor.getHighlightedRegion().isEmpty());
}
} // namespace
