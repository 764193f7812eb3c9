/*
 * Tests the two animation layers over an editor and the animation settings panel.
 * showAnimationLayers creates the backdrop and overlay on the first show that turns them on, keeps
 * them afterwards, and stacks them above the editor's other children. layOutAnimationLayers keeps
 * their bounds and stacking after resizes or new children. Further tests check that only left and
 * right presses on the artwork reach the owner's callbacks, that the backdrop never takes clicks,
 * and that the panel lays out square tiles and hands long presses, choice clicks and editor
 * visibility to its owner.
 */
#include "editor/Animation.h"
#include "processor/PluginProcessor.h"
#include "ui/EditorBackground.h"
#include "ui/ParameterControl.h"
#include "ui/SimulatedUiEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Builds a mouse-down at (5, 5) with the given buttons, with the component as both event and
// originating component and a click count of 1, so a handler sees a plain single press on that
// component.
juce::MouseEvent press (juce::Component& on, juce::ModifierKeys buttons)
{
    const juce::Point<float> position (5.0f, 5.0f);
    return { juce::Desktop::getInstance().getMainMouseSource(), position, buttons, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &on, &on, juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false };
}

const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
const auto middleButton = juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier);

/** An editor-sized parent with the processor's parameters and the shared settings record. */
struct LayersRig
{
    // At 400 x 300, the layers' 2-pixel inset gives (2, 2, 396, 296).
    LayersRig() { editor.setBounds (0, 0, 400, 300); }

    // The rig's unique_ptrs are passed in so the first show can create the layers into them. The
    // two lambdas count the overlay's left and right click callbacks.
    bool show (bool on)
    {
        return showAnimationLayers (editor, backdrop, overlay, on, processor.parameters, settings,
                                    [this] { ++leftClicks; }, [this] { ++rightClicks; });
    }

    wek::ui::SimulatedUiEnvironment environment;
    PluginProcessor processor;
    juce::Component editor;
    juce::Component page;
    // Shared with the overlay, which loads the parameters into it when created.
    std::shared_ptr<AnimationSettings> settings = std::make_shared<AnimationSettings>();
    std::unique_ptr<AnimationBackdrop> backdrop;
    std::unique_ptr<AnimationOverlay> overlay;
    int leftClicks = 0, rightClicks = 0;
};

TEST (AnimationLayers, AreMadeOnTheFirstShowAndKeptHiddenAfterwards)
{
    LayersRig rig;
    rig.editor.addAndMakeVisible (rig.page);
    EXPECT_FALSE (rig.show (false));
    EXPECT_EQ (rig.overlay, nullptr);
    EXPECT_EQ (rig.backdrop, nullptr);

    // A normalised 0 sets colour index 0, unlike the default 9, so the check below shows the new
    // overlay loaded the current parameters.
    rig.processor.parameters.getParameter ("animation-burning-film-color")->setValueNotifyingHost (0.0f);
    ASSERT_TRUE (rig.show (true));
    ASSERT_NE (rig.overlay, nullptr);
    ASSERT_NE (rig.backdrop, nullptr);
    EXPECT_EQ (rig.settings->colourIndex.load(), 0) << "the overlay loads the settings when it is made";
    const auto* overlay = rig.overlay.get();

    // 400 x 300 shrunk by 2 on each side gives 396 x 296. The artwork fills the overlay from its
    // local origin.
    const juce::Rectangle<int> inset (2, 2, 396, 296);
    EXPECT_EQ (rig.overlay->getBounds(), inset);
    EXPECT_EQ (rig.backdrop->getBounds(), inset);
    EXPECT_EQ (rig.overlay->getArtwork().getBounds(), juce::Rectangle<int> (0, 0, 396, 296));
    EXPECT_TRUE (rig.overlay->isVisible());
    EXPECT_TRUE (rig.backdrop->isVisible());
    EXPECT_TRUE (rig.backdrop->isOpaque());
    EXPECT_FALSE (rig.overlay->isOpaque());
    // Bottom to top: the page, the backdrop, the overlay.
    EXPECT_EQ (rig.editor.getIndexOfChildComponent (&rig.page), 0);
    EXPECT_EQ (rig.editor.getIndexOfChildComponent (rig.backdrop.get()), 1);
    EXPECT_EQ (rig.editor.getIndexOfChildComponent (rig.overlay.get()), 2);
    // The context goes to the overlay only where windows can exist at all.
    EXPECT_EQ (rig.overlay->isContextAttachedHere(), AnimationOverlay::displayAvailable());

    // Hiding existing layers returns true, keeps the same objects, hides both and detaches the
    // context.
    EXPECT_TRUE (rig.show (false));
    EXPECT_EQ (rig.overlay.get(), overlay);
    EXPECT_FALSE (rig.overlay->isVisible());
    EXPECT_FALSE (rig.backdrop->isVisible());
    EXPECT_EQ (rig.overlay->getContext().getTargetComponent(), nullptr);

    // A height of 3 minus the 4 pixels of inset leaves no room, so the overlay's height comes out
    // as 0, and the same overlay object is shown again.
    rig.editor.setSize (300, 3);
    EXPECT_TRUE (rig.show (true));
    EXPECT_EQ (rig.overlay.get(), overlay) << "made again on a later show";
    EXPECT_EQ (rig.overlay->getBounds(), juce::Rectangle<int> (2, 2, 296, 0));
}

