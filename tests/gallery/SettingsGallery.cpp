// The settings sections as their rows show them, on a real processor: each section's tiles of the
// view in force, once at rest (captions) and once with the value shown at rest (as under INVERT
// SHOW), so both the captions and the value texts can be checked.
#include "Gallery.h"

#include "processor/PluginProcessor.h"
#include "remote/OscPanel.h"
#include "settings/CorrSettingsSection.h"
#include "settings/LvlsSettingsSection.h"
#include "settings/ScopSettingsSection.h"
#include "settings/ScopeSwitchTiles.h"
#include "settings/SpecSettingsSection.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "ui/SquareDrawing.h"

namespace
{
using namespace wek;

constexpr int columns = 9;
constexpr int titleHeight = 26;

/** Renders the holder's content twice on the panel background under a title: captions at rest,
    then the values shown (as under INVERT SHOW). */
juce::Image renderAtRestAndShown (juce::Component& holder, const juce::String& title)
{
    const auto height = holder.getHeight();
    juce::Image image (juce::Image::ARGB, holder.getWidth(), 2 * (height + titleHeight), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (ui::square::panelBackground);
    auto font = ui::makeFont();
    font.setHeight (16.0f);
    g.setFont (font);
    for (int pass = 0; pass < 2; ++pass)
    {
        holder.getProperties().set (ui::square::invertShowProperty, pass == 1);
        const auto top = pass * (height + titleHeight);
        g.setColour (ui::white);
        g.drawText (title + (pass == 0 ? " - AT REST" : " - VALUES SHOWN"), 8, top, holder.getWidth() - 16, titleHeight,
                    juce::Justification::centredLeft);
        juce::Image content (juce::Image::ARGB, holder.getWidth(), height, true, juce::SoftwareImageType());
        {
            juce::Graphics contentGraphics (content);
            contentGraphics.fillAll (ui::square::panelBackground);
            holder.paintEntireComponent (contentGraphics, true);
        }
        g.drawImageAt (content, 0, top + titleHeight);
    }
    return image;
}

/** Renders the tiles on a grid, at rest and with their values shown. */
juce::Image renderTiles (ui::SimulatedUiEnvironment& environment, const settings::TileList& tiles, const juce::String& title)
{
    juce::Component holder;
    const auto rows = ((int) tiles.size() + columns - 1) / columns;
    const auto gridHeight = rows * settings::tilePitch + (settings::tilePitch - settings::tileSize);
    holder.setBounds (0, 0, columns * settings::tilePitch + (settings::tilePitch - settings::tileSize), gridHeight);
    holder.setVisible (true);
    environment.addScreen (holder);
    settings::placeOnGrid (tiles, holder, columns);

    auto image = renderAtRestAndShown (holder, title);
    for (auto* tile : tiles)
        holder.removeChildComponent (tile);
    environment.removeScreen (holder);
    return image;
}

/** A processor with a few settings away from their defaults, as a session would have them. */
struct Session
{
    Session()
    {
        set ("spec/freq/graph-2", 1.0f);
        set ("spec/freq/graph-2-color", 3.0f);
        set ("spec/map/fft-size", 4.0f);
        set ("spec/map/time-overlap", 2.0f);
        set ("corr/signed/fft-overlap", 0.5f);
        set ("corr/freq/graph-1-type", 1.0f);
        set ("scop/cross-count", 3.0f);
        set ("scop/slope", -0.004f);
        set ("scop/overall-full", 1.0f);
        set ("lvls/loudness/range-low", -0.04f);
        set ("lvls/peak-rms/visible", 0.0f);
    }
    void set (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    PluginProcessor processor;
};

settings::TileList shownIn (SpecSettingsSection& section)
{
    settings::TileList shown;
    for (auto* tile : section.tiles())
        // The time base is TIME: the note-length tile gives way to the time tile.
        if (! section.isOtherViewTile (*tile) && tile != &section.noteLength)
            shown.push_back (tile);
    return shown;
}

WEK_GALLERY_PAGE ("settings-section-spec-freq")
{
    Session session;
    SpecSettingsSection section (session.processor, false);
    return renderTiles (environment, shownIn (section), "FREQ");
}

WEK_GALLERY_PAGE ("settings-section-spec-map")
{
    Session session;
    SpecSettingsSection section (session.processor, true);
    return renderTiles (environment, shownIn (section), "MAP");
}

juce::Image renderCorrelation (ui::SimulatedUiEnvironment& environment, int mode, const juce::String& title)
{
    Session session;
    session.processor.setCorrMode (mode);
    CorrSettingsSection section (session.processor, mode);
    return renderTiles (environment, section.tiles(), "CORR " + title);
}

WEK_GALLERY_PAGE ("settings-section-corr-phase") { return renderCorrelation (environment, 0, "PHASE"); }
WEK_GALLERY_PAGE ("settings-section-corr-signed") { return renderCorrelation (environment, 2, "SIGNED"); }
WEK_GALLERY_PAGE ("settings-section-corr-freq") { return renderCorrelation (environment, 1, "FREQ"); }

WEK_GALLERY_PAGE ("settings-section-scop")
{
    Session session;
    ScopSettingsSection section (session.processor);
    ScopeSwitchTiles switches (session.processor);
    settings::TileList tiles { &switches.overallFullBox, &switches.clearBox };
    for (auto* tile : section.tiles())
        if (tile != &section.noteLength)
            tiles.push_back (tile);
    for (auto* tile : section.crossoverTiles())
        tiles.push_back (tile);
    return renderTiles (environment, tiles, "SCOP (3 CROSSOVERS)");
}

WEK_GALLERY_PAGE ("settings-section-lvls")
{
    Session session;
    LvlsSettingsSection section (session.processor);
    return renderTiles (environment, section.tiles(), "LVLS");
}
} // namespace

// The OSC section switched on over a free loopback port (ON, FREE), at rest and with the values
// shown.
WEK_GALLERY_PAGE ("settings-section-osc")
{
    PluginProcessor processor;
    int port = 0;
    {
        juce::DatagramSocket probe (false);
        probe.bindToPort (0, "127.0.0.1");
        port = probe.getBoundPort();
    }
    OscSettings settings;
    settings.enabled = true;
    settings.inputPort = port;
    settings.outputPort = 9001;
    processor.setOscSettings (settings);

    juce::Component holder;
    holder.setBounds (0, 0, OscPanel::sectionWidth, OscPanel::sectionHeight);
    holder.setVisible (true);
    environment.addScreen (holder);
    OscPanel panel (processor);
    panel.setBounds (holder.getLocalBounds());
    holder.addAndMakeVisible (panel);

    auto image = renderAtRestAndShown (holder, "OSC");
    holder.removeChildComponent (&panel);
    environment.removeScreen (holder);
    processor.setOscSettings ({});
    return image;
}
