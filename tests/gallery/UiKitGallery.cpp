// The UI kit's basics: palette, graph colours, captions, rails, marquee frames, strip text and
// the real value tile hovered.
#include "Gallery.h"

#include "editor/EditorWidths.h"
#include "ui/Font.h"
#include "ui/Marquee.h"
#include "ui/NumericValueBox.h"
#include "ui/Palette.h"
#include "ui/SquareDrawing.h"
#include "ui/Text.h"
#include "ui/ValueRange.h"

namespace
{
using namespace wek;

WEK_GALLERY_PAGE ("ui-palette")
{
    // The array's declared size of 8 must match the initializer list. A shorter list would leave
    // the trailing entries value-initialised, with a null name and a default colour.
    const std::array<std::pair<const char*, juce::Colour>, 8> colours { {
        { "background", ui::background }, { "dark", ui::dark }, { "light", ui::light }, { "white", ui::white },
        { "black", ui::black }, { "windowBackground", ui::windowBackground },
        { "panelBackground", ui::square::panelBackground }, { "disabled", ui::square::disabled },
    } };
    gallery::Sheet sheet (4, { 120, 40 }, static_cast<int> (colours.size()));
    for (size_t i = 0; i < colours.size(); ++i)
    {
        {
            // The Graphics context is scoped to this block, so it is gone before frameCell and
            // label open their own on the same sheet.image.
            juce::Graphics g (sheet.image);
            g.setColour (colours[i].second);
            g.fillRect (sheet.cell (static_cast<int> (i)));
        }
        gallery::frameCell (sheet, static_cast<int> (i));   // two swatches share the sheet's grey
        sheet.label (static_cast<int> (i), colours[i].first);
    }
    return sheet.image;
}

WEK_GALLERY_PAGE ("ui-graph-colours")
{
    // The same index i picks both the colour from graphColour and its name, so the names list and
    // the colour table are taken to line up one to one. The list's size also sets the cell count.
    const auto names = ui::graphColourNames();
    gallery::Sheet sheet (6, { 80, 30 }, names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        {
            juce::Graphics g (sheet.image);
            g.setColour (ui::graphColour (i));
            g.fillRect (sheet.cell (i));
        }
        // Each label pairs the index with the name, so index 3 reads as "3 " followed by names[3].
        sheet.label (i, juce::String (i) + " " + names[i]);
    }
    return sheet.image;
}

WEK_GALLERY_PAGE ("ui-font-and-text")
{
    // The image is cleared to transparent here, then filled with ui::background on the next lines,
    // so every pixel outside the text is the page background.
    juce::Image image (juce::Image::ARGB, 700, 200, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (ui::background);
    g.setFont (ui::makeFont());
    g.setColour (ui::white);
    // The third entry is only a prefix. The drawText after the loop finishes that row with
    // uppercaseText's output.
    const char* lines[] = { "THE QUICK BROWN FOX 0123456789 -12.5 DB",
                            "\xd0\xa1\xd0\x9f\xd0\x95\xd0\x9a\xd0\xa2\xd0\xa0 \xd0\x81\xd0\x96 \xce\x94\xce\xa9\xce\xbb \xe2\x86\x92 \xc2\xb1 :: ()",
                            "uppercased: " };
    // Rows start at y 10 and step 30 px, so the three lines sit at 10, 40 and 70, and y ends at
    // 100.
    int y = 10;
    for (const auto* line : lines)
    {
        g.drawText (juce::String::fromUTF8 (line), 10, y, 680, 22, juce::Justification::centredLeft, false);
        y += 30;
    }
    // y - 30 is 70, the row of the "uppercased: " prefix. x 160 puts the converted text after that
    // prefix. The input mixes UTF-8 letters with lowercase ASCII so both kinds of conversion show.
    g.drawText (uppercaseText (juce::String::fromUTF8 ("\xd1\x91\xd0\xbb\xd0\xba\xd0\xb0 low-cut \xd3\x8f\xd3\x82")), 160, y - 30, 500,
                22, juce::Justification::centredLeft, false);
    // The readout box: digits centred by their ink.
    const juce::Rectangle<int> box { 10, y + 10, 200, 40 };
    g.setColour (ui::dark);
    g.fillRect (box);
    g.setColour (ui::white);
    // Only the text rectangle moves by readoutVerticalOffset; the dark box stays put. The offset
    // therefore shows as the digits' shift inside the box, downward for a positive value.
    g.drawText ("-0.25", box.translated (0, ui::readoutVerticalOffset()), juce::Justification::centred, false);
    g.setColour (ui::light);
    // The measured width of "PEAK" and the editor's minimum width are printed as numbers, so a
    // change in either shows up in this image.
    g.drawText ("PEAK: " + juce::String (ui::textControlWidth ("PEAK")) + " PX, EDITOR MIN: "
                    + juce::String (editor::minimumMainEditorWidth()),
                230, y + 10, 460, 40, juce::Justification::centredLeft, false);
    return image;
}

WEK_GALLERY_PAGE ("ui-tile-captions")
{
    // The captions cover lowercase, digits, a numeric range, an explicit three-line break, a
    // hyphenated UTF-8 word and one word too long to break anywhere.
    const char* captions[] = { "FFT SIZE", "low-cut", "GAIN -12", "10-20", "L TO R", "SPECTRUM SLOPE DB",
                               "one\ntwo\nthree", "\xd1\x81\xd1\x80\xd0\xb5\xd0\xb7-\xd1\x8f", "AN UNBREAKABLECAPTION" };
    // Cells are exactly tileSize square, so each caption wraps against a real tile's width.
    gallery::Sheet sheet (5, { ui::square::tileSize, ui::square::tileSize }, static_cast<int> (std::size (captions)));
    for (int i = 0; i < static_cast<int> (std::size (captions)); ++i)
    {
        {
            juce::Graphics g (sheet.image);
            const auto tile = sheet.cell (i);
            g.setColour (ui::dark);
            g.fillRect (tile);
            // An enabled rail at 0.3, neither active, hovered nor marked, gives each caption the
            // tile backdrop it normally sits on.
            ui::square::paintRail (g, tile, 0.3, true, false, false, false);
            g.setColour (ui::white);
            // Only the band left after trimming 18 px from the top and 14 px from the bottom is
            // given to the caption, which keeps it clear of the rail.
            ui::square::drawCaption (g, juce::String::fromUTF8 (captions[i]), tile.withTrimmedTop (18).withTrimmedBottom (14), 0.0);
        }
        // Newlines become "|" so the sheet's label stays on a single line.
        sheet.label (i, juce::String::fromUTF8 (captions[i]).replace ("\n", "|"));
    }
    return sheet.image;
}

WEK_GALLERY_PAGE ("ui-rail-states")
{
    struct State
    {
        const char* name;
        double value;
        bool enabled, active, hovered, marked;
    };
    // The first three states vary only the value. Each later state sets one flag at the midpoint
    // 0.5, and the last two show the marked flag with the tile disabled.
    const State states[] = { { "rest 0", 0.0, true, false, false, false },      { "rest 0.5", 0.5, true, false, false, false },
                             { "rest 1", 1.0, true, false, false, false },      { "thumb hovered", 0.5, true, false, true, false },
                             { "active", 0.5, true, true, false, false },       { "marked", 0.5, true, false, false, true },
                             { "disabled", 0.5, false, false, false, false },   { "disabled marked", 0.5, false, false, false, true } };
    gallery::Sheet sheet (4, { ui::square::tileSize, ui::square::tileSize }, static_cast<int> (std::size (states)));
    for (int i = 0; i < static_cast<int> (std::size (states)); ++i)
    {
        const auto& s = states[i];
        {
            juce::Graphics g (sheet.image);
            // The tile's body is dark whether or not it is enabled, as in a real tile.
            g.setColour (ui::dark);
            g.fillRect (sheet.cell (i));
            ui::square::paintRail (g, sheet.cell (i), s.value, s.enabled, s.active, s.hovered, s.marked);
        }
        sheet.label (i, s.name);
    }
    return sheet.image;
}

WEK_GALLERY_PAGE ("ui-marquee-frames")
{
    const double times[] = { 0.0, 0.25, 0.5, 1.0, 2.0, 4.0 };
    // Six times with two lead-in settings make 12 cells.
    gallery::Sheet sheet (1, { 160, 22 }, static_cast<int> (std::size (times)) * 2);
    const auto font = ui::makeFont();
    for (int i = 0; i < static_cast<int> (std::size (times)); ++i)
    {
        for (int leadIn = 0; leadIn < 2; ++leadIn)
        {
            // The index keeps each time's two variants side by side: t = 0.5 (i = 2) fills cells 4
            // and 5.
            const auto index = i * 2 + leadIn;
            {
                juce::Graphics g (sheet.image);
                g.setColour (ui::dark);
                g.fillRect (sheet.cell (index));
                g.setColour (ui::white);
                g.setFont (font);
                // The text is wider than the 160 px cell on purpose. times[i] is the elapsed
                // seconds, and the last argument turns on the lead-in.
                ui::drawLoopingText (g, "A CAPTION TOO WIDE FOR ITS AREA", sheet.cell (index), font,
                                     juce::Justification::centred, times[i], leadIn == 1);
            }
            // For example, "t = 0.5 s, lead-in" labels the second variant at i = 2.
            sheet.label (index, "t = " + juce::String (times[i]) + " s" + (leadIn == 1 ? ", lead-in" : ""));
        }
    }
    return sheet.image;
}

WEK_GALLERY_PAGE ("ui-strip-text")
{
    struct Strip
    {
        const char* text;
        juce::Point<int> size;
        bool fit;
    };
    // "SL" is shown small and large, "SLOT 12" at the same 30 by 12 area with and without fit, and
    // "DOCK" fitted into a 10 px high strip.
    const Strip strips[] = { { "SL", { 30, 12 }, false }, { "SL", { 60, 24 }, false }, { "SLOT 12", { 30, 12 }, true },
                             { "SLOT 12", { 30, 12 }, false }, { "DOCK", { 40, 10 }, true } };
    gallery::Sheet sheet (5, { 70, 30 }, static_cast<int> (std::size (strips)));
    for (int i = 0; i < static_cast<int> (std::size (strips)); ++i)
    {
        const auto& s = strips[i];
        {
            juce::Graphics g (sheet.image);
            // The strip area is centred in its 70 by 30 cell, and only that area is filled dark,
            // so the strip's own bounds stand out from the sheet.
            const auto area = juce::Rectangle<int> (s.size.x, s.size.y).withCentre (sheet.cell (i).getCentre());
            g.setColour (ui::dark);
            g.fillRect (area);
            ui::square::drawEmbeddedButtonText (g, s.text, area, ui::white, s.fit);
        }
        sheet.label (i, juce::String (s.text) + (s.fit ? " fit" : ""));
    }
    return sheet.image;
}

WEK_GALLERY_PAGE ("ui-tile-hover")
{
    // The real value tile as the pointer rests on its caption (the value replaces the caption)
    // and on its rail thumb.
    juce::Component window;
    window.setBounds (0, 0, 300, 100);
    window.setVisible (true);
    // The window is registered with the environment so the simulated mouse moves below reach the
    // tile inside it.
    environment.addScreen (window);
    juce::Slider slider;
    slider.setRange (-60.0, 12.0, 0.1);
    slider.setValue (-6.0);
    slider.textFromValueFunction = [] (double v) { return juce::String (v, 1) + " dB"; };
    gallery::Sheet sheet (3, { ui::square::tileSize, ui::square::tileSize }, 3);
    const char* labels[] = { "at rest", "caption hovered", "thumb hovered" };
    for (int i = 0; i < 3; ++i)
    {
        // A fresh tile is built each pass and destroyed at the end of it, so no hover state from
        // the previous shot reaches the next.
        ui::NumericValueBox tile (slider);
        tile.setSquareStyle ([] { return juce::String ("GAIN"); });
        tile.setBounds (0, 0, ui::square::tileSize, ui::square::tileSize);
        window.addAndMakeVisible (tile);
        // The thumb centre is found from the slider's position within its range, in the tile's
        // local coordinates. That is why it goes through localPointToGlobal below.
        const juce::Point<float> thumb = ui::square::railThumbBounds (tile.getLocalBounds(), ui::ValueRange::rangePosition (slider))
                                             .getCentre()
                                             .toFloat();
        // The first point is used as a global position directly, far off-screen, so the "at rest"
        // shot has no hover.
        const juce::Point<float> mouse[] = { { -100.0f, -100.0f }, tile.squareCaptionBounds().getCentre().toFloat(), thumb };
        environment.moveMouse (i == 0 ? mouse[0] : tile.localPointToGlobal (mouse[i]));
        gallery::snapshot (tile);   // the first look starts the hover debounce
        environment.advance (60);
        // This second snapshot, taken after the debounce has run, is the one placed on the sheet.
        const auto picture = gallery::snapshot (tile);
        {
            juce::Graphics g (sheet.image);
            g.drawImageAt (picture, sheet.cell (i).getX(), sheet.cell (i).getY());
        }
        sheet.label (i, labels[i]);
        // The tile is removed before it goes out of scope, and the pointer is parked away so the
        // next tile starts unhovered.
        window.removeChildComponent (&tile);
        environment.moveMouse ({ -1000.0f, -1000.0f });
    }
    // The window is unregistered before it is destroyed at the end of the page.
    environment.removeScreen (window);
    return sheet.image;
}
} // namespace