TEST (AnimationLayers, LayoutKeepsThemOverTheEditorWhileShown)
{
    LayersRig rig;
    // With both pointers null there is nothing to lay out, and the call must not touch the editor.
    layOutAnimationLayers (rig.editor, nullptr, nullptr);   // nothing made yet: nothing to do
    rig.show (true);
    // The page is added after the layers exist, so it lands on top until layout restacks them.
    rig.editor.addAndMakeVisible (rig.page);                 // a child added later, such as a page
    rig.editor.setSize (500, 400);
    layOutAnimationLayers (rig.editor, rig.backdrop.get(), rig.overlay.get());
    EXPECT_EQ (rig.overlay->getBounds(), juce::Rectangle<int> (2, 2, 496, 396));
    EXPECT_EQ (rig.backdrop->getBounds(), juce::Rectangle<int> (2, 2, 496, 396));
    EXPECT_EQ (rig.editor.getIndexOfChildComponent (rig.overlay.get()), 2);
    EXPECT_EQ (rig.editor.getIndexOfChildComponent (rig.backdrop.get()), 1);

    rig.show (false);
    rig.editor.setSize (200, 100);
    layOutAnimationLayers (rig.editor, rig.backdrop.get(), rig.overlay.get());
    EXPECT_EQ (rig.overlay->getBounds(), juce::Rectangle<int> (2, 2, 196, 96));
    // Once hidden, the overlay still follows the editor's size but the backdrop keeps its old
    // bounds.
    EXPECT_EQ (rig.backdrop->getBounds(), juce::Rectangle<int> (2, 2, 496, 396)) << "a hidden backdrop is left alone";
}

TEST (AnimationLayers, LeftPressOnThePictureHidesAndRightPressOpensTheSettings)
{
    LayersRig rig;
    rig.show (true);
    auto& overlay = *rig.overlay;
    auto& artwork = overlay.getArtwork();

    // The overlay hears the artwork's presses as its mouse listener; the artwork handles its own.
    overlay.mouseDown (press (artwork, leftButton));
    artwork.mouseDown (press (artwork, leftButton));
    EXPECT_EQ (rig.leftClicks, 1);
    EXPECT_EQ (rig.rightClicks, 0);

    overlay.mouseDown (press (artwork, rightButton));
    artwork.mouseDown (press (artwork, rightButton));
    EXPECT_EQ (rig.leftClicks, 1);
    EXPECT_EQ (rig.rightClicks, 1);

    overlay.mouseDown (press (artwork, middleButton));
    artwork.mouseDown (press (artwork, middleButton));
    // A press on the overlay outside the artwork counts nothing, and neither does a middle button.
    overlay.mouseDown (press (overlay, leftButton));   // not on the picture
    EXPECT_EQ (rig.leftClicks, 1);
    EXPECT_EQ (rig.rightClicks, 1);

    // The backdrop never takes a click.
    bool selfClicks = true, childClicks = true;
    // Both flags start true, so false here can only come from the backdrop.
    rig.backdrop->getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);
}

