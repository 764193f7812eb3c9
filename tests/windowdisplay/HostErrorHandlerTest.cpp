// A host whose X error handler ends the process on any error (as a GTK 2 host's does), with the real
// editor embedded in its windows the way the framework's plug-in client embeds it: the framework
// installs no error handler inside a host, so a failed request on the framework's connection
// reaches the host's handler unless the plug-in keeps it away. The host opens and closes the
// plug-in window over and over, with audio running and the views ticking, on a bare display and
// under a window manager, and records every error its handler sees.
#include "AnalyzerPages.h"
#include "FrameworkConnection.h"
#include "MovingTone.h"
#include "XHostSupport.h"
#include "support/HostErrorHandler.h"
#include "support/HostFocusWindows.h"

#include "editor/PaintedFrames.h"
#include "editor/PluginEditor.h"
#include "platform/window/WindowSystemErrorGuard.h"
#include "platform/window/X11ErrorFilter.h"

#include <X11/Xproto.h>

/** Xlib's hook per connection and error code (X11/Xlibint.h, which defines names that clash). */
using WireToError = Bool (*) (Display*, XErrorEvent*, xError*);
extern "C" WireToError XESetWireToError (Display*, int errorCode, WireToError);

#include <array>
#include <atomic>
#include <iostream>
#include <memory>
#include <string>

namespace
{
using wek::test::HostErrorHandler;
using wek::test::pump;
using wek::test::XHostWindow;


/** The plug-in as the host holds it: the processor fed with audio blocks while the message loop
    runs, and the editor inside the component the framework's plug-in client puts on the host's
    window (the client deletes the editor first and then takes that component off the window). */
struct HostedPlugin
{
    HostedPlugin() { processor.prepareToPlay (48000.0, 512); }
    ~HostedPlugin()
    {
        remove();
        processor.releaseResources();
    }

    void attach (void* hostWindow)
    {
        editor = std::make_unique<PluginEditor> (processor);
        wrapper = std::make_unique<juce::Component>();
        wrapper->setSize (editor->getWidth(), editor->getHeight());
        wrapper->addAndMakeVisible (*editor);
        wrapper->addToDesktop (0, hostWindow);
        wrapper->setVisible (true);
    }

    void remove()
    {
        editor.reset();
        if (wrapper != nullptr)
            wrapper->removeFromDesktop();
        wrapper.reset();
    }

    /** Runs the message loop with blocks of a moving stereo tone arriving about as fast as in real
        time until a condition holds or 20 s have passed; returns the condition. */
    template <typename Condition>
    bool playUntil (Condition condition)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
        {
            tone.playBlock (processor);
            pump (10);
        }
        return condition();
    }

    PluginProcessor processor;
    std::unique_ptr<juce::Component> wrapper;
    std::unique_ptr<PluginEditor> editor;
    wek::test::MovingTone tone;
};

/** The host's own connection and its plug-in windows (plain top-level windows), one connection for
    the whole run as a host keeps it: a new connection would be given the ids of the last one's
    windows, which a window manager may not yet have seen go. */
class HostWindows
{
public:
    HostWindows() : display (XOpenDisplay (nullptr)) {}
    ~HostWindows() { XCloseDisplay (display); }

    /** A new window, mapped; a window manager puts it on screen in its own time. */
    Window open (juce::Rectangle<int> area)
    {
        const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                                 (unsigned) area.getWidth(), (unsigned) area.getHeight(), 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
        return window;
    }
    int mapState (Window window)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 ? attributes.map_state : -1;
    }
    void focus (Window window)
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
    }
    void unmap (Window window)
    {
        XUnmapWindow (display, window);
        XSync (display, False);
    }
    void destroy (Window window)
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    Display* const display;
};

/** How the host closes the plug-in window in one cycle. */
enum class Close
{
    hideRemoveDestroy, ///< unmaps its window, has the editor removed, then destroys the window
    destroyThenRemove  ///< destroys its shown window (the editor's window goes with it), then has the editor removed
};

/** Opens and closes the plug-in window `cycles` times, alternating the two ways of closing; each
    cycle the host has the keyboard focus, the views draw, the settings window comes up beside the
    editor, 500 of the host's focus windows come and go, and the settings window follows the
    editor away. Stops at the first cycle whose errors reached the host. */
