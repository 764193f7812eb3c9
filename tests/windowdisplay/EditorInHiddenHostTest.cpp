// The real editor embedded in a host's window (a plain X window of another client) with audio
// running. A host that closes its plug-in window may only hide (unmap) it and keep the editor,
// which is not told: once the editor has seen its window hidden, it paints nothing and no timer of
// what it built runs, whether that timer registered to rest or not; once the window is shown again
// it draws and ticks as before, with the processor's state as it was. Each wait is for a condition,
// with a deadline a busy machine meets, and a failure says what the test saw.
#include "AnalyzerPages.h"
#include "MovingTone.h"
#include "XHostSupport.h"

#include "editor/PaintedFrames.h"
#include "editor/PluginEditor.h"
#include "platform/window/NativeWindowSystem.h"
#include "platform/window/X11Windows.h"
#include "ui/DesktopMouseListening.h"
#include "ui/PausedWhileHidden.h"

#include <optional>
#include <sstream>
#include <thread>

namespace
{
using wek::test::XHostWindow;

/** The editor's own tick: a framework timer it keeps private. */
juce::Timer& tickOf (PluginEditor& editor) { return (juce::Timer&) editor; }

using wek::ui::desktopMousePollRuns;

/** The framework's watch of the active top-level window, which runs while any top-level window
    exists (the settings window, once opened), backing off to one run in 1.7 s. */
int topLevelWatch() { return juce::TopLevelWindow::getNumTopLevelWindows() > 0 ? 1 : 0; }

/** Counts the frame timer of a window (the framework draws what was asked for on it), and records
    the painted-frame count the first time it runs after the editor has seen its window hidden:
    the framework draws in the window only from that timer, after its listeners, so every frame
    painted once the editor paused is counted from there. */
struct FrameTimerWatch final : juce::ComponentPeer::VBlankListener
{
    FrameTimerWatch (juce::ComponentPeer& p, const PluginEditor& e) : peer (p), editor (e) { peer.addVBlankListener (this); }
    ~FrameTimerWatch() override { peer.removeVBlankListener (this); }

    void onVBlank() override
    {
        ++runs;
        if (wek::platform::x11::sentImagesOutstanding ((wek::platform::x11::WindowId) peer.getNativeHandle()) == 0)
            ++runsWithNothingOutstanding;
        if (editor.isHiddenByHost() && ! framesWhenHiddenSeen)
            framesWhenHiddenSeen = wek::editor::paintedFrames();
        if (! editor.isHiddenByHost())
            framesWhenHiddenSeen.reset();
    }

    juce::ComponentPeer& peer;
    const PluginEditor& editor;
    int runs = 0, runsWithNothingOutstanding = 0;
    std::optional<std::uint64_t> framesWhenHiddenSeen;
};

/** Records every write of the settings window's stored place while it exists. */
struct PositionWrites final : juce::ValueTree::Listener
{
    explicit PositionWrites (juce::ValueTree stateToWatch) : state (stateToWatch) { state.addListener (this); }
    ~PositionWrites() override { state.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        const auto name = property.toString();
        if (name.startsWith ("wek.settings.") && (name.endsWith (".x") || name.endsWith (".y")))
            seen += (name + "=" + tree.getProperty (property).toString() + " ").toStdString();
    }

    juce::ValueTree state;
    std::string seen;
};

struct HiddenHostRig
{
    HiddenHostRig()
    {
        processor.prepareToPlay (48000.0, 512);
        // What runs before the editor exists: the processor's and the framework's own timers.
        timersWithoutEditor = wek::ui::runningFrameworkTimers();
        editor = std::make_unique<PluginEditor> (processor);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0, host.handle());
        editor->setVisible (true);
        wek::test::pumpUntil ([this] { return editor->isShowing(); });
        frameTimer.emplace (*editor->getPeer(), *editor);
    }
    ~HiddenHostRig()
    {
        frameTimer.reset();
        editor->removeFromDesktop();
        editor.reset();
        processor.releaseResources();
    }

