// The settings window beside an editor embedded in a host's window (a plain X window of another
// client): how the window follows a host that hides and shows its plug-in window, and where the
// keys a user types land, with and without a window manager.
#include "../settings/SettingsWindowRig.h"
#include "XHostSupport.h"

#include <optional>
#include <stdexcept>

/** The OSC section's port tile and its text field. */
struct OscPanelTestAccess
{
    static ControlButton& inputPortTile (OscPanel& p) { return p.inputPortTile; }
    static juce::TextEditor& editor (OscPanel& p) { return p.editor; }
};

namespace
{
using wek::test::pump;
using wek::test::pumpUntil;
using wek::test::SettingsWindowRig;
using wek::test::XHostWindow;
using wek::test::XTestUser;

/** The plug-in's editor stand-in, embedded as a child X window of the host's window. */
struct EmbeddedEditor
{
    explicit EmbeddedEditor (XHostWindow& host)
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
    XHostWindow host { { 40, 60, 400, 300 } };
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

/** A point of the settings window over empty background, as low as possible (away from the
    search list and from the strip along the top that drags the window). */
std::optional<juce::Point<int>> emptyBackgroundPoint (SettingsWindow& window)
{
    for (int y = window.getHeight() - 4; y > 24; y -= 4)
        for (int x = 4; x < window.getWidth(); x += 4)
            if (auto* c = window.getComponentAt (x, y); c != nullptr && (bool) c->getProperties()["emptyEditorBackground"])
                return juce::Point<int> { x, y };
    return std::nullopt;
}

juce::TextEditor& searchField (SettingsWindowRig& rig)
{
    for (auto* child : rig.panel.searchBox.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && field->getName() == "settings-search-input")
            return *field;
    throw std::runtime_error ("no search field");
}

/** The host's window has the keyboard focus; the settings window sits clear of it. */
struct TypingRig : InHostRig
{
    TypingRig()
    {
        // The framework places the window beside the editor as if the editor sat at the screen's
        // origin (it does not know where the host put its window): move it clear of the host.
        rig.window->setTopLeftPosition (host.bounds.getRight() + 20, host.bounds.getY());
        pumpUntil ([this] { return rig.window->getScreenX() > host.bounds.getRight(); });
        host.takeFocus();
    }
    /** Moves the pointer over empty background of the settings window. */
    bool pointAtBackground()
    {
        const auto point = emptyBackgroundPoint (*rig.window);
        return point.has_value() && user.moveOnto (*rig.window, *point);
    }
    ::testing::AssertionResult hostGets (KeySym key) { return wek::test::hostGetsTypedKey (user, host, pluginKeys, key); }
    XTestUser user;
    wek::test::FrameworkKeys pluginKeys { *rig.window, embedded.editor };
};

// Typing through the X server into the settings window's text fields: a click opens or focuses a
// field and the typed keys reach it; every key typed while no text field has the focus, before and
// after, goes to the host's window and not to the plug-in. A value tile and the OSC port tile open
// their field on the release, after the window took the server's focus on the press; the search
// field takes the focus on the press itself, before the server's focus arrives (whose late arrival
// must not take it away again).
TEST (SettingsWindowInHost, TypedKeysReachTheClickedTextFieldAndOtherwiseTheHost)
{
    WEK_REQUIRE_DISPLAY();
    TypingRig f;
    ASSERT_TRUE (f.user.available) << "the X server has no XTest";
    auto& window = *f.rig.window;
    auto& box = f.rig.panel.compensationControl.getValueBox();
    auto* compensation = f.rig.processor.parameters.getParameter ("unit/compensation");
    auto& search = searchField (f.rig);
    const auto compensationIs = [&] (float value) {
        return [&, value] { return box.getEditor() == nullptr && compensation->convertFrom0to1 (compensation->getValue()) == value; };
    };

    ASSERT_TRUE (f.pointAtBackground());
    EXPECT_TRUE (f.hostGets (XK_a)) << "pointer over the settings window";
    ASSERT_TRUE (f.user.click());
    EXPECT_TRUE (f.hostGets (XK_b)) << "after a click on the background";

    struct Field
    {
        const char* name;
        juce::Component& clicked;
        std::function<juce::Component*()> textField; // the field the click must focus
        std::vector<KeySym> keys;
        std::function<bool()> took;
        bool endsByClickOutside = false;
    };
    const auto valueEditor = [&]() -> juce::Component* { return box.getEditor(); };
    auto& portTile = OscPanelTestAccess::inputPortTile (f.rig.panel.oscPanel);
    auto& portField = OscPanelTestAccess::editor (f.rig.panel.oscPanel);
    const Field fields[] = {
        { "COMPENSATION", box, valueEditor, { XK_1, XK_2, XK_Return }, compensationIs (12.0f) },
        { "search", search, [&]() -> juce::Component* { return &search; }, { XK_f, XK_f, XK_t },
          [&] { return search.getText() == "FFT"; }, true },
        { "COMPENSATION again", box, valueEditor, { XK_minus, XK_3, XK_Return }, compensationIs (-3.0f) },
        { "OSC IN-PORT", portTile, [&]() -> juce::Component* { return &portField; }, { XK_9, XK_1, XK_2, XK_3, XK_Return },
          [&] { return ! portField.isVisible() && f.rig.processor.getOscSettings().inputPort == 9123; } },
    };
    for (const auto& field : fields)
    {
        SCOPED_TRACE (field.name);
        // Scrolled into view as a search hit brings it.
        window.getContent().navigateTo ({ {}, {}, &field.clicked, wek::ui::SettingsSearch::Page::panel, false });
        ASSERT_TRUE (f.user.moveOnto (field.clicked));
        ASSERT_TRUE (f.user.click());
        // The field has the focus, and the server gives the window the keys.
        EXPECT_TRUE (f.user.settle ([&] {
            auto* text = field.textField();
            auto* peer = window.getPeer();
            return text != nullptr && text->hasKeyboardFocus (false) && peer != nullptr && peer->isFocused();
        }));
        f.user.type (field.keys);
        EXPECT_TRUE (f.user.settle (field.took));
        if (field.endsByClickOutside)
        {
            ASSERT_TRUE (f.pointAtBackground());
            ASSERT_TRUE (f.user.click());
            EXPECT_TRUE (f.user.settle ([&] { return ! f.rig.panel.searchBox.isEditing(); }));
        }
        EXPECT_TRUE (f.hostGets (XK_c)) << "once the field is closed";
    }
}

// Under a window manager, which focuses a window it maps or raises: each way the settings window
// comes up leaves the keys with the host's window, which had the focus; a text field clicked inside
// the window still takes the typed keys, and once it is closed the keys go to the host again.
TEST (SettingsWindowInHost, ComingUpUnderAWindowManagerLeavesTheKeysWithTheHost)
{
    WEK_REQUIRE_DISPLAY();
    constexpr int focusDeadlineRounds = 1000; // about twenty seconds, more on a slow machine
    wek::test::XWindowManager manager;
    ASSERT_TRUE (manager.started()) << "openbox did not take over the display (scripts/deps.sh --tests installs it)";
    XHostWindow host { { 40, 60, 400, 300 } };
    EmbeddedEditor embedded { host };
    SettingsWindowRig rig;
    auto& window = rig.make();
    XTestUser user;
    ASSERT_TRUE (user.available) << "the X server has no XTest";
    wek::test::FrameworkKeys pluginKeys { window, embedded.editor };
    // The pointer away from every window: keys go to the focused window, not to one under it.
    XTestFakeMotionEvent (user.display, -1, DisplayWidth (user.display, DefaultScreen (user.display)) - 1,
                          DisplayHeight (user.display, DefaultScreen (user.display)) - 1, CurrentTime);
    XSync (user.display, False);

    struct Showing
    {
        const char* name;
        std::function<void()> show;
    };
    const Showing showings[] = {
        { "first show", [&] { window.showFor (embedded.editor); } },
        { "shown again after closing", [&] { window.hideWindow(); pump (100); window.showFor (embedded.editor); } },
        { "refreshed while shown", [&] { window.refreshFor (embedded.editor); } },
    };
    for (const auto& showing : showings)
    {
        SCOPED_TRACE (showing.name);
        host.takeFocus();
        ASSERT_TRUE (user.settle ([&] { return host.hasFocus(); }));
        const auto losses = host.focusLosses();
        showing.show();
        ASSERT_TRUE (pumpUntil ([&] { return window.isShowing(); }));
        // The window manager maps, raises and focuses in its own time: wait until it has taken the
        // focus from the host's window, then for the window to hand it back.
        ASSERT_TRUE (user.settle ([&] { return host.focusLosses() > losses; }, focusDeadlineRounds))
            << "the window manager did not focus the window";
        EXPECT_TRUE (user.settle ([&] { return host.hasFocus(); }, focusDeadlineRounds))
            << "the focus stayed with the settings window";
        EXPECT_TRUE (wek::test::hostGetsTypedKey (user, host, pluginKeys, XK_space));
        EXPECT_TRUE (host.hasFocus());
    }

    // The window manager placed the host's window itself (the framework, not knowing where, put
    // the settings window beside the editor as if the host's window sat at the origin): move the
    // settings window clear of it.
    int hostX = 0, hostY = 0;
    Window child = 0;
    XTranslateCoordinates (host.display, host.window, DefaultRootWindow (host.display), 0, 0, &hostX, &hostY, &child);
    const juce::Rectangle<int> hostArea (hostX, hostY, host.bounds.getWidth(), host.bounds.getHeight());
    window.setTopLeftPosition (8, 8);
    ASSERT_TRUE (pumpUntil ([&] { return window.getScreenPosition() == juce::Point<int> (8, 8); }));
    ASSERT_FALSE (window.getScreenBounds().intersects (hostArea)) << "no room beside " << hostArea.toString();
    auto& search = searchField (rig);
    ASSERT_TRUE (user.moveOnto (search));
    ASSERT_TRUE (user.click());
    ASSERT_TRUE (user.settle ([&] { return search.hasKeyboardFocus (false); }));
    EXPECT_TRUE (wek::test::fieldGetsTypedDigit (user, host, search, 7));
    const auto point = emptyBackgroundPoint (window);
    ASSERT_TRUE (point.has_value());
    ASSERT_TRUE (user.moveOnto (window, *point));
    ASSERT_TRUE (user.click());
    EXPECT_TRUE (user.settle ([&] { return ! rig.panel.searchBox.isEditing(); }));
    EXPECT_TRUE (wek::test::hostGetsTypedKey (user, host, pluginKeys, XK_space)) << "once the field is closed";
}
} // namespace