void runHostCycles (HostErrorHandler& handler, int cycles)
{
    HostWindows windows;
    HostedPlugin plugin;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        const auto close = cycle % 2 == 0 ? Close::hideRemoveDestroy : Close::destroyThenRemove;
        SCOPED_TRACE ("cycle " + std::to_string (cycle) + (close == Close::hideRemoveDestroy ? ", hide, remove, destroy" : ", destroy, remove"));

        const auto host = windows.open ({ 40, 60, 1022, 600 });
        // Only a viewable window may take the focus.
        ASSERT_TRUE (wek::test::pumpUntil ([&] { return windows.mapState (host) == IsViewable; })) << "map state " << windows.mapState (host);
        windows.focus (host);
        plugin.attach ((void*) (juce::pointer_sized_uint) host);
        auto& editor = *plugin.editor;
        const auto framesBefore = wek::editor::paintedFrames();
        ASSERT_TRUE (plugin.playUntil ([&] { return editor.isShowing() && wek::editor::paintedFrames() > framesBefore + 3; }))
            << "the views do not draw";

        editor.showAnalyzerSettings (true);
        ASSERT_TRUE (plugin.playUntil ([&] {
            auto* window = editor.getSettingsWindow();
            return window != nullptr && window->isShowing();
        })) << "the settings window does not come up";
        auto& settings = *editor.getSettingsWindow();
        {
            wek::test::HostFocusWindows focusWindows (host, 500);
            ASSERT_TRUE (plugin.playUntil ([&] { return focusWindows.done(); }));
        }

        if (close == Close::hideRemoveDestroy)
            windows.unmap (host);
        else
            windows.destroy (host);
        // The settings window follows the editor away once the editor's own checks (requests that
        // name its window) find it off screen.
        ASSERT_TRUE (plugin.playUntil ([&] { return settings.isHiddenWithEditor(); })) << "the settings window stays up";

        plugin.remove();
        if (close == Close::hideRemoveDestroy)
            windows.destroy (host);
        // The answers to the framework's last requests about the windows that went, right away.
        wek::test::syncFrameworkConnection();
        ASSERT_TRUE (handler.received().empty()) << handler.describe();
    }
}

struct HostCase
{
    const char* name;
    bool windowManager;
};

class HostErrorHandlerCycles : public ::testing::TestWithParam<HostCase>
{
};

// The plug-in window closed and opened 60 times: no error of the plug-in's reaches the host's
// handler, and once the last editor is gone the host's handler is the process's handler again.
TEST_P (HostErrorHandlerCycles, NoErrorReachesTheHostWhileItOpensAndClosesThePluginWindow)
{
    WEK_REQUIRE_DISPLAY();
    std::unique_ptr<wek::test::XWindowManager> manager;
    if (GetParam().windowManager)
    {
        manager = std::make_unique<wek::test::XWindowManager>();
        ASSERT_TRUE (manager->started()) << "openbox did not take over the display (scripts/deps.sh --tests installs it)";
    }
    HostErrorHandler handler;
    runHostCycles (handler, 60);
    if (manager != nullptr)
        EXPECT_EQ (kill (manager->pid, 0), 0) << "openbox is gone";
    EXPECT_TRUE (handler.received().empty()) << handler.describe();
    EXPECT_TRUE (wek::test::pumpUntil ([] { return HostErrorHandler::isCurrent(); })) << "the plug-in's handler stays after its last window";
}

INSTANTIATE_TEST_SUITE_P (Displays, HostErrorHandlerCycles,
                          ::testing::Values (HostCase { "bare", false }, HostCase { "openbox", true }),
                          [] (const auto& info) { return std::string (info.param.name); });

