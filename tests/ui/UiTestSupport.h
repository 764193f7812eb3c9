#pragma once

#include "ui/Font.h"
#include "ui/SimulatedUiEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace wek::test
{
/** The advance of one character in the UI font, from the framework's string width (a different
    path from the glyph boxes the text measure uses). */
inline float characterAdvance()
{
    return wek::ui::makeFont().getStringWidthFloat ("0");
}

/** The text-control width of n characters of the UI font by the monospace rule. */
inline int widthOfCharacters (int n)
{
    return static_cast<int> (std::ceil (static_cast<float> (n) * characterAdvance() - 1.0e-3f)) + 18;
}

/** A mouse event on a component at a local position, as the framework would deliver it. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> local,
                                      juce::ModifierKeys modifiers = {}, int clicks = 1, bool dragged = false,
                                      juce::Point<float> downPosition = {}, juce::Time downTime = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, local, modifiers, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, juce::Time::getCurrentTime(), downPosition, downTime, clicks,
                             dragged);
}

/** The colour of a pixel, alpha ignored. */
inline juce::uint32 rgbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB() & 0x00ffffffu;
}

/** Whether a pixel differs from the background colour by more than a small antialiasing step. */
inline bool isInk (const juce::Image& image, int x, int y, juce::Colour background)
{
    const auto c = image.getPixelAt (x, y);
    return std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
               + std::abs (c.getBlue() - background.getBlue())
           > 24;
}

/** An opaque image filled with one colour. */
inline juce::Image filledImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (colour);
    return image;
}

/** The contrast ratio of two opaque colours by their relative luminance: 1 for equal colours, 21
    for black on white; 4.5 is the usual floor for text. */
inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 v)
        {
            const auto s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** The colour that covers most pixels of an area. */
inline juce::Colour commonestColour (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    auto best = counts.begin();
    for (auto i = counts.begin(); i != counts.end(); ++i)
        best = i->second > best->second ? i : best;
    return best == counts.end() ? juce::Colour() : juce::Colour (best->first);
}

/** The pixel of an area that stands out most against a colour. */
inline juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour against)
{
    auto ink = against;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); contrastRatio (c, against) > contrastRatio (ink, against))
                ink = c;
    return ink;
}

/** What a picture adds to another of the same size: how many pixels differ, and the weakest contrast
    of those pixels, as the first picture has them, against a colour (21 when none differ). */
struct AddedInk
{
    int pixels = 0;
    double weakestContrast = 21.0;
};

inline AddedInk addedInk (const juce::Image& with, const juce::Image& without, juce::Colour against)
{
    AddedInk added;
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
            if (const auto c = with.getPixelAt (x, y); c != without.getPixelAt (x, y))
            {
                ++added.pixels;
                added.weakestContrast = std::min (added.weakestContrast, contrastRatio (c, against));
            }
    return added;
}

/** The first caret among a component's descendants (a text editor's), or null. */
inline juce::CaretComponent* findCaret (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (auto* caret = dynamic_cast<juce::CaretComponent*> (child))
            return caret;
        if (auto* caret = findCaret (*child))
            return caret;
    }
    return nullptr;
}

/** Shows a text editor's caret as in the lit half of its blink and returns it, or null when the
    editor has none. The editor shows it only while it has the keyboard focus, which nothing has
    without a window on the desktop. */
inline juce::CaretComponent* showCaret (juce::Component& editor)
{
    auto* caret = findCaret (editor);
    if (caret != nullptr)
        caret->setVisible (true);
    return caret;
}

/** A top-level component counted as a window on the simulated screen. */
struct SimulatedWindow
{
    explicit SimulatedWindow (ui::SimulatedUiEnvironment& environmentToUse, juce::Rectangle<int> bounds = { 0, 0, 400, 300 })
        : environment (environmentToUse)
    {
        window.setBounds (bounds);
        window.setVisible (true);
        environment.addScreen (window);
    }
    ~SimulatedWindow() { environment.removeScreen (window); }

    /** Adds a visible child at bounds in window coordinates. */
    void add (juce::Component& child, juce::Rectangle<int> bounds)
    {
        child.setBounds (bounds);
        window.addAndMakeVisible (child);
    }

    ui::SimulatedUiEnvironment& environment;
    juce::Component window;
};
} // namespace wek::test
