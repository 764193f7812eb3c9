#include "platform/window/NativeWindowSystem.h"

#include "platform/window/X11Windows.h"

#if ! JUCE_WINDOWS
namespace wek::window_geometry
{
namespace
{
/** Linux: X11 gives a plug-in no safe hold on the host's own windows, so only the plug-in's own
    desktop windows (the settings window) are top-level windows here; a component inside the
    editor, which the host embeds, has none, and the editor then resizes only itself. A handle is
    the plug-in's desktop component. */
class LinuxWindowSystem final : public NativeWindowSystem
{
public:
    WindowHandle getTopLevelWindow (juce::Component& c) override
    {
        for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        {
            if (dynamic_cast<juce::AudioProcessorEditor*> (p) != nullptr)
                return nullptr;
            if (p->isOnDesktop())
                return p->getPeer() != nullptr ? static_cast<WindowHandle> (p) : nullptr;
        }
        return nullptr;
    }

    bool isShowing (juce::Component& c) override
    {
        // A host that hides its plug-in window unmaps that window (or one of its ancestors): the
        // component still counts itself as showing, but X no longer has it on screen.
        if (! c.isShowing())
            return false;
        auto* peer = c.getPeer();
        return peer == nullptr || isWindowViewable (*peer);
    }

    std::optional<juce::Rectangle<int>> getWindowRect (WindowHandle h) override
    {
        if (auto* c = find (h))
            return c->getScreenBounds();
        return std::nullopt;
    }

    std::optional<juce::Rectangle<int>> getClientRect (WindowHandle h) override { return getWindowRect (h); }

    bool isMaximised (WindowHandle h) override
    {
        auto* c = find (h);
        return c != nullptr && c->getPeer() != nullptr && c->getPeer()->isFullScreen();
    }

    bool isWindow (WindowHandle h) override { return find (h) != nullptr; }

    std::vector<VisibleWindow> getVisibleWindowsFrontToBack() override
    {
        // The desktop keeps its components back to front (a window brought to the front moves last).
        std::vector<VisibleWindow> result;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i))
                if (c->isVisible() && c->getPeer() != nullptr && ! c->getPeer()->isMinimised())
                    result.push_back ({ c, c->getScreenBounds() });
        return result;
    }

    void setWindowPosition (WindowHandle h, juce::Point<int> topLeft) override
    {
        if (auto* c = find (h))
            c->setTopLeftPosition (topLeft);
    }

    bool isTopmost (WindowHandle h) override
    {
        auto* c = find (h);
        return c != nullptr && c->isAlwaysOnTop();
    }

    bool setTopmost (WindowHandle h, bool topmost) override
    {
        auto* c = find (h);
        if (c == nullptr)
            return false;
        c->setAlwaysOnTop (topmost);
        return c->isAlwaysOnTop() == topmost;
    }

    // X11 has no cursor display counter; keep one with the same meaning so the layer above
    // behaves alike. The cursor itself is hidden through the framework's NoCursor.
    int showCursor (bool show) override { return counter += show ? 1 : -1; }

    std::vector<DisplayArea> getDisplays() override { return frameworkDisplays(); }

private:
    static juce::Component* find (WindowHandle h)
    {
        if (h == nullptr)
            return nullptr;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i) == h)
                return desktop.getComponent (i);
        return nullptr;
    }

    int counter = 0;
};
} // namespace

bool isWindowViewable (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    return platform::x11::isViewable ((platform::x11::WindowId) peer.getNativeHandle());
#else
    juce::ignoreUnused (peer);
    return true;
#endif
}

juce::ModifierKeys heldModifierKeys()
{
#if JUCE_LINUX || JUCE_BSD
    // Any window of the plug-in does: the answer is the server's, the window only where it asks.
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (const auto held = platform::x11::heldModifiers ((platform::x11::WindowId) peer->getNativeHandle()))
                return *held;
    return juce::ModifierKeys::currentModifiers;
#else
    return juce::ModifierKeys::getCurrentModifiersRealtime();
#endif
}

bool isWindowWhereFrameworkHasIt (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    const auto at = platform::x11::rootPosition ((platform::x11::WindowId) peer.getNativeHandle());
    if (! at.has_value())
        return true; // nothing better to go by
    // The framework's position is the server's scaled to logical pixels and rounded: a pixel or
    // two apart is the same place.
    const auto expected = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer.getBounds().getPosition());
    return std::abs (at->x - expected.x) <= 2 && std::abs (at->y - expected.y) <= 2;
#else
    juce::ignoreUnused (peer);
    return true;
#endif
}

void drawPendingRepaintsNow (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    // Exposures already sent would otherwise be drawn whenever the framework's loop reads them.
    const auto window = (platform::x11::WindowId) peer.getNativeHandle();
    platform::x11::takeExposures (window, [&peer] (juce::Rectangle<int> area) {
        peer.repaint (area.toFloat().transformedBy (juce::AffineTransform::scale (1.0f / (float) peer.getPlatformScaleFactor()))
                          .getSmallestIntegerContainer());
    });
    platform::x11::takeSentImages (window);
#endif
    peer.performAnyPendingRepaintsNow();
}

NativeWindowSystem& platformWindowSystem()
{
    static LinuxWindowSystem system;
    return system;
}
} // namespace wek::window_geometry
#endif
