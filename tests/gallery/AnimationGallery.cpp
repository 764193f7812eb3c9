// The background animation: the burning-film picture as its fragment program computes it (drawn
// here on the CPU by the reference the OpenGL tests hold the shader to; the display tests also
// write the shader's own frame as animation-burning-film-opengl.png), its settings at work, and
// the ANIM row's tiles on a real processor, at rest and with their values shown.
#include "Gallery.h"

#include "../animation/BurningFilmReference.h"

#include "editor/Animation.h"
#include "processor/PluginProcessor.h"
#include "ui/Palette.h"

namespace
{
using namespace wek;

/** Settings as the tiles would set them. */
struct Look
{
    const char* label;
    int colour = 9;
    float speed = 2.0f, glow = 1.0f, scale = 0.1f, crop = 0.0f;
    double time = 20.0;
};

juce::Image frameImage (const Look& look, int width, int height, int parentWidth)
{
    AnimationSettings settings;
    test::film::setLook (settings, look.colour, look.speed, look.glow, look.scale, look.crop);
    return test::film::render (makeBurningFilmFrame (settings, look.time, { width, height, parentWidth, 1.0f, {} }));
}
} // namespace

WEK_GALLERY_PAGE ("animation-burning-film")
{
    // An 800 x 600 editor: the layers cover it inset by 2 px.
    juce::Image image (juce::Image::ARGB, 800, 600, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (ui::background);
    g.drawImageAt (frameImage ({ "default" }, 796, 596, 800), 2, 2);
    return image;
}

WEK_GALLERY_PAGE ("animation-burning-film-settings")
{
    const std::array<Look, 16> looks { {
        { "FF9999", 0 }, { "FFCC99", 1 }, { "FFFF99", 2 }, { "99FF99", 3 }, { "99FFFF", 4 }, { "9999FF", 5 },
        { "CC99FF", 6 }, { "FF99CC", 7 }, { "FFFFFF", 8 }, { "BBBBBB", 9 },
        { "GLOW 0", 9, 2.0f, 0.0f }, { "GLOW 3", 9, 2.0f, 3.0f },
        { "SCALE 0.5", 9, 2.0f, 1.0f, 0.5f }, { "SCALE 2", 9, 2.0f, 1.0f, 2.0f },
        { "CROP Y 0", 9, 2.0f, 1.0f, 0.1f, 0.0f }, { "CROP Y 1", 9, 2.0f, 1.0f, 0.1f, 1.0f },
    } };
    gallery::Sheet sheet (4, { 240, 120 }, (int) looks.size());
    for (size_t i = 0; i < looks.size(); ++i)
    {
        const auto cell = sheet.cell ((int) i);
        {
            juce::Graphics g (sheet.image);
            g.drawImageAt (frameImage (looks[i], cell.getWidth(), cell.getHeight(), cell.getWidth()), cell.getX(), cell.getY());
        }
        sheet.label ((int) i, looks[i].label);
    }
    return sheet.image;
}

WEK_GALLERY_PAGE ("animation-settings-panel")
{
    PluginProcessor processor;
    AnimationSettingsPanel panel (processor.parameters);
    juce::Component holder;
    holder.setBounds (0, 0, 7 * 88 + 8, 2 * 88 + 8);
    holder.setVisible (true);
    environment.addScreen (holder);
    holder.addAndMakeVisible (panel);
    panel.setBounds (8, 8, 7 * 88, 80);

    const auto speed = processor.parameters.getParameter ("animation-burning-film-speed");
    speed->setValueNotifyingHost (speed->convertTo0to1 (5.5f));
    processor.parameters.getParameter ("animation-play-on-pause")->setValueNotifyingHost (1.0f);

    juce::Image image (juce::Image::ARGB, holder.getWidth(), holder.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (ui::square::panelBackground);
        holder.paintEntireComponent (g, true);
        holder.getProperties().set (ui::square::invertShowProperty, true);
        g.setOrigin (0, 88);
        holder.paintEntireComponent (g, true);
    }
    environment.removeScreen (holder);
    return image;
}
