// The looks of the value box: the plain framed readout and the square tile (rail, caption that
// shows the value while hovered or adjusted, slot strip as a child).
#include "ui/NumericValueBox.h"

#include "ui/Font.h"
#include "ui/Marquee.h"
#include "ui/MouseHover.h"
#include "ui/Palette.h"
#include "ui/SquareDrawing.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"

namespace wek::ui
{
namespace
{
juce::String shownValueText (const NumericValueBox& box)
{
    return uppercaseText (box.valueText ? box.valueText() : box.slider.getTextFromValue (box.slider.getValue()));
}
} // namespace

void NumericValueBox::paint (juce::Graphics& g)
{
    const auto enabled = interactionEnabled && isEnabled();
    const auto hovered = hoverAnimation.amount (enabled && isMouseHovering (*this, getLocalBounds())) > 0.5f;

    if (! isSquare())
    {
        g.fillAll (dark);
        g.setColour (enabled && (hovered || pressed) ? white : light);
        g.drawRect (getLocalBounds(), 1);
        g.setColour (enabled ? white : square::disabled);
        g.setFont (makeFont());
        if (drawLoopingText (g, shownValueText (*this), getLocalBounds().reduced (4, 0).translated (0, readoutVerticalOffset()),
                             makeFont(), juce::Justification::centred, -1.0, false))
            scheduleMarqueeRepaint (*this, marqueeRepaintPending);
        return;
    }

    g.fillAll (enabled ? dark : square::disabled);

    const auto adjusting = drag.isLive() && drag.moved;
    const auto marked = isMarked && isMarked();
    if (hasRail())
    {
        const auto shownProportion = adjusting ? juce::jlimit (0.0, 1.0, drag.proportion) : ValueRange::rangePosition (slider);
        thumbHover.area = square::railThumbBounds (getLocalBounds(), shownProportion);
        thumbHover.active = enabled && ! adjusting;
        thumbHover.update();
        square::paintRail (g, getLocalBounds(), shownProportion, enabled, adjusting, thumbHover.hovered, marked);
    }

    auto captionArea = squareCaptionBounds();
    if (captionHover.has_value())
    {
        captionHover->area = captionArea;
        captionHover->active = enabled;
        captionHover->update();
    }
    const auto showValue = adjusting || (captionHover.has_value() && captionHover->hovered) || hovered;
    const auto caption = holdTimer.armed ? juce::String ("RESET") : showValue ? shownValueText (*this) : captionProvider();
    if (caption != shownCaption)
    {
        shownCaption = caption;
        captionChangedMs = uiEnvironment().nowMs();
    }
    g.setColour (enabled ? white : background);
    if (square::drawCaption (g, shownCaption, captionArea, (uiEnvironment().nowMs() - captionChangedMs) * 0.001))
        scheduleMarqueeRepaint (*this, marqueeRepaintPending);
}

void NumericValueBox::paintOverChildren (juce::Graphics& g)
{
    // The 1 px inner frame of a square tile: white while adjusted or pressed.
    if (! isSquare())
        return;
    const auto active = pressed || (drag.isLive() && drag.moved);
    g.setColour (active ? white : (interactionEnabled && isEnabled() ? dark : square::disabled));
    g.drawRect (getLocalBounds().reduced (1), 1);
}
} // namespace wek::ui
