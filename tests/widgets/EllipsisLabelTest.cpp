#include "EditorTestSupport.h"

#include "ui/EllipsisLabel.h"
#include "ui/Font.h"
#include "ui/Palette.h"

namespace
{
using namespace wek::test;
using wek::ui::EllipsisLabel;

/** A label of 120 x 24 at (20, 20) in a simulated window, editable on a single click. */
struct LabelInWindow : ::testing::Test
{
    wek::ui::SimulatedUiEnvironment environment;
    SimulatedWindow screen { environment };
    EllipsisLabel label;
    std::vector<bool> editing;

    LabelInWindow()
    {
        label.setFont (wek::ui::makeFont());
        label.setText ("gain", juce::dontSendNotification);
        label.setEditable (true, false, false);
        label.onEditingChanged = [this] (bool e) { editing.push_back (e); };
        screen.add (label, { 20, 20, 120, 24 });
    }
    ~LabelInWindow() override { label.hideEditor (true); }

    juce::Image render()
    {
        auto image = filledImage (label.getWidth(), label.getHeight(), juce::Colours::red);
        juce::Graphics g (image);
        label.paintEntireComponent (g, true);
        return image;
    }
};

/** The vertical centre of the rows that hold ink of a colour different from the background. */
float inkCentreY (const juce::Image& image, juce::Colour background)
{
    int top = -1, bottom = -1;
    for (int y = 1; y < image.getHeight() - 1; ++y)
        for (int x = 2; x < image.getWidth() - 2; ++x)
            if (isInk (image, x, y, background))
            {
                top = top < 0 ? y : top;
                bottom = y;
            }
    return top < 0 ? -1.0f : (static_cast<float> (top) + static_cast<float> (bottom) + 1.0f) / 2.0f;
}

TEST_F (LabelInWindow, PaintsItsTextInCapitalsOnItsBackgroundWithAFrame)
{
    label.setColour (juce::Label::outlineColourId, wek::ui::light);
    const auto image = render();
    EXPECT_EQ (rgbAt (image, 0, 12), wek::ui::light.getARGB() & 0xffffffu);   // frame
    EXPECT_EQ (rgbAt (image, 2, 2), wek::ui::dark.getARGB() & 0xffffffu);     // background
    EXPECT_GT (inkCentreY (image, wek::ui::dark), 0.0f);

    // The capitals are drawn, not the lower-case text.
    juce::Image capitals = filledImage (120, 24, wek::ui::dark);
    {
        juce::Graphics g (capitals);
        g.setColour (juce::Colours::white);
        g.setFont (wek::ui::makeFont());
        g.drawText ("GAIN", juce::Rectangle<int> (0, 0, 120, 24).reduced (5, 1), juce::Justification::centredLeft, false);
    }
    int differing = 0;
    for (int y = 2; y < 22; ++y)
        for (int x = 2; x < 118; ++x)
            differing += image.getPixelAt (x, y) != capitals.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    label.hideWhenEmpty = true;
    label.setText ({}, juce::dontSendNotification);
    const auto empty = render();
    EXPECT_EQ (rgbAt (empty, 0, 12), 0xff0000u);   // nothing at all, not even the frame
    EXPECT_EQ (rgbAt (empty, 60, 12), 0xff0000u);
}

TEST_F (LabelInWindow, TooWideTextScrollsAndAsksForFrames)
{
    render();
    EXPECT_EQ (environment.pendingCalls(), 0);

    label.setText ("a text far too wide for this label", juce::dontSendNotification);
    const auto first = render();
    EXPECT_TRUE (label.marqueeRepaintPending);
    EXPECT_EQ (environment.pendingCalls(), 1);
    render();   // one pending request at a time
    EXPECT_EQ (environment.pendingCalls(), 1);
    environment.advance (250);
    EXPECT_FALSE (label.marqueeRepaintPending);
    const auto later = render();
    int differing = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 120; ++x)
            differing += first.getPixelAt (x, y) != later.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 20);
}

