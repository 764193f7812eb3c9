#pragma once

#include "editor/AuxiliaryBackgroundDrag.h"
#include "platform/window/HostKeyFocus.h"
#include "platform/window/WindowSystemErrorGuard.h"

namespace wek
{
/** A borderless top-level window of the plug-in (base of the settings window) that leaves key
    presses to the host's shortcuts unless one of its own text editors has the keyboard focus, and
    that can be dragged from its empty background. Not put on the desktop by its constructor. How
    the keys are routed depends on the platform (platform::HostKeyFocus): by the window's style,
    re-creating the native window when the routing changes, or, on X11, by moving the server's
    keyboard focus while the native window stays. [message thread] */
class HostShortcutDocumentWindow : public juce::DocumentWindow, private juce::FocusChangeListener
{
public:
    explicit HostShortcutDocumentWindow (const juce::String& name, juce::Colour background = juce::Colours::black);
    ~HostShortcutDocumentWindow() override;

    int getDesktopWindowStyleFlags() const override;
    juce::BorderSize<int> getBorderThickness() override { return {}; }
    juce::BorderSize<int> getContentComponentBorder() override { return {}; }
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** How many text editors inside the window have the focus now (0 or 1). */
    int getTextEditorFocusCount() const noexcept { return textEditorFocusCount; }
    /** Whether key presses currently go to the host (the native window's style says so only where
        the platform routes keys by the style: see getDesktopWindowStyleFlags). */
    bool ignoresKeyPresses() const noexcept { return ignoreKeyPresses; }

    /** The drag that starts from empty background areas of a watched component. */
    AuxiliaryBackgroundDrag& getBackgroundDrag() noexcept { return *backgroundDrag; }

    /** Makes the window visible and brings it to the front (when it is on the desktop), leaving
        the keys with the host: a window manager that focuses the window for it has the focus
        handed back, as after a click on the window's background. */
    void showLeavingKeysToHost();
    /** Brings the window to the front, leaving the keys with the host (as showLeavingKeysToHost). */
    void toFrontLeavingKeysToHost();

protected:
    /** Side of the owner the window is placed on (1 = right); used by derived placement. */
    int preferredSide = 1;
    /** Set by a derived window's first placement. */
    bool placedOnce = false;

    /** [message thread] Derives the key-press style from where the keyboard focus really is: keys
        stay with the window exactly while a text editor inside it has the focus. A count kept from
        focus-in and focus-out reports would drift when an editor is deleted while focused. */
    void syncKeyPressStyleWithFocus();

private:
    void globalFocusChanged (juce::Component* focused) override;

    /** Held for as long as the window may have a native window. */
    platform::WindowSystemErrorGuard windowSystemErrors;
    bool textEditorFocused = false;
    int textEditorFocusCount = 0;
    bool ignoreKeyPresses = true;
    std::unique_ptr<AuxiliaryBackgroundDrag> backgroundDrag;
    platform::HostKeyFocus hostKeyFocus { *this, platform::HostKeyFocus::Placement::topLevel };
};
} // namespace wek