    /** Runs the message loop, with blocks of a moving stereo tone arriving about as fast as in
        real time, until the condition holds or twenty seconds have passed; returns the condition. */
    template <typename Condition>
    bool runUntil (Condition condition)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (! condition() && juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            tone.playBlock (processor);
            wek::test::pump (10);
        }
        return condition();
    }

    /** Runs until the editor has painted that many more frames. */
    bool paints (std::uint64_t frames)
    {
        const auto from = wek::editor::paintedFrames();
        return runUntil ([&] { return wek::editor::paintedFrames() - from >= frames; });
    }

    /** Runs until the window's frame timer has run three more times with no image outstanding:
        by then the framework has drawn whatever it still held to draw. */
    bool settles()
    {
        const auto from = frameTimer->runsWithNothingOutstanding;
        return runUntil ([&] { return frameTimer->runsWithNothingOutstanding - from >= 3; });
    }

    /** The registered timers of what the editor built that are running. */
    int registeredTimersRunning()
    {
        return wek::ui::PausedWhileHidden::runningWithin ({ editor.get(), &editor->getSettingsPanel(), editor->getSettingsWindow(),
                                                            editor->getSnapshotsContent() });
    }

    /** Whether every framework timer running (the desktop's mouse poll and each window's frame
        timer among them) is one that ran before the editor existed, or one that the hidden editor
        keeps: its own slow watch, the frame timer of its window (the framework's, for as long as
        the window exists) and, once the settings window was opened, the framework's watch of the
        active top-level window. */
    bool runsOnlyWhatTheHiddenEditorKeeps()
    {
        return wek::ui::runningFrameworkTimers() <= timersWithoutEditor + 2 + topLevelWatch();
    }

    /** Runs until the hidden editor costs no more than that: no desktop mouse poll, no window but
        its own (each window on the desktop keeps a frame timer), no other timer. */
    void expectRestingLikeNoEditor()
    {
        EXPECT_TRUE (runUntil ([&] { return runsOnlyWhatTheHiddenEditorKeeps(); })) << "a timer of the hidden editor runs: " << seen();
        EXPECT_FALSE (desktopMousePollRuns()) << "the desktop polls the mouse for a listener of the hidden editor: " << seen();
        EXPECT_EQ (juce::ComponentPeer::getNumPeers(), 1) << "a window besides the editor's stays on the desktop: " << seen();
    }

    juce::String stateText()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block.toBase64Encoding();
    }

    std::string seen()
    {
        std::ostringstream text;
        text << "hidden by host " << editor->isHiddenByHost() << ", frames painted " << wek::editor::paintedFrames()
             << (frameTimer->framesWhenHiddenSeen ? " (" + std::to_string (*frameTimer->framesWhenHiddenSeen) + " when the hidden editor's window first ran its frame timer)" : std::string())
             << ", images outstanding "
             << wek::platform::x11::sentImagesOutstanding ((wek::platform::x11::WindowId) editor->getPeer()->getNativeHandle())
             << ", frame timer runs " << frameTimer->runs << ", registered timers running " << registeredTimersRunning()
             << ", framework timers running " << wek::ui::runningFrameworkTimers() << " (" << timersWithoutEditor
             << " before the editor; desktop mouse poll " << desktopMousePollRuns() << "), editor tick "
             << (tickOf (*editor).isTimerRunning() ? tickOf (*editor).getTimerInterval() : 0) << " ms"
             << ", windows " << juce::ComponentPeer::getNumPeers() << " (top-level " << juce::TopLevelWindow::getNumTopLevelWindows() << ")";
        return text.str();
    }

    XHostWindow host { { 40, 60, 1022, 600 } };
    PluginProcessor processor;
    int timersWithoutEditor = 0;
    std::unique_ptr<PluginEditor> editor;
    std::optional<FrameTimerWatch> frameTimer;
    wek::test::MovingTone tone;
};

