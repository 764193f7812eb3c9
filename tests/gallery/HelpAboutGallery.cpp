/*
 * Renders the gallery pages for the hover help strip, the inline reset prompt and the about panel.
 * helpWindow builds a throwaway window holding two square parameter tiles on a new processor and
 * adds it to the simulated screen. It sets Ctrl and Shift, points at one tile, updates ControlHelp
 * and runs the simulated clock. It then paints the window with the help on top and takes the
 * window off the screen again. Each page draws its images into Sheet cells and labels them.
 */
#include "Gallery.h"

#include "editor/AboutPanel.h"
#include "editor/ControlHelp.h"
#include "editor/InlineResetPrompt.h"
#include "processor/PluginProcessor.h"
#include "ui/Palette.h"
#include "ui/ParameterControl.h"

namespace
{
using namespace wek;

/** A window of square tiles on the real processor's parameters, with its hover help painted over. */
juce::Image helpWindow (ui::SimulatedUiEnvironment& environment, int width, const char* hovered, double msAfterChange)
{
    // A new processor on each call gives every shot its own parameter state.
    PluginProcessor processor;
    juce::Component window;
    window.setBounds (0, 0, width, 150);
    window.setVisible (true);
    environment.addScreen (window);

    // The tiles show the raw parameter value as their text.
    const auto text = [] (double v) { return juce::String (v); };
    ParameterControl fft (processor.parameters, "spec/freq/fft-size", "FFT SIZE", text);
    ParameterControl mode (processor.parameters, "corr/mode", "MODE", text);
    for (auto* tile : { &fft, &mode })
    {
        tile->setSquareStyle (true);
        window.addAndMakeVisible (*tile);
    }
    fft.setBounds (16, 56, 80, 80);
    mode.setBounds (104, 56, 80, 80);

    // Any hovered name other than "MODE" points at the FFT SIZE tile.
    auto& target = juce::String (hovered) == "MODE" ? mode : fft;
    // The modifiers are set before the pointer moves, so the move arrives with Ctrl and Shift
    // already held.
    environment.setModifiers (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier));
    environment.moveMouse (target.getScreenBounds().getCentre().toFloat());

    ui::ControlHelp help;
    help.update (window, true);
    // The clock runs only after the help has been updated, so msAfterChange counts from that
    // update. The second shot uses 3000 ms.
    environment.advance (msAfterChange);

    // The image is drawn by hand rather than snapshotted: first the window background, then the
    // window and its tiles, then the help painted in the window's coordinates.
    juce::Image image (juce::Image::ARGB, width, 150, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (ui::windowBackground);
        window.paintEntireComponent (g, true);
        help.paint (g, window);
    }
    // The window leaves the simulated screen before it and its tiles go out of scope.
    environment.removeScreen (window);
    return image;
}
} // namespace

WEK_GALLERY_PAGE ("help-strip")
{
    struct Shot
    {
        int width;
        const char* hovered;
        double ms;
        const char* label;
    };
    const Shot shots[] = {
        { 420, "FFT SIZE", 0.0, "FFT SIZE tile, text at rest" },
        { 420, "FFT SIZE", 3000.0, "same, 3 s later: scrolling" },
        { 420, "MODE", 0.0, "correlation MODE tile" },
    };
    gallery::Sheet sheet (1, { 420, 150 }, 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto& s = shots[i];
        const auto shot = helpWindow (environment, s.width, s.hovered, s.ms);
        // Each 420x150 shot fills its cell exactly, because the sheet has one column of that cell
        // size.
        juce::Graphics (sheet.image).drawImageAt (shot, sheet.cell (i).getX(), sheet.cell (i).getY());
        sheet.label (i, s.label);
    }
    return sheet.image;
}

WEK_GALLERY_PAGE ("help-reset-prompt")
{
    PluginProcessor processor;
    juce::Component content;
    content.setBounds (0, 0, 260, 48);
    ParameterControl tile (processor.parameters, "spec/freq/fft-size", "FFT SIZE", [] (double v) { return juce::String (v); });
    content.addAndMakeVisible (tile);
    tile.setBounds (8, 12, 240, 24);

    // The caption area is converted from tile coordinates to content coordinates. The prompt
    // itself covers all of content.
    InlineResetPrompt prompt (content.getLocalArea (&tile, tile.getCaptionBounds()), false, {}, {});
    content.addAndMakeVisible (prompt);
    prompt.setBounds (content.getLocalBounds());

    // The sheet has one 260x48 cell, the same size as content, so the image below drops into cell
    // 0 unscaled.
    gallery::Sheet sheet (1, { 260, 48 }, 1);
    juce::Image image (juce::Image::ARGB, 260, 48, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (ui::square::panelBackground);
        content.paintEntireComponent (g, true);
    }
    juce::Graphics (sheet.image).drawImageAt (image, sheet.cell (0).getX(), sheet.cell (0).getY());
    sheet.label (0, "the reset button over the FFT SIZE caption");
    return sheet.image;
}

WEK_GALLERY_PAGE ("about-page")
{
    gallery::Sheet sheet (2, { 360, 260 }, 2);
    const int widths[] = { 360, 200 };
    for (int i = 0; i < 2; ++i)
    {
        AboutPanel panel;
        // The height is the panel's own preferred height at each width. The fixed 360x260 image
        // clips anything taller.
        panel.setSize (widths[i], panel.getPreferredHeight (widths[i]));
        juce::Image image (juce::Image::ARGB, 360, 260, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.fillAll (ui::square::panelBackground);
            panel.paintEntireComponent (g, true);
        }
        juce::Graphics (sheet.image).drawImageAt (image, sheet.cell (i).getX(), sheet.cell (i).getY());
        sheet.label (i, "about page, " + juce::String (widths[i]) + " px wide");
    }
    return sheet.image;
}
