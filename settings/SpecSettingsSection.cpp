/*
 * Builds the settings tiles of one spectrum view and binds them to the processor's parameters,
 * taking every parameter ID from selectedId with the view flag. The constructor formats and
 * squares the tiles, then wireTiles hooks the owner's callbacks into them and bindButtons attaches
 * the fifteen toggles by index. Because of that index, buttons(), buttonBaseIds and attachments
 * must keep one order. valueTiles, buttons and tiles return fixed pointer arrays into the
 * section's own members, and isOtherViewTile picks which of the 34 registered tiles this view
 * keeps hidden.
 */
#include "settings/SpecSettingsSection.h"

#include "processor/PluginProcessor.h"
#include "processor/SubmoduleParameters.h"
#include "settings/SettingsValueFormats.h"

#include <algorithm>

namespace
{
using namespace wek::settings;

// Returns what selectedId gives for the base ID and view flag, always with 0 as its third
// argument; every tile and button ID in this file is built here.
juce::String viewId (const char* baseId, bool mapView)
{
    return wek::submodules::selectedId (baseId, mapView, 0);
}
} // namespace

// Entry i names the parameter of buttons()[i] and fills attachments[i], so reordering or inserting
// here without the same change in buttons() binds a toggle to another parameter.
const std::array<const char*, 15> SpecSettingsSection::buttonBaseIds {
    "spec/freq/filled",     "spec/freq/graph-2",     "spec/freq/anti-alias", "spec/map/hi-quality",
    "spec/map/left-to-right", "spec/freq/ro-horiz",  "spec/freq/ro-vert",    "spec/freq/clear-on-play",
    "spec/freq/reset-click", "spec/freq/cur-hzr",    "spec/freq/cur-note",   "spec/freq/cur-vert",
    "spec/freq/split-view", "spec/freq/zoom-horiz",  "spec/freq/zoom-vert",
};

// The monitor tile's label depends on the view, and noteLength shares the TIME label with the time
// tile; the header leaves the owner to swap the two when the time base changes.
SpecSettingsSection::SpecSettingsSection (PluginProcessor& processor, bool mapView)
    : isMapSection (mapView),
      monitor (processor.parameters, viewId ("spec/freq/monitor-mode", mapView), mapView ? "MAP\nMONITOR" : "FREQ\nMONITOR",
               formatSpectrumMonitor),
      fftSize (processor.parameters, viewId ("spec/freq/fft-size", mapView), "FFT-SIZE", formatFftSizeChoice),
      fftOverlap (processor.parameters, viewId ("spec/freq/fft-overlap", mapView), "FFT-OVERLAP", formatPercent),
      timeOverlap (processor.parameters, viewId ("spec/map/time-overlap", mapView), "TIME-OVERLAP", formatMapTimeOverlap),
      time (processor.parameters, viewId ("spec/map/time", mapView), "TIME", formatIntegerValue),
      noteLength (processor.parameters, viewId ("spec/map/note-length", mapView), "TIME", formatNoteLength),
      avgTime (processor.parameters, viewId ("spec/freq/avg-time", mapView), "AVG-TIME", formatIntegerValue),
      smoothing (processor.parameters, viewId ("spec/freq/smoothing", mapView), "SMOO\nTHING", formatIntegerValue),
      frequencyScale (processor.parameters, viewId ("spec/freq/freq-scale", mapView), "FREQ-SCALE", formatFrequencyScaleChoice),
      colourMap (processor.parameters, viewId ("spec/map/palette", mapView), "COLOUR-MAP", formatColourMap),
      firstType (processor.parameters, viewId ("spec/freq/graph-1-type", mapView), "1ST-TYPE", formatAverageMaximumChoice),
      firstColour (processor.parameters, viewId ("spec/freq/graph-1-color", mapView), "1ST-COLOUR", formatGraphColourChoice),
      secondType (processor.parameters, viewId ("spec/freq/graph-2-type", mapView), "2ND-TYPE", formatAverageMaximumChoice),
      secondColour (processor.parameters, viewId ("spec/freq/graph-2-color", mapView), "2ND-COLOUR", formatGraphColourChoice),
      graphOpacity (processor.parameters, viewId ("spec/freq/graph-opacity", mapView), "GRAPH-OPACITY", formatIntegerValue),
      slope (processor.parameters, viewId ("spec/freq/slope", mapView), "SLOPE", formatSlopeValue),
      ampLow (processor.parameters, viewId ("spec/freq/range-low", mapView), "AMP-LOW", formatSignedValue),
      ampHigh (processor.parameters, viewId ("spec/freq/range-high", mapView), "AMP-HIGH", formatSignedValue)
{
    // The slope moves in hundredths while dragged.
    slope.dragValuePerPixel = 0.01;
    // The value box keeps its own drag step beside the control's field; without this line,
    // dragging the box would move the slope at another rate.
    slope.getValueBox().setDragValuePerPixel (0.01);
    setTextParser (fftOverlap, parsePercentText);

    for (auto* tile : valueTiles())
        makeSquare (*tile);
    makeSquare (timeBase, false);

    wireTiles();
    bindButtons (processor.parameters);

    // Only the map section connects the toggle. In the frequency section timeBase stays an unwired
    // tile, and isOtherViewTile hides it through the map-only list. The lambda checks
    // onTimeBaseChanged because calling an empty std::function throws.
    if (isMapSection)
        makeTimeBaseButton (timeBase, processor, "spec/map/time-base", callbacks, [this]
                            {
                                if (onTimeBaseChanged)
                                    onTimeBaseChanged();
                            });
}