// Each page: drawing while the host's window is shown; once the editor has seen it hidden, nothing
// is drawn and no timer of its runs (counted among all the framework's running timers, so a timer
// that forgot to register shows); drawing and ticking at the same rate again once it is back;
// hiding and showing change no byte of the state.
TEST (EditorInHiddenHost, PaintsNothingWhileTheHostHidesItsWindowAndDrawsAgainOnceShown)
{
    WEK_REQUIRE_DISPLAY();
    HiddenHostRig f;
    ASSERT_TRUE (f.editor->isShowing());
    for (const auto& page : wek::test::analyzerPages)
    {
        SCOPED_TRACE (page.name);
        f.editor->showAnalyzerPage (page.page, false);
        EXPECT_TRUE (f.paints (4)) << "the shown editor does not draw: " << f.seen();
        EXPECT_GT (f.registeredTimersRunning(), 0) << "the shown editor's views do not poll: " << f.seen();
        EXPECT_TRUE (desktopMousePollRuns()) << "the shown editor's value boxes and text fields hear no presses elsewhere";
        const auto shownTickMs = tickOf (*f.editor).getTimerInterval();

        const auto state = f.stateText();
        f.host.setVisible (false);
        EXPECT_TRUE (f.editor->isShowing()) << "the framework does not see its window's parent unmapped";
        ASSERT_TRUE (f.runUntil ([&] { return f.editor->isHiddenByHost(); })) << "the editor never sees its window hidden: " << f.seen();
        EXPECT_EQ (f.registeredTimersRunning(), 0) << "registered timers of the hidden editor run: " << f.seen();
        f.expectRestingLikeNoEditor();
        EXPECT_TRUE (f.settles()) << "the hidden editor's window never ran its frame timer with nothing outstanding: " << f.seen();
        ASSERT_TRUE (f.frameTimer->framesWhenHiddenSeen.has_value()) << f.seen();
        EXPECT_EQ (wek::editor::paintedFrames(), *f.frameTimer->framesWhenHiddenSeen) << "the hidden editor draws: " << f.seen();
        EXPECT_EQ (f.registeredTimersRunning(), 0) << "registered timers of the hidden editor run: " << f.seen();

        f.host.setVisible (true);
        EXPECT_TRUE (f.runUntil ([&] { return ! f.editor->isHiddenByHost(); })) << "the editor never sees its window shown again: " << f.seen();
        EXPECT_GT (f.registeredTimersRunning(), 0) << "the views do not poll again once shown: " << f.seen();
        EXPECT_TRUE (desktopMousePollRuns()) << "the editor's desktop mouse listeners do not come back once shown: " << f.seen();
        EXPECT_EQ (tickOf (*f.editor).getTimerInterval(), shownTickMs) << "the editor ticks at another rate once shown again: " << f.seen();
        EXPECT_TRUE (f.paints (4)) << "the editor does not draw again once shown: " << f.seen();
        EXPECT_EQ (f.stateText(), state);
    }
}

