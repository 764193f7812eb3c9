#include "editor/HostShortcutDocumentWindow.h"

namespace wek
{
HostShortcutDocumentWindow::HostShortcutDocumentWindow (const juce::String& name, juce::Colour background)
    : juce::DocumentWindow (name, background, 0, false),
      backgroundDrag (std::make_unique<AuxiliaryBackgroundDrag> (*this))
{
    setResizeLimits (128, 128, 32768, 32768);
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
    if (ignoreKeyPresses)
        flags |= juce::ComponentPeer::windowIgnoresKeyPresses;
    return flags;
}

void HostShortcutDocumentWindow::globalFocusChanged (juce::Component*)
{
    syncKeyPressStyleWithFocus();
}

void HostShortcutDocumentWindow::syncKeyPressStyleWithFocus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool inside = focused != nullptr && isParentOf (focused) && dynamic_cast<juce::TextEditor*> (focused) != nullptr;
    textEditorFocusCount = inside ? 1 : 0;
    const bool gained = inside && ! textEditorFocused;
    textEditorFocused = inside;

    const bool ignore = textEditorFocusCount == 0;
    if (ignore != ignoreKeyPresses)
    {
        ignoreKeyPresses = ignore;
        if (isOnDesktop())
            recreateDesktopWindow();
    }
    if (gained)
        if (auto* peer = getPeer())
            peer->grabFocus();
}
} // namespace wek
