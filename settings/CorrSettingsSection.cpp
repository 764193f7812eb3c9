/*
 * Builds the settings tiles of one correlation mode. The ten value tiles bind to parameter ids
 * that modeId derives from a base id and the section's mode. Each of the eleven buttons is
 * attached to the parameter named by the base id at the same index of buttonBaseIds. The
 * constructor wires every tile to the shared callbacks member, and tiles() hands the owner the
 * value tiles followed by the buttons.
 */
#include "settings/CorrSettingsSection.h"

#include "processor/PluginProcessor.h"
#include "processor/SubmoduleParameters.h"
#include "settings/SettingsValueFormats.h"

namespace
{
using namespace wek::settings;

// Turns a base id into the id used for the given mode by passing false and the mode to selectedId.
juce::String modeId (const char* baseId, int mode)
{
    return wek::submodules::selectedId (baseId, false, mode);
}
} // namespace

// Index i names the parameter of buttons()[i], so the order here must match buttons() entry for
// entry.
const std::array<const char*, 11> CorrSettingsSection::buttonBaseIds {
    "corr/phase/filled",   "corr/phase/graph-2", "corr/phase/clear-on-play", "corr/phase/reset-click",
    "corr/phase/ro-horiz", "corr/phase/ro-vert", "corr/phase/cur-hzr",       "corr/phase/cur-note",
    "corr/phase/cur-vert", "corr/phase/zoom-horiz", "corr/phase/zoom-vert",
};

// The tile initialisers read the member mode, which is valid only because mode is declared before
// the tiles in the class.
CorrSettingsSection::CorrSettingsSection (PluginProcessor& processor, int modeToShow)
    : mode (modeToShow),
      fftSize (processor.parameters, modeId ("corr/phase/fft-size", mode), "FFT-SIZE", formatFftSizeChoice),
      fftOverlap (processor.parameters, modeId ("corr/phase/fft-overlap", mode), "FFT-OVERLAP", formatPercent),
      avgTime (processor.parameters, modeId ("corr/phase/avg-time", mode), "AVG-TIME", formatIntegerValue),
      smoothing (processor.parameters, modeId ("corr/phase/smoothing", mode), "SMOO\nTHING", formatIntegerValue),
      frequencyScale (processor.parameters, modeId ("corr/phase/freq-scale", mode), "FREQ-SCALE", formatFrequencyScaleChoice),
      firstType (processor.parameters, modeId ("corr/phase/graph-1-type", mode), "1ST-TYPE", formatAverageMinimumChoice),
      firstColour (processor.parameters, modeId ("corr/phase/graph-1-color", mode), "1ST-COLOUR", formatGraphColourChoice),
      secondType (processor.parameters, modeId ("corr/phase/graph-2-type", mode), "2ND-TYPE", formatAverageMinimumChoice),
      secondColour (processor.parameters, modeId ("corr/phase/graph-2-color", mode), "2ND-COLOUR", formatGraphColourChoice),
      graphOpacity (processor.parameters, modeId ("corr/phase/graph-opacity", mode), "GRAPH-OPACITY", formatIntegerValue)
{
    // FFT-OVERLAP displays as a percentage, so typed text goes through the matching percent
    // parser.
    setTextParser (fftOverlap, parsePercentText);

    for (auto* tile : valueTiles())
    {
        makeSquare (*tile);
        wireHoldAndFocus (*tile, callbacks);
    }
    // Exactly the tiles whose formatter shows a named choice get choice wiring.
    for (auto* tile : { &fftSize, &frequencyScale, &firstType, &firstColour, &secondType, &secondColour })
        wireChoice (*tile, callbacks);
    // These value tiles and every button trigger a views refresh; FFT size, overlap, averaging
    // time and the graph types do not.
    for (auto* tile : { &smoothing, &frequencyScale, &firstColour, &secondColour, &graphOpacity })
        wireViewsRefresh (*tile, callbacks);

    const auto all = buttons();
    for (size_t i = 0; i < all.size(); ++i)
    {
        makeSquare (*all[i], true);
        wireViewsRefresh (*all[i], callbacks);
        // Each attachment pairs the button and base id at index i, so a reordering that touches
        // only one of the two arrays pairs buttons with the wrong parameters.
        attachments[i] = std::make_unique<SubmoduleButtonAttachment> (processor.parameters, modeId (buttonBaseIds[i], mode),
                                                                      *all[i], true);
    }
}

std::array<ParameterControl*, 10> CorrSettingsSection::valueTiles()
{
    return { &fftSize, &fftOverlap, &avgTime, &smoothing, &frequencyScale, &firstType, &firstColour, &secondType,
             &secondColour, &graphOpacity };
}

std::array<ControlButton*, 11> CorrSettingsSection::buttons()
{
    return { &filledDisplay, &secondGraph, &clearOnPlay, &resetClick, &readoutHoriz, &readoutVert,
             &cursorHoriz,   &cursorNote,  &cursorVert,  &zoomHoriz,  &zoomVert };
}

wek::settings::TileList CorrSettingsSection::tiles()
{
    // Value tiles come first, then the buttons, which is the order the panel registers them.
    return wek::settings::concatenated (valueTiles(), buttons());
}
