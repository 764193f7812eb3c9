#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace wek::window_geometry
{
/** A display in physical pixels and its DPI. */
struct DisplayDpi
{
    juce::Rectangle<int> physicalArea;
    double dpi = 0.0;
};

/** The DPI of the display that a window's physical rectangle overlaps most by area; 0 when there
    is no window or it overlaps no display. */
double dpiForWindow (std::optional<juce::Rectangle<int>> physicalWindow, const std::vector<DisplayDpi>& displays);

/** How a VST3 editor view follows a host-provided content scale when the host window moves to a
    display with another DPI: the decisions only, so that a wrapper applies what it returns.
    [message thread] */
class HostContentScaleFollower
{
public:
    /** The host sets a content scale factor. Records the window's DPI and returns the factor to
        apply. Hosts that send whole-number factors only get the window's DPI / 96 instead when that
        is known and differs. After this the view stops its own scale checks. */
    double hostSetsScale (double factor, double windowDpi, bool hostSendsWholeNumbersOnly);

    /** The view is attached: with a host factor already set, records the window's DPI. */
    void attached (double windowDpi);

    /** The host resizes the view to a requested size. editorSize is the size the editor needs at the
        current scale in host pixels. When the window is now on a display with another DPI and the
        request is closer to the editor scaled by new / recorded DPI than to the editor as it is,
        records the new DPI and returns the new host factor to apply before the resize. */
    std::optional<double> hostResizes (juce::Point<int> requestedSize, juce::Point<int> editorSize, double windowDpi);

    bool hasHostFactor() const noexcept { return hostFactor.has_value(); }
    double getHostFactor() const noexcept { return hostFactor.value_or (1.0); }
    double getRecordedDpi() const noexcept { return recordedDpi; }
    /** The view's own periodic check of the window scale stays off once the host sets a factor. */
    bool ownScaleChecksStopped() const noexcept { return hasHostFactor(); }

private:
    std::optional<double> hostFactor;
    double recordedDpi = 0.0;
};
} // namespace wek::window_geometry
