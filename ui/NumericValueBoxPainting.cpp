// The looks of the value box: the plain box (hover-blended body, frame, readout drawn from a cached
// mask whose digits' ink sits on the box's middle at any display scale), the square tile (rail,
// caption area showing the caption, the value or the reset prompt, dock-marking frame), and the
// range markers that windows paint over their plain boxes.
#include "ui/NumericValueBox.h"

#include "ui/ControlAppearance.h"
#include "ui/Font.h"
#include "ui/Marquee.h"
#include "ui/MouseHover.h"
#include "ui/Palette.h"
#include "ui/Rounding.h"
#include "ui/SquareDrawing.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"
#include "ui/ValueEditor.h"

#include <cmath>

namespace wek::ui
{
namespace
{
// Px by which paintMarkers extends a viewport's clip above its top edge; the bottom edge is not
// extended.
constexpr int markerReach = 4;
const juce::Colour restFill { 0xff444444 }, hoverFill { 0xffbbbbbb };

float clamp01 (float x)
{
    return x < 0.0f ? 0.0f : std::min (x, 1.0f);
}

// The box's own valueText function is used when set; otherwise the slider formats its current
// value. The text is not uppercased here; paintReadout does that.
juce::String valueTextOf (NumericValueBox& box)
{
    return box.valueText ? box.valueText() : box.slider.getTextFromValue (box.slider.getValue());
}

/** A cleared ARGB image with a graphics context scaled to logical px, white, in the UI font. */
struct MaskCanvas
{
    // The image is created cleared and in software so that BitmapData can read its pixels back.
    // The scale transform lets callers draw in logical px onto a device-px image.
    MaskCanvas (int width, int height, float scale)
        : image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType()), g (image)
    {
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setFont (makeFont());
        g.setColour (juce::Colours::white);
    }
    // Declared before g, which is built from it, so the image exists when the context is made.
    juce::Image image;
    juce::Graphics g;
};

/** Where the rows' coverage of a line of digits crosses one half, centred: the shift in logical px
    that moves their ink centre onto the middle of a box h px high. */
float measureDigitOffset (int h, float scale)
{
    // Device-px height of the box and width of a 200 logical px strip; h = 20 at scale 1.5 gives
    // 30 rows and 300 columns. An empty size gives no shift.
    const auto rows = roundHalfToEven (h * scale), columns = roundHalfToEven (200.0 * scale);
    if (rows <= 0 || columns <= 0)
        return 0.0f;

    std::vector<float> coverage (static_cast<size_t> (rows), 0.0f);
    {
        MaskCanvas canvas (columns, rows, scale);
        // The digits are drawn centred in a strip as high as the box, so their rows land where a
        // centred readout's would. Each row's coverage is its strongest alpha, as 0..1.
        canvas.g.drawText ("0123456789", juce::Rectangle<int> (0, 0, 200, h), juce::Justification::centred, false);
        const juce::Image::BitmapData data (canvas.image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < rows; ++y)
        {
            int maxAlpha = 0;
            for (int x = 0; x < columns; ++x)
                maxAlpha = std::max (maxAlpha, static_cast<int> (data.getPixelColour (x, y).getAlpha()));
            coverage[static_cast<size_t> (y)] = static_cast<float> (maxAlpha) / 255.0f;
        }
    }

    // Rows outside the image read as 0, so the edge interpolation below also works on the first
    // and last row.
    auto m = [&] (int r) { return r < 0 || r >= rows ? 0.0f : coverage[static_cast<size_t> (r)]; };
    // The first and last rows whose coverage reaches one half; rows between them need not. Both
    // stay -1 when no row does, and the offset is then 0.
    int top = -1, bottom = -1;
    for (int r = 0; r < rows; ++r)
    {
        if (m (r) >= 0.5f)
        {
            if (top < 0)
                top = r;
            bottom = r;
        }
    }

    const auto half = static_cast<float> (rows) / 2.0f;
    auto centre = half;
    if (top >= 0)
    {
        // Linear interpolation between row centres to where coverage crosses one half. The row
        // before top is always under a half, so the divisor is positive. Example: m(top) = 0.9 and
        // m(top - 1) = 0.1 put the edge exactly at top.
        const auto topEdge = static_cast<float> (top) + 0.5f - (m (top) - 0.5f) / (m (top) - m (top - 1));
        // The same from below; the row after bottom is always under a half.
        const auto bottomEdge = static_cast<float> (bottom) + 0.5f + (m (bottom) - 0.5f) / (m (bottom) - m (bottom + 1));
        centre = (topEdge + bottomEdge) / 2.0f;
    }
    // Distance from the ink centre to the strip's middle, converted back to logical px: 30 rows
    // with a centre of 14.2 at scale 1.5 give (15 - 14.2) / 1.5, about 0.53 px downwards.
    return (half - centre) / scale;
}

/** The mask moved down by offset device px: rows between two source rows are blended. */
juce::Image shiftRows (const juce::Image& source, float offset)
{
    juce::Image shifted (juce::Image::ARGB, source.getWidth(), source.getHeight(), true, juce::SoftwareImageType());
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (shifted, juce::Image::BitmapData::writeOnly);
    const auto rows = source.getHeight(), columns = source.getWidth();

    // Rows outside the source read as transparent, so rows shifted in at an edge come out empty.
    auto pixel = [&] (int x, int row) {
        juce::PixelARGB p;
        p.setARGB (0, 0, 0, 0);
        if (row >= 0 && row < rows)
            p = *reinterpret_cast<const juce::PixelARGB*> (from.getPixelPointer (x, row));
        return p;
    };

    for (int y = 0; y < rows; ++y)
    {
        // The source position that lands on row y; a positive offset takes ink from higher rows
        // and so moves it down.
        const auto s = static_cast<double> (y) - static_cast<double> (offset);
        const auto g = static_cast<int> (std::floor (s));
        const auto f = s - g;
        const auto weight = static_cast<juce::uint32> (roundHalfToEven (f * 255.0));
        for (int x = 0; x < columns; ++x)
        {
            // A whole-number shift copies row g; otherwise row g is tweened toward row g + 1.
            // Example: offset 0.25 and y = 10 give s = 9.75, g = 9, f = 0.75 and weight 191, so
            // mostly row 10 with some of row 9.
            auto p = f <= 0.0 ? pixel (x, g) : f >= 1.0 ? pixel (x, g + 1) : pixel (x, g);
            if (f > 0.0 && f < 1.0)
                p.tween (pixel (x, g + 1), weight);
            *reinterpret_cast<juce::PixelARGB*> (to.getPixelPointer (x, y)) = p;
        }
    }
    return shifted;
}

bool isTrue (const juce::Component& component, const juce::Identifier& property)
{
    return static_cast<bool> (component.getProperties()[property]);
}
} // namespace

