#include "editor/HostShortcutDocumentWindow.h"

namespace wek
{
HostShortcutDocumentWindow::HostShortcutDocumentWindow (const juce::String& name, juce::Colour background)
    : juce::DocumentWindow (name, background, 0, false),
      backgroundDrag (std::make_unique<AuxiliaryBackgroundDrag> (*this))
{
    setResizeLimits (128, 128, 32768, 32768);
    // Where the window may not hold the focus itself, only its text editors take it.
    if (! platform::HostKeyFocus::takesFocusItself())
        setWantsKeyboardFocus (false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

HostShortcutDocumentWindow::~HostShortcutDocumentWindow()
{
    backgroundDrag.reset(); // stops watching and ends a running drag
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

int HostShortcutDocumentWindow::getDesktopWindowStyleFlags() const
{
    auto flags = juce::DocumentWindow::getDesktopWindowStyleFlags();
    // Where keys are routed by the window's style, the native window refuses them while none of
    // its text editors has the focus. Elsewhere the style always refuses them: the routing moves
    // the server's keyboard focus itself, and a style that changed with the focus would make the
    // framework re-create the native window the next time it is hidden or shown, dropping the
    // server's focus (held by the old window) onto the root window, where keys reach nobody.
    if (ignoreKeyPresses || ! platform::HostKeyFocus::switchesByNewWindow())
        flags |= juce::ComponentPeer::windowIgnoresKeyPresses;
    return flags;
}

void HostShortcutDocumentWindow::showLeavingKeysToHost()
{
    hostKeyFocus.aboutToShow();
    setVisible (true);
    if (isOnDesktop())
        toFront (false);
}

void HostShortcutDocumentWindow::toFrontLeavingKeysToHost()
{
    if (! isOnDesktop())
        return;
    hostKeyFocus.aboutToShow();
    toFront (false);
}

namespace
{
/** Moves the focus on Tab as usual but names no component to focus when the window is asked to
    take the focus: a click on the window, or the window system's focus arriving, then leaves it
    where it is instead of handing it to the first field. Being asked is the one sign the
    framework gives of the window system's focus arriving with nothing here to take it (as when a
    window manager focuses the window a while after it was shown): the keys go back to the host. */
struct NoDefaultFocusTraverser final : juce::KeyboardFocusTraverser
{
    explicit NoDefaultFocusTraverser (platform::HostKeyFocus& k) : keys (k) {}
    juce::Component* getDefaultComponent (juce::Component*) override
    {
        keys.focusArrived();
        return nullptr;
    }
    platform::HostKeyFocus& keys;
};
} // namespace

std::unique_ptr<juce::ComponentTraverser> HostShortcutDocumentWindow::createKeyboardFocusTraverser()
{
    if (platform::HostKeyFocus::takesFocusItself())
        return juce::DocumentWindow::createKeyboardFocusTraverser();
    return std::make_unique<NoDefaultFocusTraverser> (hostKeyFocus);
}

void HostShortcutDocumentWindow::globalFocusChanged (juce::Component*)
{
    syncKeyPressStyleWithFocus();
}

void HostShortcutDocumentWindow::syncKeyPressStyleWithFocus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool inside = focused != nullptr && isParentOf (focused) && platform::HostKeyFocus::holdsKeys (focused);
    textEditorFocusCount = inside ? 1 : 0;
    const bool gained = inside && ! textEditorFocused;
    textEditorFocused = inside;

    const bool ignore = textEditorFocusCount == 0;
    if (ignore != ignoreKeyPresses)
    {
        ignoreKeyPresses = ignore;
        if (isOnDesktop() && platform::HostKeyFocus::switchesByNewWindow())
            recreateDesktopWindow();
    }
    if (gained)
        if (auto* peer = getPeer())
            peer->grabFocus();
    hostKeyFocus.update();
}
} // namespace wek