//==============================================================================
TEST (AnimationSettingsPanel, HoldsOneSquareTilePerRowOnTheTilePitch)
{
    wek::ui::SimulatedUiEnvironment environment;
    PluginProcessor processor;
    // The panel and its one child both carry the empty-background property, and the panel leaves
    // key presses unhandled.
    AnimationSettingsPanel panel (processor.parameters);
    EXPECT_EQ (panel.getName(), "unit.animation");
    EXPECT_TRUE (static_cast<bool> (panel.getProperties()[wek::ui::emptyEditorBackgroundProperty]));
    ASSERT_EQ (panel.getNumChildComponents(), 1);
    EXPECT_TRUE (static_cast<bool> (panel.getChildComponent (0)->getProperties()[wek::ui::emptyEditorBackgroundProperty]));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));

    const auto& rows = wek::animationParameterDefinitions();
    const auto& controls = panel.getControls();
    ASSERT_EQ (controls.size(), rows.size());
    // The default value texts of the seven rows, in row order.
    const std::array<const char*, 7> texts { "OFF", "1000", "BBBBBB", "2.00", "1.00", "0.10", "0.00" };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (rows[i].id);
        EXPECT_EQ (controls[i]->getComponentID(), rows[i].id);
        EXPECT_EQ (controls[i]->getBoundParameterId(), rows[i].id);
        EXPECT_EQ (controls[i]->getCaption(), rows[i].label);
        EXPECT_TRUE (controls[i]->isFixedBinding());
        auto& slider = controls[i]->getSlider();
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), juce::String (texts[i]));
    }

    // Tiles are 80 pixels square on an 88-pixel pitch, so tile 3 starts at 3 x 88 = 264.
    panel.setSize (7 * 88, 80);
    EXPECT_EQ (controls[3]->getBounds(), juce::Rectangle<int> (264, 0, 80, 80));
    // A hidden tile gets empty bounds and the later tiles close the gap: tile 2 moves to 88 and
    // tile 6 to 5 x 88 = 440. Both resized calls are made so the panel and its child both lay out
    // again.
    controls[1]->setVisible (false);
    panel.resized();
    panel.getChildComponent (0)->resized();
    EXPECT_TRUE (controls[1]->getBounds().isEmpty());
    EXPECT_EQ (controls[0]->getBounds(), juce::Rectangle<int> (0, 0, 80, 80));
    EXPECT_EQ (controls[2]->getBounds(), juce::Rectangle<int> (88, 0, 80, 80));
    EXPECT_EQ (controls[6]->getBounds(), juce::Rectangle<int> (440, 0, 80, 80));
}

TEST (AnimationSettingsPanel, PassesTileRequestsToItsOwner)
{
    wek::ui::SimulatedUiEnvironment environment;
    PluginProcessor processor;
    AnimationSettingsPanel panel (processor.parameters);
    auto& colour = *panel.getControls()[2];
    auto& speed = *panel.getControls()[3];
    auto* speedParameter = processor.parameters.getParameter ("animation-burning-film-speed");
    speedParameter->setValueNotifyingHost (speedParameter->convertTo0to1 (6.0f));

    // Without an owner a held caption resets the tile at once.
    speed.onLongPress (speed);
    EXPECT_NEAR (speedParameter->convertFrom0to1 (speedParameter->getValue()), 2.0f, 1e-4f);

    ParameterControl* resetAsked = nullptr;
    ParameterControl* choiceAsked = nullptr;
    std::vector<bool> editorShown;
    panel.onResetRequested = [&] (ParameterControl& tile) { resetAsked = &tile; };
    panel.onChoiceRequested = [&] (ParameterControl& tile) { choiceAsked = &tile; };
    panel.onEditorShownChanged = [&] (bool shown) { editorShown.push_back (shown); };

    // The earlier reset left speed at 2, so it is set to 6 again; an unchanged 6 afterwards shows
    // the owner was only asked.
    speedParameter->setValueNotifyingHost (speedParameter->convertTo0to1 (6.0f));
    speed.onLongPress (speed);
    EXPECT_EQ (resetAsked, &speed);
    EXPECT_NEAR (speedParameter->convertFrom0to1 (speedParameter->getValue()), 6.0f, 1e-4f) << "reset without asking";

    ASSERT_TRUE (colour.onChoiceClick != nullptr);
    colour.onChoiceClick (colour);
    EXPECT_EQ (choiceAsked, &colour);

    // Editor visibility changes reach onEditorShownChanged in the order they happen.
    speed.onEditorVisibilityChanged (true);
    speed.onEditorVisibilityChanged (false);
    EXPECT_EQ (editorShown, (std::vector<bool> { true, false }));
}
} // namespace
