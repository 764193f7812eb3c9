#pragma once

#include "settings/SettingsTiles.h"
#include "ui/SubmoduleButtonAttachment.h"

#include <array>
#include <memory>

class PluginProcessor;

/** The settings tiles of the multiband scope. Its settings exist once, so the value tiles are bound
    to their IDs for good; the crossover tiles SPLIT-1..SPLIT-5 keep following their IDs. The section
    owns its tiles and runs the actions that touch only the scope's own settings; what concerns the
    views and the layout goes to the owner's callbacks. Message thread only. */
class ScopSettingsSection
{
public:
    explicit ScopSettingsSection (PluginProcessor& processor);
    ~ScopSettingsSection();

    /** The owner's callbacks; set them before the first gesture. */
    wek::settings::SectionCallbacks callbacks;
    /** The SLOPE changed. */
    std::function<void()> onScopeSlopeChanged;
    /** The crossover count changed (after the SPLIT tiles were enabled to match). */
    std::function<void()> onCrossoverCountChanged;
    /** SPLIT-(index + 1) changed; the owner keeps the crossovers in order. */
    std::function<void (int index)> onCrossoverChanged;
    /** EQUAL-HEIGHT was clicked and written. */
    std::function<void()> onBandLayoutChanged;
    /** NORM ALL was clicked; the argument is its new toggle state. */
    std::function<void (bool)> onNormalizeAllChanged;
    /** TIME-BASE flipped the time base (the owner swaps the TIME tiles). */
    std::function<void()> onTimeBaseChanged;

    ParameterControl overallMonitor, crossoverCount, style, opacity, slope, time, noteLength;
    ControlButton timeBase { "N" };
    ControlButton equalHeight { "EQUAL-HEIGHT" }, zoomHoriz { "ZOOM-HORIZ" }, zoomVert { "ZOOM-VERT" },
        readoutHoriz { "READOUT\nHORIZ" }, readoutVert { "READOUT\nVERT" }, bandMonitor { "BAND\nMONITOR" },
        tools { "TOOLS" }, normalizeAll { "NORM\nALL" }, leftToRight { "L TO R" };

    /** EQUAL-HEIGHT, ZOOM-VERT, READOUT VERT, ZOOM-HORIZ, READOUT HORIZ, BAND MONITOR, TOOLS, L TO R. */
    std::array<std::unique_ptr<SubmoduleButtonAttachment>, 8> attachments;
    /** SPLIT-1..SPLIT-5. */
    std::array<std::unique_ptr<ParameterControl>, 5> crossovers;

    std::array<ParameterControl*, 7> valueTiles();

    /** The 17 tiles of the scope row in the order the panel registers them (without SPLIT-k). */
    wek::settings::TileList tiles();
    /** SPLIT-1..SPLIT-5. */
    wek::settings::TileList crossoverTiles();

    /** [message thread] Enables SPLIT-k exactly while the crossover count is at least k. */
    void refreshCrossoverTiles();

private:
    void createCrossoverTiles();

    PluginProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (ScopSettingsSection)
};