// The settings window, opened before the hide and either still shown or closed again: it hides
// with the editor and leaves the desktop (a window on the desktop keeps a frame timer running),
// and none of its timers runs nor any desktop mouse listener of its fields. Once the host's window
// is shown, a shown settings window comes back as it was: where it was, at its size, with its open
// page, its scroll position and the text of its search field; a closed one shows as it was when
// opened again.
TEST (EditorInHiddenHost, TheSettingsWindowRestsWithTheHiddenEditor)
{
    WEK_REQUIRE_DISPLAY();
    enum class Manager
    {
        none,
        openbox,
        placingLate
    };
    struct Case
    {
        const char* name;
        bool closedBeforeTheHide;
        Manager manager;
    };
    for (const auto& c : { Case { "shown", false, Manager::none }, Case { "opened and closed", true, Manager::none },
                           Case { "shown, under a window manager", false, Manager::openbox },
                           Case { "shown, under a window manager that places windows late", false, Manager::placingLate } })
    {
        SCOPED_TRACE (c.name);
        std::optional<wek::test::XWindowManager> openbox;
        std::optional<wek::test::XLatePlacingWindowManager> placingLate;
        if ((c.manager == Manager::openbox && ! openbox.emplace().started())
            || (c.manager == Manager::placingLate && ! placingLate.emplace().started()))
        {
            ADD_FAILURE() << "the window manager did not start";
            continue;
        }
        HiddenHostRig f;
        f.editor->showAnalyzerSettings (true);
        ASSERT_TRUE (f.runUntil ([&] { return f.editor->getSettingsWindow() != nullptr && f.editor->getSettingsWindow()->isShowing(); }))
            << "the settings window never shows: " << f.seen();
        auto& window = *f.editor->getSettingsWindow();
        // On screen where the window system shows it, and that place stored.
        const auto placed = [&] {
            auto* peer = window.getPeer();
            const auto& stored = f.processor.parameters.state;
            const auto storedAt = [&] (const char* x, const char* y) {
                return stored.hasProperty (x) && (int) stored.getProperty (x) == window.getX() && (int) stored.getProperty (y) == window.getY();
            };
            return peer != nullptr && wek::window_geometry::isWindowViewable (*peer) && wek::window_geometry::isWindowWhereFrameworkHasIt (*peer)
                   && (storedAt ("wek.settings.expanded.x", "wek.settings.expanded.y") || storedAt ("wek.settings.dock.x", "wek.settings.dock.y"));
        };
        ASSERT_TRUE (f.runUntil (placed)) << "the settings window's place is not stored once it is on screen: " << f.seen();
        const auto placedAt = window.getPosition();
        auto& content = window.getContent();
        auto& viewport = f.editor->getSettingsPanel().panelViewport;
        content.showAboutPage();
        viewport.setViewPosition (0, juce::jmax (0, viewport.getViewedComponent()->getHeight() - viewport.getHeight()));
        f.editor->getSettingsPanel().searchBox.getInput().setText ("freq", false);
        if (c.closedBeforeTheHide)
        {
            f.editor->showAnalyzerSettings (false);
            ASSERT_FALSE (window.isVisible());
        }
        const auto state = f.stateText();
        PositionWrites writes (f.processor.parameters.state);

        f.host.setVisible (false);
        ASSERT_TRUE (f.runUntil ([&] { return f.editor->isHiddenByHost(); })) << "the editor never sees its window hidden: " << f.seen();
        EXPECT_FALSE (window.isVisible()) << "the settings window stays up over the hidden editor";
        EXPECT_FALSE (window.isOnDesktop()) << "the hidden settings window stays on the desktop";
        f.expectRestingLikeNoEditor();
        EXPECT_EQ (f.registeredTimersRunning(), 0) << f.seen();
        const auto bounds = window.getBounds();
        const auto page = content.getCurrentPage();
        const auto scrolled = viewport.getViewPosition();
        const auto searchText = f.editor->getSettingsPanel().searchBox.getInput().getText();

        f.host.setVisible (true);
        if (c.closedBeforeTheHide)
        {
            ASSERT_TRUE (f.runUntil ([&] { return ! f.editor->isHiddenByHost(); })) << f.seen();
            EXPECT_FALSE (window.isVisible()) << "the closed settings window opens with the editor";
            f.editor->showAnalyzerSettings (true);
        }
        EXPECT_TRUE (f.runUntil ([&] { return window.isShowing(); })) << "the settings window does not come back: " << f.seen();
        EXPECT_TRUE (window.isOnDesktop());
        EXPECT_GT (f.registeredTimersRunning(), 0) << f.seen();
        EXPECT_TRUE (desktopMousePollRuns()) << f.seen();
        // A window manager may show it a moment after the framework did.
        EXPECT_TRUE (f.runUntil ([&] { return placed() && window.getBounds() == bounds; }))
            << "the settings window does not come back where it was: " << window.getBounds().toString() << " against "
            << bounds.toString() << ", " << f.seen();
        EXPECT_EQ (window.getPosition(), placedAt);
        EXPECT_EQ (writes.seen, "") << "a place the window only passed through on its way back was stored";
        EXPECT_EQ (content.getCurrentPage(), page);
        EXPECT_EQ (viewport.getViewPosition(), scrolled);
        EXPECT_EQ (f.editor->getSettingsPanel().searchBox.getInput().getText(), searchText);
        if (! c.closedBeforeTheHide)
            EXPECT_EQ (f.stateText(), state) << "hiding and showing the settings window with the editor changed the state";
    }
}