TEST_F (LabelInWindow, EditableLabelBlendsItsHoverIn)
{
    environment.moveMouse (label.localPointToGlobal (juce::Point<float> (60, 12)));
    render();                   // starts the 50 ms entry delay
    environment.advance (60);
    const auto hovered = render();
    EXPECT_EQ (rgbAt (hovered, 3, 3), 0xbbbbbbu);
    EXPECT_GT (inkCentreY (hovered, juce::Colour (0xffbbbbbb)), 0.0f);

    // A label that is not editable fades the hover out (20 ms).
    label.setEditable (false, false, false);
    render();
    environment.advance (30);
    EXPECT_EQ (rgbAt (render(), 3, 3), wek::ui::dark.getARGB() & 0xffffffu);
}

TEST_F (LabelInWindow, EditsInCapitalsOverThePaintedTextUntilReturnEscapeOrAClickElsewhere)
{
    label.setBorderSize ({ 1, 5, 1, 0 });
    label.showEditor();
    auto* editor = dynamic_cast<wek::ui::CopyPasteTextEditor*> (label.getCurrentTextEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "GAIN");
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 4));
    EXPECT_EQ (editing, std::vector<bool> { true });
    EXPECT_EQ (editor->getLeftIndent(), 2);   // right border below 2
    EXPECT_EQ (editor->getBorder(), juce::BorderSize<int> (1, 5, 1, 0));
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId).getAlpha(), 0);

    // The middle of the edited text sits on the middle of the painted text area.
    const auto text = editor->getTextBounds ({ 0, 4 }).getBounds();
    EXPECT_NEAR (editor->getY() + text.getY() + text.getHeight() / 2.0f, 1 + 22 / 2.0f, 1.0f);

    // Typing while the label has no focus does not end editing (the library would commit).
    editor->insertTextAtCaret ("level");
    EXPECT_EQ (label.getCurrentTextEditor(), editor);
    EXPECT_EQ (editor->getText(), "LEVEL");

    // A white frame shows around the label while it is edited.
    EXPECT_EQ (rgbAt (render(), 0, 12), 0xffffffu);

    // A click on another control commits (the click then goes on to the control), as one on
    // empty background does.
    juce::TextButton button ("B");
    screen.add (button, { 200, 200, 40, 20 });
    environment.moveMouse ({ 210, 210 });
    label.inputAttemptWhenModal();
    EXPECT_EQ (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (label.getText(), "LEVEL");
    EXPECT_EQ (editing, std::vector<bool> { true });   // false follows through the message queue
    deliverMessages();
    EXPECT_EQ (editing, (std::vector<bool> { true, false }));

    // With a right border of 5 the editor's right border is 3 and there is no indent; Escape
    // discards.
    label.setBorderSize ({ 1, 5, 1, 5 });
    label.showEditor();
    editor = dynamic_cast<wek::ui::CopyPasteTextEditor*> (label.getCurrentTextEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getLeftIndent(), 0);
    EXPECT_EQ (editor->getBorder().getRight(), 3);
    editor->insertTextAtCaret ("x");
    pressKey (*editor, juce::KeyPress::escapeKey);
    EXPECT_EQ (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (label.getText(), "LEVEL");
    deliverMessages();
    EXPECT_EQ (editing, (std::vector<bool> { true, false, true, false }));
}

TEST_F (LabelInWindow, EndOfEditingCallIsDroppedOnceTheLabelIsGone)
{
    auto owned = std::make_unique<EllipsisLabel>();
    int calls = 0;
    owned->onEditingChanged = [&] (bool) { ++calls; };
    screen.add (*owned, { 0, 0, 50, 20 });
    owned->showEditor();
    owned->hideEditor (false);
    EXPECT_EQ (calls, 1);
    owned.reset();
    deliverMessages();
    EXPECT_EQ (calls, 1);
}
} // namespace