// While the editor is open, an error of a request the host makes on its own connection still
// reaches the host's handler, unchanged; a handler the host installs after the plug-in's stays the
// process's handler when the editor goes.
TEST (HostErrorHandler, TheHostsOwnErrorsStillReachItAndItsLaterHandlerStays)
{
    WEK_REQUIRE_DISPLAY();
    HostErrorHandler handler;
    XHostWindow host { { 40, 60, 600, 400 } };
    HostedPlugin plugin;
    plugin.attach (host.handle());
    ASSERT_TRUE (plugin.playUntil ([&] { return plugin.editor->isShowing(); }));
    EXPECT_TRUE (HostErrorHandler::isCurrent()) << "the plug-in's editor changed the process's handler";

    // A window that is gone: the host's request for it fails on the host's connection.
    const auto gone = XCreateSimpleWindow (host.display, host.window, 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow (host.display, gone);
    XWindowAttributes attributes {};
    EXPECT_EQ (XGetWindowAttributes (host.display, gone, &attributes), 0);
    const auto errors = handler.received();
    ASSERT_EQ (errors.size(), 1u) << handler.describe();
    EXPECT_EQ (errors[0].display, host.display);
    EXPECT_EQ (errors[0].errorCode, BadWindow);
    EXPECT_EQ (errors[0].requestCode, X_GetWindowAttributes);
    EXPECT_EQ (errors[0].resource, gone);

    struct LaterHandler
    {
        static int handle (Display*, XErrorEvent*) { return 0; }
    };
    const auto beforeLater = XSetErrorHandler (&LaterHandler::handle);
    plugin.remove();
    wek::test::syncFrameworkConnection();
    pump (100); // one round of the loop delivers what the editor's removal posted
    const auto current = XSetErrorHandler (beforeLater);
    EXPECT_EQ (current, &LaterHandler::handle) << "the plug-in replaced a handler the host installed after its own";
}

// Two instances of the plug-in in one host: the first editor's removal leaves the second covered,
// whose host then destroys its window before having the editor removed.
TEST (HostErrorHandler, AnotherInstancesEditorStaysCoveredWhenOneIsRemoved)
{
    WEK_REQUIRE_DISPLAY();
    HostErrorHandler handler;
    auto firstHost = std::make_unique<XHostWindow> (juce::Rectangle<int> { 40, 60, 600, 400 });
    auto secondHost = std::make_unique<XHostWindow> (juce::Rectangle<int> { 660, 60, 600, 400 });
    HostedPlugin first, second;
    first.attach (firstHost->handle());
    second.attach (secondHost->handle());
    second.editor->showAnalyzerSettings (true);
    ASSERT_TRUE (second.playUntil ([&] {
        auto* window = second.editor->getSettingsWindow();
        return first.editor->isShowing() && window != nullptr && window->isShowing();
    }));

    first.remove();
    firstHost.reset();
    wek::test::syncFrameworkConnection();
    pump (100); // one round of the loop delivers what the first editor's removal posted

    secondHost.reset();
    ASSERT_TRUE (second.playUntil ([&] { return second.editor->getSettingsWindow()->isHiddenWithEditor(); }));
    second.remove();
    wek::test::syncFrameworkConnection();
    EXPECT_TRUE (handler.received().empty()) << handler.describe();
}

using KeptErrors = std::array<std::uint64_t, 256>;

/** What the filter kept so far, by error code, as the plug-in's module exports it. */
KeptErrors keptErrors()
{
    KeptErrors kept {};
    for (int code = 0; code < 256; ++code)
        kept[(size_t) code] = wek_x11_errors_kept (code);
    return kept;
}

/** The codes kept since `before`, as "BadWindow (invalid Window parameter) x3" lines. */
std::string describeKeptSince (const KeptErrors& before, Display* display)
{
    std::string text;
    const auto now = keptErrors();
    for (int code = 0; code < 256; ++code)
        if (now[(size_t) code] != before[(size_t) code])
        {
            char name[128] = {};
            XGetErrorText (display, code, name, (int) sizeof (name));
            text += std::string (name) + " x" + std::to_string (now[(size_t) code] - before[(size_t) code]) + "\n";
        }
    return text.empty() ? "nothing kept" : text;
}

/** The editor's usual life in a host window that stays: every page, the settings window,
    resizes, the close; then the filter leaves. Checks that no BadMatch, BadGC or BadPixmap was
    kept and no error reached the host. */
void runUsualLife (HostErrorHandler& handler)
{
    XHostWindow host { { 40, 60, 1600, 900 } };
    const auto before = keptErrors();
    HostedPlugin plugin;
    plugin.attach (host.handle());
    auto& editor = *plugin.editor;
    const auto drawsOn = [&] {
        const auto frames = wek::editor::paintedFrames();
        return plugin.playUntil ([&] { return editor.isShowing() && wek::editor::paintedFrames() > frames + 3; });
    };
    ASSERT_TRUE (drawsOn()) << "the views do not draw";

    for (const auto& page : wek::test::analyzerPages)
    {
        SCOPED_TRACE (page.name);
        editor.showAnalyzerPage (page.page, false);
        ASSERT_TRUE (plugin.playUntil ([&] { return editor.getCurrentPage() == page.page; }));
        ASSERT_TRUE (drawsOn());
    }
    editor.showAnalyzerSettings (true);
    ASSERT_TRUE (plugin.playUntil ([&] {
        auto* window = editor.getSettingsWindow();
        return window != nullptr && window->isShowing();
    })) << "the settings window does not come up";
    for (const auto size : { juce::Point<int> (1300, 700), juce::Point<int> (1022, 272), juce::Point<int> (1600, 900) })
    {
        plugin.wrapper->setSize (size.x, size.y);
        editor.setSize (size.x, size.y);
        ASSERT_TRUE (drawsOn());
    }
    editor.showAnalyzerSettings (false);
    ASSERT_TRUE (plugin.playUntil ([&] { return ! editor.getSettingsWindow()->isShowing(); }));
    plugin.remove();
    wek::test::syncFrameworkConnection();
    ASSERT_TRUE (wek::test::pumpUntil ([] { return ! wek::platform::x11::isErrorFilterInstalled(); }));

    const auto kept = keptErrors();
    std::cout << "[ MEASURE  ] kept through the editor's usual life: " << describeKeptSince (before, host.display) << std::endl;
    for (const int code : { BadMatch, BadGC, BadPixmap })
        EXPECT_EQ (kept[(size_t) code], before[(size_t) code]) << "error code " << code << "; kept:\n" << describeKeptSince (before, host.display);
    EXPECT_TRUE (handler.received().empty()) << handler.describe();
}

// What the filter keeps is counted by error code. BadMatch, BadGC and BadPixmap are as often faults
// of ours as errors about windows that went away: through the editor's usual life (every page, the
// settings window, resizes, the close) in a host whose window stays, none of them is kept, on a
// bare display and under openbox. A trapped request that fails with BadMatch is counted.
TEST (HostErrorHandler, TheEditorsUsualLifeInAWindowThatStaysKeepsNoBadMatchGcOrPixmap)
{
    WEK_REQUIRE_DISPLAY();
    ASSERT_TRUE (wek::test::pumpUntil ([] { return ! wek::platform::x11::isErrorFilterInstalled(); }));
    HostErrorHandler handler;
    {
        SCOPED_TRACE ("bare display");
        runUsualLife (handler);
    }
    {
        SCOPED_TRACE ("under openbox");
        wek::test::XWindowManager manager;
        ASSERT_TRUE (manager.started()) << "openbox did not take over the display (scripts/deps.sh --tests installs it)";
        runUsualLife (handler);
    }

    XHostWindow host { { 40, 60, 200, 100 } };
    const auto before = keptErrors();
    // An unmapped window cannot take the focus: BadMatch, kept inside a trap and counted.
    const auto unmapped = XCreateSimpleWindow (host.display, host.window, 0, 0, 8, 8, 0, 0, 0);
    XSync (host.display, False);
    {
        wek::platform::x11::ScopedErrorTrap trap;
        XSetInputFocus ((Display*) wek::test::frameworkDisplay(), unmapped, RevertToParent, CurrentTime);
        EXPECT_TRUE (trap.hasFailed());
    }
    EXPECT_EQ (keptErrors()[BadMatch], before[BadMatch] + 1) << describeKeptSince (before, host.display);
    EXPECT_TRUE (handler.received().empty()) << handler.describe();
}

// While the plug-in has a window, an error on the framework's connection about a window that went
// away is kept, and any other error there (a fault of ours) still reaches the host's handler, once,
// as it came.
TEST (HostErrorHandler, OnTheFrameworksConnectionOnlyErrorsAboutWindowsThatWentAreKept)
{
    WEK_REQUIRE_DISPLAY();
    HostErrorHandler handler;
    const auto gone = XCreateSimpleWindow (handler.display, DefaultRootWindow (handler.display), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow (handler.display, gone);
    XSync (handler.display, False);
    wek::platform::WindowSystemErrorGuard pluginWindow;
    auto* framework = (Display*) wek::test::frameworkDisplay();
    ASSERT_NE (framework, nullptr);

    XWindowAttributes attributes {};
    EXPECT_EQ (XGetWindowAttributes (framework, gone, &attributes), 0);
    EXPECT_TRUE (handler.received().empty()) << handler.describe();

    // An atom no one interned.
    if (auto* name = XGetAtomName (framework, (Atom) 0x1fffffff))
        XFree (name);
    const auto errors = handler.received();
    ASSERT_EQ (errors.size(), 1u) << handler.describe();
    EXPECT_EQ (errors[0].display, framework);
    EXPECT_EQ (errors[0].errorCode, BadAtom);
    EXPECT_EQ (errors[0].requestCode, X_GetAtomName);
}

// The filter leaves the framework's connection a little after the plug-in's last window went.
// Requests sent before it leaves (the framework destroys the last editor's window after the
// editor) whose answers are read only after it left are still kept: it syncs the connection first.
TEST (HostErrorHandler, AnErrorOfARequestSentBeforeTheFilterLeavesIsKeptWhenReadAfterwards)
{
    WEK_REQUIRE_DISPLAY();
    ASSERT_TRUE (wek::test::pumpUntil ([] { return ! wek::platform::x11::isErrorFilterInstalled(); }));
    HostErrorHandler handler;
    const auto gone = XCreateSimpleWindow (handler.display, DefaultRootWindow (handler.display), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow (handler.display, gone);
    XSync (handler.display, False);
    const auto keptBefore = wek_x11_errors_kept (BadWindow);
    {
        wek::platform::WindowSystemErrorGuard pluginWindow;
        ASSERT_TRUE (wek::platform::x11::isErrorFilterInstalled());
        // Queued on the framework's connection, neither sent nor answered yet.
        XMapWindow ((Display*) wek::test::frameworkDisplay(), gone);
    }
    ASSERT_TRUE (wek::test::pumpUntil ([] { return ! wek::platform::x11::isErrorFilterInstalled(); }))
        << "the filter stays on the framework's connection";
    wek::test::syncFrameworkConnection();
    EXPECT_TRUE (handler.received().empty()) << handler.describe();
    EXPECT_EQ (wek_x11_errors_kept (BadWindow), keptBefore + 1);
}
/** Another library's procedure for one error code on a connection, put there after the filter's:
    it counts what it sees and hands it to the procedure it found. */
struct LaterProcedure
{
    static Bool procedure (Display* display, XErrorEvent* event, xError* wire)
    {
        ++calls;
        return found (display, event, wire);
    }
    static inline WireToError found = nullptr;
    static inline std::atomic<int> calls { 0 };
};

// A procedure another library puts on the framework's connection after the filter's, handing on
// what it does not know to the one it found (the filter's), stays when the filter leaves, and an
// error that is not the filter's to keep goes through both to the host's handler once, with the
// filter on the connection or not.
TEST (HostErrorHandler, AProcedurePutOnTheConnectionAfterTheFiltersStaysWhenTheFilterLeaves)
{
    WEK_REQUIRE_DISPLAY();
    ASSERT_TRUE (wek::test::pumpUntil ([] { return ! wek::platform::x11::isErrorFilterInstalled(); }));
    HostErrorHandler handler;
    auto* framework = (Display*) wek::test::frameworkDisplay();
    ASSERT_NE (framework, nullptr);
    const auto unknownAtom = [framework] {
        if (auto* name = XGetAtomName (framework, (Atom) 0x1fffffff))
            XFree (name);
    };
    {
        wek::platform::WindowSystemErrorGuard pluginWindow;
        LaterProcedure::found = XESetWireToError (framework, BadAtom, &LaterProcedure::procedure);
    }
    ASSERT_NE (LaterProcedure::found, nullptr);
    ASSERT_TRUE (wek::test::pumpUntil ([] { return ! wek::platform::x11::isErrorFilterInstalled(); }));
    // Setting it again is how to read it.
    EXPECT_EQ (XESetWireToError (framework, BadAtom, &LaterProcedure::procedure), &LaterProcedure::procedure)
        << "the filter took away the procedure put after its own";

    unknownAtom();
    EXPECT_EQ (LaterProcedure::calls.load(), 1);
    EXPECT_EQ (handler.received().size(), 1u) << handler.describe();
    {
        wek::platform::WindowSystemErrorGuard pluginWindow;
        unknownAtom();
        EXPECT_EQ (LaterProcedure::calls.load(), 2);
        EXPECT_EQ (handler.received().size(), 2u) << handler.describe();
    }
    ASSERT_TRUE (wek::test::pumpUntil ([] { return ! wek::platform::x11::isErrorFilterInstalled(); }));
    EXPECT_EQ (XESetWireToError (framework, BadAtom, LaterProcedure::found), &LaterProcedure::procedure);
}

} // namespace
