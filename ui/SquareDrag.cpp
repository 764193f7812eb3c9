/*
 * Turns mouse drags on a square tile into slider writes. begin records the slider, its step count,
 * value per pixel and scale, and the starting proportion. drag converts each event's movement
 * along the locked axis into a change of proportion and writes the slider. end can snap to a step,
 * then closes the gesture and starts the cursor restore. The gesture opens only on the first real
 * movement, so a press that never moves writes nothing. Any slider write can run listeners that
 * delete the drag or the slider, so members are read after a write only once a weak reference
 * shows the drag still exists.
 */
#include "ui/SquareDrag.h"
#include "ui/Rounding.h"

#include "ui/ValueRange.h"

#include <cmath>

namespace wek::ui::square
{
namespace
{
// Keeps the result in 0..count-1 for negative input too: wrapIndex (-1, 4) gives ((-1 % 4) + 4) %
// 4 = 3, and an index equal to count wraps to 0. count must be positive.
int wrapIndex (int index, int count)
{
    return ((index % count) + count) % count;
}
} // namespace

Drag::Drag()
{
    // A drag whose release went elsewhere (capture lost while the cursor was hidden) must not leave
    // the host gesture open: it ends as the release would have ended it.
    cursor.onReleaseLost = [this]
    {
        // end's slider write may destroy this drag, so onReleaseLost is read only if the drag
        // survived.
        const juce::WeakReference<Drag> self (this);
        end (true);
        if (self != nullptr && onReleaseLost)
            onReleaseLost();
    };
}

juce::Slider* Drag::slider() const
{
    return dynamic_cast<juce::Slider*> (target.get());
}

void Drag::writeStep (juce::Slider& s, double position)
{
    s.setValue (s.proportionOfLengthToValue (position), juce::sendNotificationSync);
}

void Drag::begin (juce::Slider& s, int stepCount, double perPixel, double scaleToUse)
{
    // A drag still in progress is closed uncommitted before its fields are overwritten.
    end (false);
    target = &s;
    steps = stepCount;
    valuePerPixel = perPixel;
    scale = scaleToUse;
    proportion = ValueRange::rangePosition (s);
    startValue = s.getValue();
    accumulatedPixels = 0.0;
    lastAxisPosition = 0.0;
    axis = undecided;
    moved = false;
}

void Drag::drag (const juce::MouseEvent& event, int travel)
{
    auto* s = slider();
    if (s == nullptr)
        return;

    const auto offset = event.position - event.mouseDownPosition;
    const auto dx = static_cast<double> (offset.x), dy = static_cast<double> (offset.y);

    double delta = 0.0;
    // Until the larger of |dx| and |dy| reaches 3 px, nothing is written. The larger component
    // then fixes the axis, with ties going horizontal. The locking event itself moves nothing
    // (delta stays 0), and -dy makes upward movement increase the value.
    if (axis == undecided)
    {
        if (std::max (std::abs (dx), std::abs (dy)) < 3.0)
            return;
        axis = std::abs (dx) >= std::abs (dy) ? horizontal : vertical;
        lastAxisPosition = axis == horizontal ? dx : -dy;
    }
    else
    {
        const auto coordinate = axis == horizontal ? dx : -dy;
        delta = coordinate - lastAxisPosition;
        lastAxisPosition = coordinate;
    }

    const auto factor = event.mods.isShiftDown() ? 0.1 : 1.0;

    if (! moved)
    {
        moved = true;
        if (cursor.isRestoring())
            cursor.reveal();
        if (! cursor.isActive())
            cursor.hide (event);
        dragNotification.reset();
        dragNotification = std::make_unique<juce::Slider::ScopedDragNotification> (*s);
    }

    // From here the slider is written; its listeners may delete the drag's owner, and with it the
    // drag, or the slider.
    const juce::WeakReference<Drag> self (this);
    // A travel below 2 px counts as 1 to avoid dividing by zero. A full proportion change takes 2
    // * travel / scale px: on a 64 px rail at scale 1, that is 128 px.
    const auto t = travel >= 2 ? static_cast<double> (travel) : 1.0;
    const auto d = scale * delta * factor / (2.0 * t);

    if (steps >= 3)
    {
        // With 4 steps the period is 4/3 and q * 3 runs over [0, 4). Rounding gives 0..4, and 4
        // wraps to 0, so each step gets an equal share of one period.
        const auto period = static_cast<double> (steps) / (steps - 1);
        auto q = std::fmod (proportion + d, period);
        if (q < 0.0)
            q += period;
        proportion = q;
        const auto index = wrapIndex (roundHalfToEven (q * (steps - 1)), steps);
        writeStep (*s, static_cast<double> (index) / (steps - 1));
        return;
    }

    const auto p = juce::jlimit (0.0, 1.0, proportion + d);
    proportion = p;
    if (steps == 2)
        writeStep (*s, wrapIndex (roundHalfToEven (p), 2));
    else if (valuePerPixel > 0.0)
    {
        // In value units, the pixels since the press times valuePerPixel offset startValue,
        // ignoring scale and travel. proportion is then re-read from the slider, so it matches the
        // value the slider kept.
        accumulatedPixels += delta * factor;
        s->setValue (startValue + accumulatedPixels * valuePerPixel, juce::sendNotificationSync);
        if (self != nullptr && slider() != nullptr)
            proportion = ValueRange::rangePosition (*s);
    }
    else
        s->setValue (ValueRange::valueAt (*s, p), juce::sendNotificationSync);
}

void Drag::end (bool commit)
{
    // Only a moved, stepped drag snaps, using the same rounding and wrap as drag.
    if (auto* s = slider(); commit && s != nullptr && moved && steps >= 2)
    {
        // The write may delete the drag's owner, whose destructor ends the drag again.
        const juce::WeakReference<Drag> self (this);
        writeStep (*s, static_cast<double> (wrapIndex (roundHalfToEven (proportion * (steps - 1)), steps)) / (steps - 1));
        if (self == nullptr)
            return;
    }

    closeDragNotification (dragNotification, slider() != nullptr);
    target = nullptr;

    // The hidden cursor starts its restore unless it is already restoring.
    if (cursor.isActive() && ! cursor.isRestoring())
        cursor.startRestore();
}
} // namespace wek::ui::square
