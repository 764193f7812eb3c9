#include "editor/EditorContentScale.h"

#include <gtest/gtest.h>

namespace
{
/** Stands for the VST3 view around the editor: on a resize from the host it gives the editor the
    new size in the editor's own (scaled) coordinates, then the editor hears of its parent's size. */
struct View : juce::Component
{
    void resized() override
    {
        if (auto* editor = getChildComponent (0))
            editor->setBounds (editor->getLocalArea (this, getLocalBounds()).withPosition (0, 0));
    }
};

/** An editor that follows the host's scale as the plug-in's editor does. */
struct Editor : juce::Component
{
    explicit Editor (double& dpi) : scale (*this, [&dpi] (juce::Component&) { return dpi; }) {}

    void resized() override { scale.editorResized(); }
    void parentSizeChanged() override
    {
        if (const auto factor = scale.hostResizedView())
            followed = factor;
    }

    EditorContentScale scale;
    std::optional<float> followed;
};
} // namespace

TEST (EditorContentScale, TheStartingFactorPassesAndTheHostsIsRecorded)
{
    double dpi = 144.0;
    Editor editor (dpi);
    editor.setSize (800, 600);
    EXPECT_EQ (editor.scale.factorToApply (1.0f), 1.0f) << "the view's starting factor before the editor is placed";
    EXPECT_FALSE (editor.scale.getFollower().hasHostFactor());

    View view;
    view.addAndMakeVisible (editor);
    EXPECT_EQ (editor.scale.factorToApply (1.5f), 1.5f);
    EXPECT_TRUE (editor.scale.getFollower().hasHostFactor());
    EXPECT_EQ (editor.scale.getFollower().getRecordedDpi(), 144.0);
}

// The host's window moves from a 96 DPI display to a 144 DPI one and the host asks for 1.5 times
// the size: the editor takes the new display's scale. A resize the user makes on the same display
// changes nothing.
TEST (EditorContentScale, AHostResizeAfterAMoveToAnotherDisplayFollowsItsScale)
{
    double dpi = 96.0;
    Editor editor (dpi);
    View view;
    editor.setSize (800, 600);
    view.setSize (800, 600);
    view.addAndMakeVisible (editor);
    editor.setTransform (juce::AffineTransform::scale (editor.scale.factorToApply (1.0f)));

    view.setSize (900, 650); // the user drags the host's window larger on the same display
    EXPECT_FALSE (editor.followed.has_value());
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 900, 650));

    dpi = 144.0;
    view.setSize (1350, 975);
    ASSERT_TRUE (editor.followed.has_value()) << "the request was measured against the editor's size after it";
    EXPECT_FLOAT_EQ (*editor.followed, 1.5f);
    EXPECT_EQ (editor.scale.getFollower().getRecordedDpi(), 144.0);
}
