// The built bundle's editor opened and closed by a host whose X error handler ends the process on
// any error (here it records them): inside a host the plug-in's framework has no error handler of
// its own, so each failed request on its connection reaches the host's. While the editor is open
// the host's focus windows take the keyboard focus and go; then the host either hides its window and
// closes the editor, or destroys its window around the shown editor first (the plug-in's windows go
// with it) and then closes the editor. On a bare display and under openbox. Needs an X display
// (ctest runs this suite under Xvfb); without one it is skipped.

#include "ChildProcess.h"
#include "HostErrorSupport.h"
#include "HostRig.h"
#include "HostWindowServer.h"
#include "support/HostErrorHandler.h"
#include "support/HostFocusWindows.h"
#include "windowdisplay/XHostSupport.h"

#include <string>

using namespace wek::host;

namespace
{
/** 50 cycles with audio running, then the plug-in instance is deleted and the errors are looked at
    once more. Errors on the host's own connections (its framework's, about the window the test
    destroyed under it) are the host's and not counted. */
void runCyclesAndUnload()
{
    wek::test::HostErrorHandler handler;
    const auto pluginErrors = [&] { return handler.receivedExceptOn ({ (Display*) hostFrameworkDisplay(), handler.display }); };
    {
        auto plugin = loadPlugin (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        const auto frames = findFrameCount();
        ASSERT_NE (frames, nullptr) << "the bundle exports no painted-frame count";
        plugin->prepareToPlay (48000.0, 512);
        AudioThread audio (*plugin);

        for (int cycle = 0; cycle < 50; ++cycle)
        {
            const bool destroyFirst = cycle % 2 == 1;
            SCOPED_TRACE ("cycle " + std::to_string (cycle) + (destroyFirst ? ", destroy, close" : ", hide, close"));
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            auto window = std::make_unique<HostWindow> (*editor);
            const auto before = frames();
            ASSERT_TRUE (wek::test::pumpUntil ([&] { return frames() > before + 3; })) << "the views do not draw";
            {
                wek::test::HostFocusWindows focusWindows ((Window) (juce::pointer_sized_uint) window->holder.getPeer()->getNativeHandle(), 300);
                ASSERT_TRUE (wek::test::pumpUntil ([&] { return focusWindows.done(); }));
            }

            if (destroyFirst)
                ASSERT_TRUE (destroyHostWindow (window->holder));
            else
                ASSERT_TRUE (setHostWindowMapped (window->holder, false));
            pump (100); // the host's loop runs on a little: the plug-in's ticks meet its window gone or hidden

            window.reset();
            editor.reset();
            ASSERT_TRUE (pluginErrors().empty()) << handler.describe (pluginErrors());
        }
        audio.stop();
        plugin->releaseResources();
    }
    EXPECT_TRUE (pluginErrors().empty()) << handler.describe (pluginErrors());
    EXPECT_TRUE (wek::test::pumpUntil ([] { return wek::test::HostErrorHandler::isCurrent(); })) << "the plug-in's handler stays after it went";
}
} // namespace

TEST (HostedEditorErrors, NoErrorOfThePluginReachesTheHostAcrossFiftyOpenAndCloseCycles)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    {
        SCOPED_TRACE ("bare display");
        runCyclesAndUnload();
    }
    SCOPED_TRACE ("under openbox");
    wek::test::XWindowManager manager;
    ASSERT_TRUE (manager.started()) << "openbox did not take over the display (scripts/deps.sh --tests installs it)";
    runCyclesAndUnload();
}

namespace
{
/** Runs the host of the handler scenarios (wek_host_error_handlers) on the current display; how it
    ended: "status N" or "signal N". What it saw goes to this test's output. */
std::string runHandlerHost (const char* scenario)
{
    return wek::test::runChildProcess ({ WEK_ERROR_HANDLER_HOST_PATH, scenario });
}

struct HandlerScenario
{
    const char* argument; // wek_host_error_handlers' argument
    const char* name;
};

/** The scenario by name in failure messages (gtest would print the bytes). */
[[maybe_unused]] void PrintTo (const HandlerScenario& scenario, std::ostream* out) { *out << scenario.name; }

class HostedEditorErrorHandlers : public ::testing::TestWithParam<HandlerScenario>
{
};
} // namespace

// Xlib has one error handler for the whole process, and inside a host it is the host's. Whatever
// the host's libraries and threads do with it around the plug-in's editor, the plug-in never
// becomes it, nor is called by a handler that found it, and every error of the host's reaches
// the host's handlers (each scenario is described in ErrorHandlerHost.cpp). Each scenario runs in
// a host process of its own, on a bare display and under openbox.
TEST_P (HostedEditorErrorHandlers, EveryErrorOfTheHostReachesItsHandlersAndNeverThePlugins)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    EXPECT_EQ (runHandlerHost (GetParam().argument), "status 0") << "on a bare display";
    wek::test::XWindowManager manager;
    ASSERT_TRUE (manager.started()) << "openbox did not take over the display (scripts/deps.sh --tests installs it)";
    EXPECT_EQ (runHandlerHost (GetParam().argument), "status 0") << "under openbox";
}

INSTANTIATE_TEST_SUITE_P (HostedEditor, HostedEditorErrorHandlers,
                          ::testing::Values (HandlerScenario { "later-handler-then-unload", "LaterHandlerThenTheModuleUnloaded" },
                                             HandlerScenario { "module-handler-then-unload", "ModulesOwnHandlerLeftThenTheModuleUnloaded" },
                                             HandlerScenario { "swapping-thread", "HostThreadSwappingATemporaryHandler" },
                                             HandlerScenario { "two-instances", "TwoInstancesAndALaterChainingHandler" }),
                          [] (const auto& info) { return std::string (info.param.name); });
