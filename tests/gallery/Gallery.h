#pragma once

#include "ui/SimulatedUiEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace wek::gallery
{
/** One picture of the gallery: a file name (without extension) and how to render it. The
    renderer runs with a fresh simulated UI environment (clock, timers, pointer). */
struct Page
{
    juce::String name;
    std::function<juce::Image (ui::SimulatedUiEnvironment&)> render;
};

/** Every registered page, in registration order. */
std::vector<Page>& pages();

/** Registers a page at static initialisation. */
struct PageRegistrar
{
    PageRegistrar (const char* name, std::function<juce::Image (ui::SimulatedUiEnvironment&)> render)
    {
        pages().push_back ({ name, std::move (render) });
    }
};

/** Lays out cells of one size in rows on a panel background, each with a small label beneath. */
class Sheet
{
public:
    Sheet (int columns, juce::Point<int> cellSize, int cellCount);

    /** The image; draw into cell(i) areas with graphics(). */
    juce::Image image;
    /** The area of cell i. */
    juce::Rectangle<int> cell (int index) const;
    /** Writes a label under cell i. */
    void label (int index, const juce::String& text);

private:
    int columns;
    juce::Point<int> cellSize;
};

/** Draws a 1 px black frame just outside cell i, so that a cell painted in the sheet's own grey
    (0x666666) still shows where it is. */
inline void frameCell (Sheet& sheet, int index)
{
    juce::Graphics g (sheet.image);
    g.setColour (juce::Colours::black);
    g.drawRect (sheet.cell (index).expanded (1), 1);
}

/** Renders a component into an image of its size (its own paint and its children). */
juce::Image snapshot (juce::Component& component);
} // namespace wek::gallery

#define WEK_GALLERY_JOIN2(a, b) a##b
#define WEK_GALLERY_JOIN(a, b) WEK_GALLERY_JOIN2 (a, b)
/** Registers a gallery page: WEK_GALLERY_PAGE ("name") { ... return image; } */
#define WEK_GALLERY_PAGE(name)                                                                           \
    static juce::Image WEK_GALLERY_JOIN (galleryPage, __LINE__) (wek::ui::SimulatedUiEnvironment&);          \
    static const wek::gallery::PageRegistrar WEK_GALLERY_JOIN (galleryRegistrar, __LINE__) (                 \
        name, &WEK_GALLERY_JOIN (galleryPage, __LINE__));                                                     \
    static juce::Image WEK_GALLERY_JOIN (galleryPage, __LINE__) ([[maybe_unused]] wek::ui::SimulatedUiEnvironment& environment)
