/*
 * Picks the DPI of the display a window overlaps most, and keeps a host content scale in step with
 * DPI changes that a host signals only by resizing the view.
 */
#include "platform/window/HostContentScale.h"

#include <cmath>

namespace wek::window_geometry
{
double dpiForWindow (std::optional<juce::Rectangle<int>> physicalWindow, const std::vector<DisplayDpi>& displays)
{
    if (! physicalWindow)
        return 0.0;
    double dpi = 0.0;
    juce::int64 bestArea = 0;
    for (auto& d : displays)
    {
        const auto overlap = d.physicalArea.getIntersection (*physicalWindow);
        // The 64-bit product cannot overflow; a window off this display gives area 0, and with
        // strict greater-than a tie keeps the earlier display.
        const auto area = (juce::int64) overlap.getWidth() * overlap.getHeight();
        if (area > bestArea)
        {
            bestArea = area;
            dpi = d.dpi;
        }
    }
    return dpi;
}

double HostContentScaleFollower::hostSetsScale (double factor, double windowDpi, bool hostSendsWholeNumbersOnly)
{
    recordedDpi = windowDpi;
    // E.g. factor 1 at 144 DPI becomes 1.5.
    if (hostSendsWholeNumbersOnly && windowDpi > 0.0 && windowDpi / 96.0 != factor)
        factor = windowDpi / 96.0;
    hostFactor = factor;
    return factor;
}

void HostContentScaleFollower::attached (double windowDpi)
{
    if (hostFactor)
        recordedDpi = windowDpi;
}

std::optional<double> HostContentScaleFollower::hostResizes (juce::Point<int> requested, juce::Point<int> editor, double windowDpi)
{
    if (! hostFactor || recordedDpi <= 0.0 || windowDpi <= 0.0 || windowDpi == recordedDpi)
        return std::nullopt;

    const double ratio = windowDpi / recordedDpi;
    const auto distance = [&] (double w, double h) { return std::abs (requested.x - w) + std::abs (requested.y - h); };
    // E.g. editor 800x600 moving from 96 to 144 DPI: ratio 1.5, a 1200x900 request is 0 away from
    // the scaled size, so the factor grows by 1.5.
    if (distance (editor.x * ratio, editor.y * ratio) >= distance (editor.x, editor.y))
        return std::nullopt;

    recordedDpi = windowDpi;
    hostFactor = *hostFactor * ratio;
    return hostFactor;
}
} // namespace wek::window_geometry
