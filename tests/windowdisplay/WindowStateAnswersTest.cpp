// What the framework's environment answers when a view asks whether it shows follows the window's
// state in the server, though it keeps a window's answers for a while instead of asking the server
// on every tick: a window the window manager minimises (openbox iconifies it) counts as not
// showing, and as showing again once restored, round after round. Each wait has a deadline a busy
// machine meets.
#include "XHostSupport.h"

#include "ui/UiEnvironment.h"

using wek::test::pumpUntil;

TEST (WindowStateAnswers, AMinimisedWindowCountsAsNotShowingAndAsShowingAgainOnceRestored)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    wek::test::XWindowManager manager;
    ASSERT_TRUE (manager.started()) << "openbox did not take over the display (scripts/deps.sh --tests installs it)";

    juce::Component window, view;
    window.setBounds (100, 100, 400, 300);
    view.setBounds (10, 10, 100, 100);
    window.addAndMakeVisible (view);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasMinimiseButton);
    window.setVisible (true);
    auto& environment = wek::ui::uiEnvironment();
    ASSERT_TRUE (pumpUntil ([&] { return environment.isShowing (view); })) << "the window never counts as showing";

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->setMinimised (true);
        EXPECT_TRUE (pumpUntil ([&] { return peer->isMinimised(); })) << "openbox never minimised the window";
        EXPECT_TRUE (pumpUntil ([&] { return ! environment.isShowing (view); })) << "a minimised window still counts as showing";
        peer->setMinimised (false);
        EXPECT_TRUE (pumpUntil ([&] { return environment.isShowing (view); }))
            << "a restored window still counts as not showing (minimised in the server: " << peer->isMinimised() << ")";
    }
    window.removeFromDesktop();
}
