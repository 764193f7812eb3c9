#pragma once

#include "platform/window/HostContentScale.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

/** Makes the editor follow the host's content scale through the VST3 view's content-scale
    support: the view hands the host's factor to the editor's setScaleFactor, and this decides the
    factor the editor applies. It records the DPI of the display the host's window is on when the
    host sets a factor and when the view is attached, gives hosts that send whole-number factors
    only the window's DPI / 96 instead, and when the host resizes the view after its window moved
    to a display with another DPI, follows that display's scale. [message thread] */
class EditorContentScale
{
public:
    /** The DPI of the display a component's top-level window is on; 0 when unknown. */
    using DpiSource = std::function<double (juce::Component&)>;

    /** dpiSource (tests) replaces windowDpi. */
    explicit EditorContentScale (juce::Component& editorToFollow, DpiSource dpiSource = {})
        : editor (editorToFollow), dpiOf (dpiSource ? std::move (dpiSource) : DpiSource (&windowDpi))
    {
    }

    /** The view passes a scale factor to the editor; returns the factor to apply. The factor the
        view gives an editor it has not placed in a window yet is its starting scale, not the
        host's, and passes through. */
    float factorToApply (float factor);
    /** The editor was placed in a window or taken out of one. */
    void hierarchyChanged();
    /** The editor's size changed (before the host's resize reaches hostResizedView). */
    void editorResized();
    /** The host resized the view (the editor's parent); a new factor when the view's window moved
        to a display with another DPI and the requested size follows it. */
    std::optional<float> hostResizedView();

    /** The DPI of the display the editor's top-level window overlaps most; 0 when none. */
    static double windowDpi (juce::Component&);

    const wek::window_geometry::HostContentScaleFollower& getFollower() const noexcept { return follower; }

private:
    float currentScale() const;

    juce::Component& editor;
    DpiSource dpiOf;
    wek::window_geometry::HostContentScaleFollower follower;
    /** The editor's logical size now and before the host's pending resize; the view's size when
        the host last resized it. */
    juce::Point<int> sizeBefore, sizeNow, viewSize;
    bool hostResizePending = false;
    bool inWindow = false;
};
