#pragma once

namespace wek::test
{
/** Interns the window-manager atoms that JUCE 7.0.5 only looks up (never creates), when a display
    is set; call it before the first JUCE initialiser. Xvfb runs no window manager, so there those
    atoms do not exist and JUCE then reads and sets window properties with atom 0, which X rejects
    fatally (BadAtom). The connection that interned them stays open until the program exits, since
    Xvfb resets, and forgets its atoms, when its last client leaves. Without a display, or with one
    whose window manager made them already, it changes nothing. */
void internWindowManagerAtoms();
} // namespace wek::test
