#pragma once

#include "settings/SettingsTiles.h"
#include "ui/SubmoduleButtonAttachment.h"

#include <array>
#include <memory>

class PluginProcessor;

/** The settings tiles of one spectrum view: the frequency curve (map flag clear) or the
    spectrogram map (map flag set). Each value tile is bound to its base ID as the view selects it:
    the map section's tiles sit on the map copies, the frequency section's tiles follow the view in
    force (so in map view they show the map copies too). The buttons are bound once, to the view's
    own copies. The section owns its tiles; the owner places them. Message thread only. */
class SpecSettingsSection
{
public:
    SpecSettingsSection (PluginProcessor& processor, bool mapView);

    /** The owner's callbacks; set them before the first gesture. */
    wek::settings::SectionCallbacks callbacks;
    /** The time-base toggle changed the time base (the owner swaps the TIME tiles). Map section only. */
    std::function<void()> onTimeBaseChanged;

    const bool isMapSection;

    ParameterControl monitor, fftSize, fftOverlap, timeOverlap, time, noteLength;
    /** The spectrogram's time-base toggle; "N" in the frequency section, "TIME-BASE" in the map's. */
    ControlButton timeBase { "N" };
    ParameterControl avgTime, smoothing, frequencyScale, colourMap, firstType, firstColour, secondType, secondColour,
        graphOpacity, slope, ampLow, ampHigh;

    ControlButton filledDisplay { "FILLED-DISPLAY" }, secondGraph { "2ND-GRAPH" }, antiAlias { "ANTI-ALIAS" },
        highQuality { "HQR" }, leftToRight { "L TO R" }, readoutHoriz { "READOUT\nHORIZ" }, readoutVert { "READOUT\nVERT" },
        clearOnPlay { "CLEAR\nON PLAY" }, resetClick { "RESET CLICK" }, cursorHoriz { "CURSOR\nHORIZ" },
        cursorNote { "CURSOR\nNOTE" }, cursorVert { "CURSOR\nVERT" }, split { "SPLIT" }, zoomHoriz { "ZOOM-HORIZ" },
        zoomVert { "ZOOM-VERT" };

    /** One slot per button of buttons(), in that order; the map section's SPLIT stays empty. */
    std::array<std::unique_ptr<SubmoduleButtonAttachment>, 15> attachments;

    /** The 18 value tiles in construction order. */
    std::array<ParameterControl*, 18> valueTiles();
    /** The 15 buttons in construction order, each beside its base ID. */
    std::array<ControlButton*, 15> buttons();
    static const std::array<const char*, 15> buttonBaseIds;

    /** All 34 tiles in the order the panel registers them. */
    wek::settings::TileList tiles();
    /** Whether a tile belongs to the other view and stays hidden in this section. */
    bool isOtherViewTile (const juce::Component& tile);

private:
    void bindButtons (juce::AudioProcessorValueTreeState& state);
    void wireTiles();

    JUCE_DECLARE_NON_COPYABLE (SpecSettingsSection)
};
