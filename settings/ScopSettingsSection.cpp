/*
 * Builds the multiband scope's settings tiles over the processor's parameter state and routes
 * their gestures either to the shared SectionCallbacks or to the section's own hooks. The
 * constructor squares and pins the seven value tiles, fills the eight attachment slots for the
 * toggle buttons, sets up the time-base button and then creates the five SPLIT tiles. The
 * crossover count tile decides which SPLIT tiles are enabled: refreshCrossoverTiles runs once when
 * they are created and again on every count change, before the owner hears of it. The destructor
 * releases the SPLIT tiles and the attachments before the remaining members go.
 */
#include "settings/ScopSettingsSection.h"

#include "processor/PluginProcessor.h"
#include "settings/SettingsValueFormats.h"

#include <cmath>

namespace
{
using namespace wek::settings;
}

ScopSettingsSection::ScopSettingsSection (PluginProcessor& p)
    : overallMonitor (p.parameters, "scop/overall-monitor", "OVERALL\nMONITOR", formatScopeMonitor),
      crossoverCount (p.parameters, "scop/cross-count", "XOVERS", formatIntegerValue),
      style (p.parameters, "scop/style", "STYLE", formatScopeStyle),
      opacity (p.parameters, "scop/opacity", "OPACITY", formatIntegerValue),
      slope (p.parameters, "scop/slope", "SLOPE", formatSlopeValue),
      time (p.parameters, "scop/time", "TIME", formatIntegerValue),
      noteLength (p.parameters, "scop/note-length", "TIME", formatNoteLength),
      processor (p)
{
    // Six rail positions: no crossover up to five.
    crossoverCount.configuredSteps = 6;
    // Every value tile, crossoverCount included, is pinned to its ID here. The SPLIT tiles are
    // built later and are not in valueTiles, so they keep following their IDs.
    for (auto* tile : valueTiles())
    {
        makeSquare (*tile);
        tile->setFixedBinding();
    }

    // The three lists differ: crossoverCount is in none of them, and slope and time get no views
    // refresh. Those tiles report through their own onValueChange handlers below.
    for (auto* tile : { &overallMonitor, &style, &noteLength })
        wireChoice (*tile, callbacks);
    for (auto* tile : { &style, &opacity, &slope, &time, &noteLength, &overallMonitor })
        wireHoldAndFocus (*tile, callbacks);
    for (auto* tile : { &overallMonitor, &style, &opacity, &noteLength })
        wireViewsRefresh (*tile, callbacks);
    slope.onValueChange = [this]
    {
        if (onScopeSlopeChanged)
            onScopeSlopeChanged();
    };
    // The tiles are refreshed before the owner is called, so onCrossoverCountChanged already sees
    // SPLIT-k enabled to match the new count.
    crossoverCount.onValueChange = [this]
    {
        refreshCrossoverTiles();
        if (onCrossoverCountChanged)
            onCrossoverCountChanged();
    };

    makeSquare (timeBase, true);
    for (auto* button : { &equalHeight, &zoomHoriz, &zoomVert, &readoutHoriz, &readoutVert, &bandMonitor, &tools,
                          &normalizeAll, &leftToRight })
        makeSquare (*button, true);

    auto& state = processor.parameters;
    // Slot 0 is EQUAL-HEIGHT, the only attachment built with true as its last argument; the view
    // buttons below take slots 1 to 7.
    attachments[0] = std::make_unique<SubmoduleButtonAttachment> (state, "scop/equal-height", equalHeight, true);
    equalHeight.onClick = [this]
    {
        processor.setScopBandsEqualHeight (equalHeight.getToggleState());
        if (onBandLayoutChanged)
            onBandLayoutChanged();
    };

    normalizeAll.setTooltip ("NORMALIZE ALL BANDS BY THE LOUDEST PEAK");
    // NORM ALL gets no attachment. It only carries its parameter ID as a component property, and
    // its state reaches the owner through onNormalizeAllChanged.
    normalizeAll.getProperties().set ("oscParameterId", "scop/normalize-all");
    normalizeAll.onClick = [this]
    {
        if (onNormalizeAllChanged)
            onNormalizeAllChanged (normalizeAll.getToggleState());
    };

    // The order of this table fixes the slots: ZOOM-VERT 1, READOUT VERT 2, ZOOM-HORIZ 3, READOUT
    // HORIZ 4, BAND MONITOR 5, TOOLS 6, L TO R 7.
    const std::pair<ControlButton*, const char*> viewButtons[] = {
        { &zoomVert, "scop/zoom-vert" },   { &readoutVert, "scop/ro-vert" }, { &zoomHoriz, "scop/zoom-horiz" },
        { &readoutHoriz, "scop/ro-horiz" }, { &bandMonitor, "scop/monitor" }, { &tools, "scop/tools" },
        { &leftToRight, "scop/left-to-right" },
    };
    // The seven entries start after EQUAL-HEIGHT's slot and end at slot 7, the last of the eight.
    size_t slot = 1;
    for (const auto& [button, id] : viewButtons)
    {
        attachments[slot++] = std::make_unique<SubmoduleButtonAttachment> (state, id, *button, false);
        wireViewsRefresh (*button, callbacks);
    }
    leftToRight.setTooltip ("Draw REALTIME SCOP from left to right; clear and restart at the left edge after reaching the right edge");

    makeTimeBaseButton (timeBase, processor, "scop/time-base", callbacks, [this]
                        {
                            if (onTimeBaseChanged)
                                onTimeBaseChanged();
                        });

    // Runs last, so the SPLIT tiles are wired to the same callbacks and are enabled according to
    // the count parameter's current value.
    createCrossoverTiles();
}