std::array<ParameterControl*, 18> SpecSettingsSection::valueTiles()
{
    // The 18 pointers follow the header's declaration order; the constructor and wireTiles walk
    // this array, so a value tile missing here is neither squared nor wired.
    return { &monitor,    &fftSize,     &fftOverlap, &timeOverlap,  &time,       &noteLength,
             &avgTime,    &smoothing,   &frequencyScale, &colourMap, &firstType, &firstColour,
             &secondType, &secondColour, &graphOpacity, &slope,     &ampLow,    &ampHigh };
}

std::array<ControlButton*, 15> SpecSettingsSection::buttons()
{
    return { &filledDisplay, &secondGraph, &antiAlias,   &highQuality, &leftToRight, &readoutHoriz, &readoutVert, &clearOnPlay,
             &resetClick,    &cursorHoriz, &cursorNote,  &cursorVert,  &split,       &zoomHoriz,    &zoomVert };
}

wek::settings::TileList SpecSettingsSection::tiles()
{
    // The 34 entries are the 18 value tiles, the 15 buttons and timeBase, in the panel's order
    // rather than member order; split, for instance, comes right after monitor.
    return { &monitor,      &split,        &fftSize,     &fftOverlap,  &timeOverlap, &time,         &noteLength,
             &timeBase,     &avgTime,      &smoothing,   &frequencyScale, &colourMap, &filledDisplay, &secondGraph,
             &firstType,    &firstColour,  &secondType,  &secondColour, &graphOpacity, &antiAlias,   &highQuality,
             &leftToRight,  &slope,        &ampLow,      &ampHigh,     &clearOnPlay, &resetClick,   &readoutHoriz,
             &readoutVert,  &cursorHoriz,  &cursorNote,  &cursorVert,  &zoomHoriz,   &zoomVert };
}

bool SpecSettingsSection::isOtherViewTile (const juce::Component& tile)
{
    // Tiles are matched by address, so only this section's own members can match. Tiles in neither
    // list, such as monitor, fftSize, frequencyScale, slope and the readout, cursor and zoom
    // toggles, show in both views.
    const std::initializer_list<const juce::Component*> mapOnly { &timeOverlap, &time, &noteLength, &timeBase, &colourMap,
                                                                  &ampLow, &ampHigh, &highQuality, &leftToRight };
    const std::initializer_list<const juce::Component*> frequencyOnly { &fftOverlap, &split, &avgTime, &smoothing,
                                                                        &filledDisplay, &secondGraph, &firstType,
                                                                        &firstColour, &secondType, &secondColour,
                                                                        &graphOpacity, &antiAlias };
    // The map section hides the frequency-only list, and that list also hides its unbound SPLIT;
    // for example, &avgTime gives true in the map section and false in the frequency section.
    const auto& hidden = isMapSection ? frequencyOnly : mapOnly;
    return std::find (hidden.begin(), hidden.end(), &tile) != hidden.end();
}

void SpecSettingsSection::wireTiles()
{
    // wireChoice reaches only these ten tiles; the other eight value tiles get the hold-and-focus
    // wiring below and, for some, the refresh wiring.
    for (auto* tile : { &monitor, &fftSize, &timeOverlap, &noteLength, &frequencyScale, &colourMap, &firstType, &firstColour,
                        &secondType, &secondColour })
        wireChoice (*tile, callbacks);

    for (auto* tile : valueTiles())
        wireHoldAndFocus (*tile, callbacks);

    for (auto* tile : { &monitor, &smoothing, &frequencyScale, &colourMap, &firstType, &firstColour, &secondColour,
                        &graphOpacity, &slope, &ampLow, &ampHigh })
        wireViewsRefresh (*tile, callbacks);
    // In the frequency section time and noteLength refresh nothing, and isOtherViewTile hides them
    // there anyway.
    if (isMapSection)
        for (auto* tile : { &time, &noteLength })
            wireViewsRefresh (*tile, callbacks);
}

void SpecSettingsSection::bindButtons (juce::AudioProcessorValueTreeState& state)
{
    for (auto* button : buttons())
        makeSquare (*button, false);

    const auto all = buttons();
    for (size_t i = 0; i < all.size(); ++i)
    {
        auto& button = *all[i];
        // Only the curve view splits its panes; the map's SPLIT stays an unbound tile.
        if (&button == &split && isMapSection)
            continue;
        // Every button except the map section's SPLIT toggles on click and refreshes the views;
        // that SPLIT keeps a null slot in attachments.
        button.setClickingTogglesState (true);
        wireViewsRefresh (button, callbacks);
        // Resetting first destroys the old attachment. The assignment alone would build the new
        // one while the old one still listened to the same button.
        attachments[i].reset();
        attachments[i] = std::make_unique<SubmoduleButtonAttachment> (state, viewId (buttonBaseIds[i], isMapSection), button, true);
    }

    highQuality.setTooltip ("Accurate max-bilinear interpolation of a spectrogram (recommended)");
    leftToRight.setTooltip ("Draw REALTIME SPEC MAP left to right");
    if (! isMapSection)
        split.setTooltip ("SPLIT FREQ INTO L/R OR M/S PANES");
}
