/*
 * Builds the levels settings section: seven value tiles on fixed parameter ids and five buttons,
 * each attached to the id at the same index of buttonIds. Every value tile gets fixed binding,
 * hold and focus wiring, and a views refresh. Of the buttons, only clear-on-play and reset-click
 * refresh the views; the three visibility buttons report their id through onVisibilityClicked.
 */
#include "settings/LvlsSettingsSection.h"

#include "processor/PluginProcessor.h"
#include "settings/SettingsValueFormats.h"

namespace
{
using namespace wek::settings;
}

// Index i names the parameter of buttons()[i], so the two orders must match.
const std::array<const char*, 5> LvlsSettingsSection::buttonIds { "lvls/clear-on-play", "lvls/reset-click",
                                                                   "lvls/peak-rms/visible", "lvls/loudness/visible",
                                                                   "lvls/metrics/visible" };

LvlsSettingsSection::LvlsSettingsSection (PluginProcessor& p)
    : peakRmsHigh (p.parameters, "lvls/peak-rms/range-high", "PEAK/RMS-HIGH", formatSignedValue),
      peakRmsLow (p.parameters, "lvls/peak-rms/range-low", "PEAK/RMS-LOW", formatSignedValue),
      rmsWindow (p.parameters, "lvls/peak-rms/rms-window", "RMS-WINDOW", formatIntegerValue),
      peakHold (p.parameters, "lvls/peak-rms/peak-hold", "PEAK-HOLD", formatIntegerValue),
      readoutInterval (p.parameters, "lvls/readout-interval", "READOUT-INTERVAL", formatIntegerValue),
      lufsHigh (p.parameters, "lvls/loudness/range-high", "LUFS-HIGH", formatSignedValue),
      lufsLow (p.parameters, "lvls/loudness/range-low", "LUFS-LOW", formatSignedValue)
{
    for (auto* tile : valueTiles())
    {
        makeSquare (*tile);
        tile->setFixedBinding();
        wireHoldAndFocus (*tile, callbacks);
        wireViewsRefresh (*tile, callbacks);
    }

    const auto all = buttons();
    for (size_t i = 0; i < all.size(); ++i)
    {
        auto& button = *all[i];
        makeSquare (button, true);
        // These are the first two entries of buttons(), paired with "lvls/clear-on-play" and
        // "lvls/reset-click".
        if (&button == &clearOnPlay || &button == &resetClick)
            wireViewsRefresh (button, callbacks);
        else
            button.onClick = [this, id = juce::String (buttonIds[i])]
            {
                // The handler is looked up at click time, so it may be set after construction and
                // may stay empty.
                if (onVisibilityClicked)
                    onVisibilityClicked (id);
            };
        // Unlike the correlation section, the attachment is created with false and uses the id as
        // it stands, with no mode applied.
        attachments[i] = std::make_unique<SubmoduleButtonAttachment> (p.parameters, buttonIds[i], button, false);
    }
}

std::array<ParameterControl*, 7> LvlsSettingsSection::valueTiles()
{
    return { &peakRmsHigh, &peakRmsLow, &rmsWindow, &peakHold, &readoutInterval, &lufsHigh, &lufsLow };
}

std::array<ControlButton*, 5> LvlsSettingsSection::buttons()
{
    return { &clearOnPlay, &resetClick, &peakRms, &loudness, &others };
}

wek::settings::TileList LvlsSettingsSection::tiles()
{
    return wek::settings::concatenated (valueTiles(), buttons());
}
