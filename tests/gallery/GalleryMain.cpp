/*
 * Holds the gallery's shared page registry and drawing helpers, and the program that turns each
 * registered page into a PNG file. Pages append themselves to the registry during static
 * initialisation, so main finds all of them once it starts. For each page it builds a fresh
 * simulated UI environment, calls the page's renderer, destroys the environment, then writes the
 * returned image into the output folder. Sheet places fixed-size cells on a grid with 8 px margins
 * and gaps, and leaves a 22 px strip under each row for its labels. A nonzero exit code means at
 * least one page could not be written.
 */
#include "Gallery.h"

#include "support/XvfbAtoms.h"
#include "ui/Palette.h"

#include <iostream>

namespace wek::gallery
{
std::vector<Page>& pages()
{
    // A function-local static is built on its first call, so registrars in any translation unit
    // can push pages during static initialisation, whatever order those units are initialised in.
    static std::vector<Page> all;
    return all;
}

Sheet::Sheet (int columnsToUse, juce::Point<int> size, int cellCount) : columns (columnsToUse), cellSize (size)
{
    // Rounds up, so 5 cells in 2 columns give 3 rows. Each column adds the cell width plus an 8 px
    // gap, and each row adds the cell height plus 22 px for the label strip.
    const auto rows = (cellCount + columns - 1) / columns;
    image = juce::Image (juce::Image::ARGB, 8 + columns * (cellSize.x + 8), 8 + rows * (cellSize.y + 22),
                         true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (ui::square::panelBackground);
}

juce::Rectangle<int> Sheet::cell (int index) const
{
    // For cell 3 of a 2-column sheet with 100x50 cells: column 1 and row 1, so x = 8 + 108 = 116
    // and y = 8 + 72 = 80.
    return { 8 + (index % columns) * (cellSize.x + 8), 8 + (index / columns) * (cellSize.y + 22), cellSize.x, cellSize.y };
}

void Sheet::label (int index, const juce::String& text)
{
    juce::Graphics g (image);
    g.setColour (ui::background);
    g.setFont (juce::Font (11.0f));
    // The label box starts 2 px below the cell and is 14 px high, inside the 22 px strip that the
    // constructor reserves. Text wider than the cell ends in an ellipsis.
    g.drawText (text, cell (index).translated (0, cellSize.y + 2).withHeight (14), juce::Justification::centredLeft, true);
}

juce::Image snapshot (juce::Component& component)
{
    // Keeps the image at least 1x1 even when the component has zero width or height.
    juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}
} // namespace wek::gallery

int main (int argc, char** argv)
{
    wek::test::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    // If a first argument is given, it names the output folder relative to the working directory;
    // otherwise the folder is "gallery".
    const juce::File folder (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                      : juce::File::getCurrentWorkingDirectory().getChildFile ("gallery"));
    // A folder that already exists counts as success. The run ends only when the folder cannot be
    // made.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    int failures = 0;
    for (const auto& page : wek::gallery::pages())
    {
        juce::Image image;
        {
            wek::ui::SimulatedUiEnvironment environment;
            image = page.render (environment);
        }
        const auto file = folder.getChildFile (page.name + ".png");
        // The old file is deleted first because the output stream writes after any existing
        // content. A shorter new PNG would otherwise keep the old file's tail.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        // An invalid image, an unopened file or a failed encode each count as one failure, and the
        // loop moves on to the next page.
        if (! image.isValid() || ! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "failed: " << page.name << "\n";
            ++failures;
            continue;
        }
        std::cout << file.getFullPathName() << "\n";
    }
    // The number of written pictures is the number of registered pages minus the failures.
    std::cout << "wrote " << wek::gallery::pages().size() - static_cast<size_t> (failures) << " pictures\n";
    return failures == 0 ? 0 : 1;
}