float NumericValueBox::hoverAmount()
{
    // An open editor shows no hover; otherwise the animation is steered toward whether the mouse
    // is over the box while interaction is enabled.
    if (editor != nullptr)
        return 0.0f;
    return hoverAnimation.amount (interactionEnabled && isMouseHovering (*this, getLocalBounds()));
}

void NumericValueBox::paint (juce::Graphics& g)
{
    // Square tiles draw everything here. Plain boxes paint only their body here, and their frame
    // and readout in paintOverChildren, above the editor child.
    if (isSquare())
        paintSquareTile (g);
    else
        paintPlainBody (g);
}

void NumericValueBox::paintPlainBody (juce::Graphics& g)
{
    g.setColour (restFill.interpolatedWith (hoverFill, clamp01 (hoverAmount())));
    g.fillRect (getLocalBounds());
}

void NumericValueBox::paintSquareTile (juce::Graphics& g)
{
    const auto local = getLocalBounds();
    // A dark fill inside a 1 px light frame; a marked tile gets a white frame drawn over this at
    // the end.
    g.fillAll (dark);
    g.setColour (light);
    g.drawRect (local.toFloat(), 1.0f);

    const auto enabled = interactionEnabled && isEnabled();
    // Rail position 0..1: a moved live drag shows its own proportion, capped at 1; otherwise the
    // slider's position in its range is used.
    auto p = drag.isLive() && drag.moved ? std::min (drag.proportion, 1.0) : ValueRange::rangePosition (slider);

    auto* valueEditor = getValueEditor();
    bool active = false, resetPrompt = false;
    // A press counts as active only while the hold timer is not armed; an armed timer shows the
    // reset prompt instead.
    if (pressed && ! holdTimer.armed)
    {
        active = true;
        // A two-state tile previews the toggle it is about to make.
        if (stepCount == 2 && ! drag.moved)
            p = p < 0.5 ? 1.0 : 0.0;
    }
    else
    {
        resetPrompt = holdTimer.armed;
        // Without a press, the tile is active during a moved drag or while the editor reports a
        // live gesture.
        active = (drag.isLive() && drag.moved) || (valueEditor != nullptr && valueEditor->isGestureLive());
    }

    const auto marked = isMarked && isMarked();
    if (hasRail())
    {
        // The thumb's hover area follows the current position on every paint, and thumb hover is
        // off while the tile is active or disabled.
        thumbHover.area = square::railThumbBounds (local, clamp01 (static_cast<float> (p)));
        thumbHover.active = enabled && ! active;
        thumbHover.update();
        square::paintRail (g, local, p, enabled, active, thumbHover.hovered, marked);
    }

    const auto captionArea = squareCaptionBounds();
    auto captionHovered = false;
    if (captionHover.has_value())
    {
        captionHover->area = captionArea;
        captionHover->active = enabled;
        captionHover->update();
        captionHovered = captionHover->hovered;
    }

    const auto* parent = getParentComponent();
    // The arrangement flag is read on the tile and its direct parent only.
    const auto dragging = isTrue (*this, "arrangementDragging") || (parent != nullptr && isTrue (*parent, "arrangementDragging"));

    if (resetPrompt)
    {
        g.setColour (enabled ? square::panelBackground : square::disabled);
        g.fillRect (captionArea);
        g.setColour (enabled ? white : background);
        square::drawCaption (g, "RESET?", captionArea, 0.0);
    }
    else
    {
        // Fill priority: the disabled colour first; then white while arranging, pressed or
        // editing; then the hovered panel colour with white text; at rest, light with background
        // text.
        juce::Colour fill = light, text = background;
        if (! enabled)
            fill = square::disabled;
        else if (dragging || pressed || editor != nullptr)
            fill = white;
        else if (captionHovered)
            fill = square::panelBackground, text = white;
        g.setColour (fill);
        g.fillRect (captionArea);

        if (editor == nullptr)
        {
            const auto value = valueTextOf (*this);
            // A two-step tile whose value reads ON or OFF always shows its caption.
            const auto forceCaption = stepCount == 2 && (value.equalsIgnoreCase ("ON") || value.equalsIgnoreCase ("OFF"));
            const auto invert = (stepCount > 2 || (stepCount < 2 && rangeVisible)) && square::invertsShow (*this);
            // The tile shows its caption at rest and its value while active or hovered. invert
            // swaps the two, and it applies only to tiles with more than two steps, or with fewer
            // than two steps and a visible range.
            const auto shown = forceCaption || invert == (active || captionHovered) ? captionProvider() : value;
            const auto now = uiEnvironment().nowMs();
            // A change of the shown text restarts the elapsed time passed to drawCaption.
            if (shown != shownCaption)
            {
                shownCaption = shown;
                captionChangedMs = now;
            }
            g.setColour (text);
            if (square::drawCaption (g, shown, captionArea, (now - captionChangedMs) * 0.001))
                scheduleMarqueeRepaint (*this, marqueeRepaintPending);
        }
    }

    if (marked)
    {
        g.setColour (white);
        g.drawRect (local.toFloat(), 1.0f);
    }
}

