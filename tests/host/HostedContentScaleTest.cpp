// The host sets a content scale factor on the built bundle's view, as hosts do on displays with
// another DPI: the view's size follows the factor and comes back with it. Needs an X display (ctest
// runs this suite under Xvfb); without one it is skipped.

#include "HostedBundle.h"

#include <cstdlib>

namespace
{
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Pumps the message loop until the component has the size, or 5 s pass; true when it has it. */
bool waitForSize (juce::Component& component, juce::Point<int> size)
{
    for (int i = 0; i < 250; ++i)
    {
        if (std::abs (component.getWidth() - size.x) <= 1 && std::abs (component.getHeight() - size.y) <= 1)
            return true;
        pump (20);
    }
    return false;
}
} // namespace

TEST (HostedContentScale, TheViewFollowsTheHostsContentScaleAndComesBack)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    auto plugin = wek::test::host::loadBundle (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    // The host's editor is the plug-in's view in the host's window: its size is the view's size.
    std::unique_ptr<juce::AudioProcessorEditor> view (plugin->createEditorIfNeeded());
    ASSERT_NE (view, nullptr);
    juce::Component window;
    window.addAndMakeVisible (*view);
    window.setSize (view->getWidth(), view->getHeight());
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    for (int i = 0; i < 100 && ! view->isShowing(); ++i)
        pump (20);
    ASSERT_TRUE (view->isShowing());
    pump (200);

    // At a factor of 1 the view is as large as the editor's logical size.
    const juce::Point<int> logical { view->getWidth(), view->getHeight() };
    ASSERT_GE (logical.x, 500);

    struct Step
    {
        float factor;
    };
    for (const Step step : { Step { 1.5f }, Step { 1.0f }, Step { 1.5f }, Step { 1.0f } })
    {
        SCOPED_TRACE (step.factor);
        view->setScaleFactor (step.factor);
        const juce::Point<int> expected { juce::roundToInt ((float) logical.x * step.factor),
                                          juce::roundToInt ((float) logical.y * step.factor) };
        EXPECT_TRUE (waitForSize (*view, expected))
            << "view " << view->getWidth() << " x " << view->getHeight() << ", expected " << expected.x << " x " << expected.y;
        pump (100);
        EXPECT_TRUE (waitForSize (*view, expected)) << "the size did not hold";
    }

    window.removeChildComponent (view.get());
    window.removeFromDesktop();
    view.reset();
}
