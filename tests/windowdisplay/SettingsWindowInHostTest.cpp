// The settings window beside an editor embedded in a host's window (a plain X window of another
// client): how the window follows a host that hides and shows its plug-in window.
#include "../editors/DisplayTestSupport.h"
#include "../settings/SettingsWindowRig.h"

#include <X11/Xlib.h>
#undef KeyPress // an X event type; the tests use the framework class of that name

namespace
{
using wek::test::pump;
using wek::test::pumpUntil;
using wek::test::SettingsWindowRig;

/** A host's window: a plain top-level X window of another client (its own display connection, no
    framework). */
struct HostWindow
{
    explicit HostWindow (juce::Rectangle<int> bounds) : display (XOpenDisplay (nullptr))
    {
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), bounds.getX(), bounds.getY(),
                                      (unsigned) bounds.getWidth(), (unsigned) bounds.getHeight(), 0, 0, 0);
        setVisible (true);
    }
    ~HostWindow()
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }
    void setVisible (bool visible)
    {
        if (visible)
            XMapWindow (display, window);
        else
            XUnmapWindow (display, window);
        XSync (display, False);
        pump (100);
    }
    void* handle() const { return (void*) (juce::pointer_sized_uint) window; }

    Display* display;
    Window window = 0;
};

/** The plug-in's editor stand-in, embedded as a child X window of the host's window. */
struct EmbeddedEditor
{
    explicit EmbeddedEditor (HostWindow& host)
    {
        editor.setBounds (0, 0, 400, 300);
        editor.addToDesktop (0, host.handle());
        editor.setVisible (true);
        pumpUntil ([this] { return editor.isShowing(); });
    }
    ~EmbeddedEditor() { editor.removeFromDesktop(); }
    juce::Component editor;
};

struct InHostRig
{
    InHostRig()
    {
        rig.make().showFor (embedded.editor);
        pumpUntil ([this] { return rig.window->isShowing(); });
    }
    HostWindow host { { 40, 60, 400, 300 } };
    EmbeddedEditor embedded { host };
    SettingsWindowRig rig;
};

// The host hides its plug-in window (it unmaps it; the editor inside is neither deleted nor told):
// the settings window hides too and comes back with the host's window, as the user left it,
// without a write to the state. Once the user closed it, the host's window brings it back no more.
TEST (SettingsWindowInHost, HidesWhileTheHostHidesTheEditorAndComesBackWithIt)
{
    WEK_REQUIRE_DISPLAY();
    InHostRig f;
    auto& window = *f.rig.window;
    ASSERT_TRUE (window.isShowing());
    const auto stateBefore = f.rig.state().toXmlString();
    const auto boundsBefore = window.getBounds();

    // An open value editor goes with the window; nothing modal is left behind.
    f.rig.panel.compensationControl.getValueBox().showEditor();
    ASSERT_NE (f.rig.panel.compensationControl.getValueBox().getEditor(), nullptr);

    f.host.setVisible (false);
    EXPECT_TRUE (f.embedded.editor.isShowing()) << "the framework does not see its ancestor unmapped";
    EXPECT_TRUE (pumpUntil ([&] { return ! window.isVisible(); }));
    EXPECT_TRUE (window.isHiddenWithEditor());
    EXPECT_EQ (f.rig.panel.compensationControl.getValueBox().getEditor(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    f.host.setVisible (true);
    EXPECT_TRUE (pumpUntil ([&] { return window.isShowing(); }));
    EXPECT_EQ (window.getBounds(), boundsBefore);

    // The editor itself made invisible (a host that hides the view) counts the same.
    f.embedded.editor.setVisible (false);
    EXPECT_TRUE (pumpUntil ([&] { return ! window.isVisible(); }));
    f.embedded.editor.setVisible (true);
    EXPECT_TRUE (pumpUntil ([&] { return window.isShowing(); }));
    EXPECT_EQ (f.rig.state().toXmlString(), stateBefore) << "hiding with the editor stores nothing";

    window.hideWindow();
    f.host.setVisible (false);
    pump (200);
    f.host.setVisible (true);
    pump (300);
    EXPECT_FALSE (window.isVisible()) << "a window the user closed stays closed";
}
} // namespace
