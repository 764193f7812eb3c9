// The desktop mouse listeners of an editor's components rest while the editor rests and listen
// again once it resumes: the plug-in's own registered listeners (a plain value box's among them)
// and the framework's text fields, which keep one for their whole life. The framework polls the
// pointer exactly while any listener is on the desktop, so the poll tells whether one was missed.
#include "ui/DesktopMouseListening.h"
#include "ui/NumericValueBox.h"
#include "ui/PausedWhileHidden.h"

#include <gtest/gtest.h>

namespace
{
using wek::ui::DesktopMouseListening;
using wek::ui::desktopMousePollRuns;

struct Listening
{
    juce::Component component;
    juce::MouseListener listener;
    DesktopMouseListening registration { component, listener, true };
};

struct EditorTree
{
    EditorTree()
    {
        root.addAndMakeVisible (box);
        root.addAndMakeVisible (field);
        root.addAndMakeVisible (own.component);
    }

    juce::Component root;
    juce::Slider slider;
    wek::ui::NumericValueBox box { slider };
    juce::TextEditor field;
    Listening own;
};

TEST (DesktopMouseListening, RestsEveryListenerInsideTheRootsAndOnlyThose)
{
    ASSERT_FALSE (desktopMousePollRuns()) << "a listener of another test is left on the desktop";
    {
        EditorTree tree;
        Listening outside;
        const int key = 0;
        EXPECT_TRUE (desktopMousePollRuns());

        wek::ui::PausedWhileHidden::pauseWithin (&key, { &tree.root });
        EXPECT_FALSE (tree.own.registration.isOnDesktop());
        EXPECT_TRUE (outside.registration.isOnDesktop()) << "a listener outside the roots rests";
        outside.registration.setListening (false);
        EXPECT_FALSE (desktopMousePollRuns()) << "a listener of the value box or the text field stays on the desktop";

        // A text field made while the tree rests listens until the next pass rests it too; one
        // deleted while it rests is forgotten.
        auto late = std::make_unique<juce::TextEditor>();
        tree.root.addAndMakeVisible (*late);
        EXPECT_TRUE (desktopMousePollRuns());
        wek::ui::PausedWhileHidden::pauseWithin (&key, { &tree.root });
        EXPECT_FALSE (desktopMousePollRuns()) << "a text field made while the tree rests stays on the desktop";
        late.reset();

        wek::ui::PausedWhileHidden::resumeWithin (&key);
        EXPECT_TRUE (tree.own.registration.isOnDesktop());
        EXPECT_FALSE (outside.registration.isOnDesktop()) << "a listener switched off comes back";
        // Each listener of the tree is back: the poll stops only once every one of them is gone.
        tree.own.registration.setListening (false);
        tree.box.setSquareStyle ([] { return juce::String ("CAPTION"); }); // a square tile hears no presses elsewhere
        EXPECT_TRUE (desktopMousePollRuns()) << "the text field's listener does not come back";
    }
    EXPECT_FALSE (desktopMousePollRuns()) << "a listener outlives its component";
}

// A listener switched on or off while its tree rests follows that choice once the tree resumes.
TEST (DesktopMouseListening, ListeningChosenWhileRestingHoldsOnResume)
{
    Listening on, off;
    juce::Component root;
    root.addAndMakeVisible (on.component);
    root.addAndMakeVisible (off.component);
    const int key = 0;
    DesktopMouseListening::restWithin (&key, { &root });
    off.registration.setListening (false);
    on.registration.setListening (true);
    EXPECT_FALSE (on.registration.isOnDesktop()) << "a listener switched on while resting listens at once";
    DesktopMouseListening::resumeWithin (&key);
    EXPECT_TRUE (on.registration.isOnDesktop());
    EXPECT_FALSE (off.registration.isOnDesktop());
}
} // namespace