ScopSettingsSection::~ScopSettingsSection()
{
    // The crossover tiles go first, then the attachments, last-built first, then the rest.
    for (auto& tile : crossovers)
        tile.reset();
    // Reverse order: slot 7 goes first, down to slot 0.
    for (auto it = attachments.rbegin(); it != attachments.rend(); ++it)
        it->reset();
}

void ScopSettingsSection::createCrossoverTiles()
{
    // k is one-based for the SPLIT-k name and for the comparison with the count; the slot index is
    // k - 1.
    for (int k = 1; k <= 5; ++k)
    {
        auto& slot = crossovers[(size_t) (k - 1)];
        // The old tile is destroyed before its replacement is constructed, so the two never exist
        // at the same time.
        slot.reset();
        slot = std::make_unique<ParameterControl> (processor.parameters, PluginProcessor::crossoverParameterIds[k - 1],
                                                   "SPLIT-" + juce::String (k), formatIntegerValue);
        auto& tile = *slot;
        makeSquare (tile);
        setTextParser (tile, parseCrossoverText);
        tile.onValueChange = [this, index = k - 1]
        {
            if (onCrossoverChanged)
                onCrossoverChanged (index);
        };
        wireHoldAndFocus (tile, callbacks);
    }
    refreshCrossoverTiles();
}

void ScopSettingsSection::refreshCrossoverTiles()
{
    // The parameter itself, not its raw atomic: inside a value-change notification the tiles hear of
    // the change before the parameter state updates the raw value. A missing count keeps all five.
    const auto* parameter = processor.parameters.getParameter ("scop/cross-count");
    // For example, a count of 2.6 rounds to 3, which leaves SPLIT-1..SPLIT-3 enabled and SPLIT-4
    // and SPLIT-5 disabled; a count of 7 is clamped to 5.
    const auto count = parameter != nullptr
                           ? juce::jlimit (0, 5, (int) std::lround (parameter->convertFrom0to1 (parameter->getValue())))
                           : 5;
    for (int k = 1; k <= 5; ++k)
        if (auto* tile = crossovers[(size_t) (k - 1)].get())
            tile->setInteractionEnabled (count >= k, true);
}

std::array<ParameterControl*, 7> ScopSettingsSection::valueTiles()
{
    return { &overallMonitor, &crossoverCount, &style, &opacity, &slope, &time, &noteLength };
}

wek::settings::TileList ScopSettingsSection::tiles()
{
    return { &equalHeight, &crossoverCount, &style,    &opacity,   &slope,      &normalizeAll,
             &zoomHoriz,   &zoomVert,       &readoutHoriz, &readoutVert, &overallMonitor, &bandMonitor,
             &tools,       &time,           &noteLength, &timeBase,  &leftToRight };
}

wek::settings::TileList ScopSettingsSection::crossoverTiles()
{
    wek::settings::TileList list;
    for (auto& tile : crossovers)
        list.push_back (tile.get());
    return list;
}