void NumericValueBox::paintOverChildren (juce::Graphics& g)
{
    if (isSquare())
        return;

    const auto a = hoverAmount();
    ControlAppearance frame;
    frame.on = false;
    frame.stateFrame = true;
    frame.offFrame = light;
    // The frame turns white while the editor is open, and the readout is left out then.
    frame.whiteFrame = editor != nullptr;
    juce::Path outline;
    outline.addRectangle (getLocalBounds().toFloat());
    frame.paintFrame (g, outline);

    if (editor == nullptr)
        paintReadout (g, a);
}

void NumericValueBox::paintReadout (juce::Graphics& g, float a)
{
    const auto w = getWidth(), h = getHeight();
    const auto text = uppercaseText (valueTextOf (*this));
    const juce::Rectangle<int> area (8, 0, std::max (w - 16, 0), std::max (h, 0));
    // Device px per logical px, never below 1.
    const auto e = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto font = makeFont();
    // Text wider than the area loops. Such a readout never counts as cached, so it is redrawn at
    // the current time on each paint.
    const auto tooWide = measuredTextWidth (text, font) > area.getWidth();
    const juce::Rectangle<int> bounds (0, 0, w, h);

    const auto sameScale = juce::approximatelyEqual (readoutScale, e);
    const auto valid = readoutImage.isValid() && text == readoutText && readoutBounds == bounds && readoutArea == area
                       && sameScale && ! tooWide;
    if (! valid)
    {
        // The digit offset depends only on height and scale, so a change of text or width reuses
        // it.
        if (h != readoutBounds.getHeight() || ! sameScale || ! readoutImage.isValid())
            readoutOffset = measureDigitOffset (h, e);

        // A zero-sized box leaves readoutImage invalid, and nothing is drawn.
        const auto width = roundHalfToEven (w * e), height = roundHalfToEven (h * e);
        juce::Image shifted;
        if (width > 0 && height > 0)
        {
            MaskCanvas canvas (width, height, e);
            drawLoopingText (canvas.g, text, area, font, juce::Justification::centred,
                             uiEnvironment().nowMs() * 0.001, false);
            // The mask is moved by the offset in device px, so the digits' ink sits on the box's
            // middle.
            shifted = shiftRows (canvas.image, readoutOffset * e);
        }
        readoutImage = shifted;
        readoutText = text;
        readoutBounds = bounds;
        readoutArea = area;
        readoutScale = e;
    }

    if (readoutImage.isValid() && ! g.isClipEmpty())
    {
        g.setFont (font);
        // The image is drawn as a mask filled with this colour: white fading toward 0xff222222 as
        // hover rises, and light when interaction is off.
        g.setColour (interactionEnabled ? juce::Colour (0xffffffff).interpolatedWith (juce::Colour (0xff222222), clamp01 (a))
                                        : light);
        // The 1 / e scale maps the device-px mask back onto logical coordinates.
        g.drawImageTransformed (readoutImage, juce::AffineTransform::scale (1.0f / e), true);
    }

    if (tooWide)
        scheduleMarqueeRepaint (*this, marqueeRepaintPending);
}