// A repaint asked for while the window system has not yet taken the editor's last image, just
// before the host hides the window: the editor draws it when it sees the window hidden, and
// nothing is drawn after that (the framework alone would draw it on a later frame, hidden).
TEST (EditorInHiddenHost, DrawsWhatWasAskedForAsItSeesTheWindowHiddenAndNothingLater)
{
    WEK_REQUIRE_DISPLAY();
    HiddenHostRig f;
    f.editor->showAnalyzerPage (wek::AnalyzerPage::levels, false);
    ASSERT_TRUE (f.paints (4)) << f.seen();
    const auto window = (wek::platform::x11::WindowId) f.editor->getPeer()->getNativeHandle();

    // No message runs from here until the editor has seen its window hidden: the server's word
    // that it took the image waits in the queue.
    wek::platform::x11::takeSentImages (window);
    f.editor->repaint();
    f.editor->getPeer()->performAnyPendingRepaintsNow();
    if (wek::platform::x11::sentImagesOutstanding (window) == 0)
        GTEST_SKIP() << "the framework sends no shared-memory images on this display";
    f.editor->repaint();
    XUnmapWindow (f.host.display, f.host.window);
    XSync (f.host.display, False);
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    while (! f.editor->isHiddenByHost() && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        tickOf (*f.editor).timerCallback();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ASSERT_TRUE (f.editor->isHiddenByHost()) << "the editor never sees its window hidden: " << f.seen();
    const auto framesWhenHidden = wek::editor::paintedFrames();

    EXPECT_TRUE (f.settles()) << "the hidden editor's window never ran its frame timer with nothing outstanding: " << f.seen();
    EXPECT_EQ (wek::editor::paintedFrames(), framesWhenHidden) << "a frame was drawn after the editor saw its window hidden: " << f.seen();

    f.host.setVisible (true);
    EXPECT_TRUE (f.runUntil ([&] { return ! f.editor->isHiddenByHost(); })) << f.seen();
    EXPECT_TRUE (f.paints (4)) << "the editor does not draw again once shown: " << f.seen();
}

// The editor's own tick rests too while the host's window is hidden, and catches up once it is
// shown: a page the host chose meanwhile is shown then.
TEST (EditorInHiddenHost, FollowsTheHostsPageChoiceOnlyOnceShown)
{
    WEK_REQUIRE_DISPLAY();
    HiddenHostRig f;
    f.editor->showAnalyzerPage (wek::AnalyzerPage::levels, false);
    f.host.setVisible (false);
    ASSERT_TRUE (f.runUntil ([&] { return f.editor->isHiddenByHost(); })) << "the editor never sees its window hidden: " << f.seen();

    auto* module = f.processor.parameters.getParameter ("module");
    ASSERT_NE (module, nullptr);
    module->setValueNotifyingHost (module->convertTo0to1 (1.0f));
    // Two ticks of the hidden editor, as its watch runs them, with the messages the change posts.
    for (int tick = 0; tick < 2; ++tick)
    {
        wek::test::pump (20);
        tickOf (*f.editor).timerCallback();
    }
    EXPECT_TRUE (f.editor->isHiddenByHost()) << f.seen();
    EXPECT_EQ (f.editor->getCurrentPage(), wek::AnalyzerPage::levels) << "the hidden editor followed the page: " << f.seen();

    f.host.setVisible (true);
    EXPECT_TRUE (f.runUntil ([&] { return f.editor->getCurrentPage() == wek::AnalyzerPage::correlation; })) << f.seen();
    EXPECT_TRUE (f.editor->getCorrView().isVisible());
}
} // namespace
