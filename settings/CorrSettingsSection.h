#pragma once

#include "settings/SettingsTiles.h"
#include "ui/SubmoduleButtonAttachment.h"

#include <array>
#include <memory>

class PluginProcessor;

/** The settings tiles of one correlation mode (0 phase, 1 freq, 2 signed). The value tiles start on
    the mode's own copies and follow the mode in force; the buttons are bound once, to the mode's
    own copies. The section owns its tiles; the owner places them. Message thread only. */
class CorrSettingsSection
{
public:
    CorrSettingsSection (PluginProcessor& processor, int mode);

    /** The owner's callbacks; set them before the first gesture. */
    wek::settings::SectionCallbacks callbacks;

    const int mode;

    ParameterControl fftSize, fftOverlap, avgTime, smoothing, frequencyScale, firstType, firstColour, secondType,
        secondColour, graphOpacity;

    ControlButton filledDisplay { "FILLED-DISPLAY" }, secondGraph { "2ND-GRAPH" }, clearOnPlay { "CLEAR\nON PLAY" },
        resetClick { "RESET CLICK" }, readoutHoriz { "READOUT\nHORIZ" }, readoutVert { "READOUT\nVERT" },
        cursorHoriz { "CURSOR\nHORIZ" }, cursorNote { "CURSOR\nNOTE" }, cursorVert { "CURSOR\nVERT" },
        zoomHoriz { "ZOOM-HORIZ" }, zoomVert { "ZOOM-VERT" };

    /** One slot per button of buttons(), in that order. */
    std::array<std::unique_ptr<SubmoduleButtonAttachment>, 11> attachments;

    std::array<ParameterControl*, 10> valueTiles();
    std::array<ControlButton*, 11> buttons();
    static const std::array<const char*, 11> buttonBaseIds;

    /** All 21 tiles in the order the panel registers them: the value tiles, then the buttons. */
    wek::settings::TileList tiles();

private:
    JUCE_DECLARE_NON_COPYABLE (CorrSettingsSection)
};