// ------------------------------------------------------------------------------------------------
// Range markers

namespace
{
/** Excludes from the clip every occluding component below root (not descending into one). */
void excludeOccluders (juce::Graphics& g, juce::Component& root, juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (isTrue (*child, "rangeIndicatorOccluder"))
        {
            // The occluder's area in root coordinates, cut to each ancestor up to root, so only
            // its visible part leaves the clip.
            auto area = root.getLocalArea (child, child->getLocalBounds());
            for (auto* ancestor = child->getParentComponent(); ancestor != nullptr && ancestor != &root;
                 ancestor = ancestor->getParentComponent())
                area = area.getIntersection (root.getLocalArea (ancestor, ancestor->getLocalBounds()));
            if (! area.isEmpty())
                g.excludeClipRegion (area);
            continue;
        }
        excludeOccluders (g, root, *child);
    }
}

void paintMarker (juce::Graphics& g, juce::Component& root, NumericValueBox& box)
{
    // Only plain boxes with a visible range that are showing and whose top lies inside their
    // viewports get a marker.
    if (box.isSquare() || ! box.rangeVisible || ! uiEnvironment().isShowing (box) || ! box.isTopInsideViewports())
        return;
    // The zone is empty for a box narrower than 4 px or an empty range.
    g.setColour (box.interactionEnabled ? white : light);
    g.fillRect (ValueRange::markerZone (root.getLocalArea (&box, box.getLocalBounds()), box.slider));
}

void paintMarkers (juce::Graphics& g, juce::Component& root, juce::Component& component)
{
    // The state is saved per call, so a viewport's clip limits only its own subtree.
    const juce::Graphics::ScopedSaveState saved (g);
    if (dynamic_cast<juce::Viewport*> (&component) != nullptr)
    {
        const auto r = root.getLocalArea (&component, component.getLocalBounds());
        // The clip is reduced to the viewport's bounds, extended markerReach px upwards; the
        // height is kept non-negative.
        g.reduceClipRegion (r.getX(), r.getY() - markerReach, r.getWidth(), std::max (r.getHeight() + markerReach, 0));
    }
    if (auto* box = dynamic_cast<NumericValueBox*> (&component))
    {
        paintMarker (g, root, *box);
        return;
    }
    for (auto* child : component.getChildren())
        if (child->isVisible())
            paintMarkers (g, root, *child);
}
} // namespace

void NumericValueBox::paintRangeIndicators (juce::Graphics& g, juce::Component& root)
{
    // Occluders are cut from the clip once for the whole tree before any marker is drawn; the
    // caller's clip comes back on return.
    const juce::Graphics::ScopedSaveState saved (g);
    excludeOccluders (g, root, root);
    paintMarkers (g, root, root);
}
} // namespace wek::ui
