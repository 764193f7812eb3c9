#pragma once

#include "settings/SettingsTiles.h"
#include "ui/SubmoduleButtonAttachment.h"

#include <array>
#include <memory>

class PluginProcessor;

/** The settings tiles of the levels page. Its settings exist once, so the value tiles are bound to
    their IDs for good. Message thread only. */
class LvlsSettingsSection
{
public:
    explicit LvlsSettingsSection (PluginProcessor& processor);

    /** The owner's callbacks; set them before the first gesture. */
    wek::settings::SectionCallbacks callbacks;
    /** PEAK/RMS, LOUDNESS or OTHERS was clicked; the argument is the button's parameter ID. */
    std::function<void (const juce::String& visibilityId)> onVisibilityClicked;

    ParameterControl peakRmsHigh, peakRmsLow, rmsWindow, peakHold, readoutInterval, lufsHigh, lufsLow;
    ControlButton clearOnPlay { "CLEAR\nON PLAY" }, resetClick { "RESET CLICK" }, peakRms { "PEAK/RMS" },
        loudness { "LOUDNESS" }, others { "OTHERS" };

    /** One slot per button, in button order. */
    std::array<std::unique_ptr<SubmoduleButtonAttachment>, 5> attachments;

    std::array<ParameterControl*, 7> valueTiles();
    std::array<ControlButton*, 5> buttons();
    static const std::array<const char*, 5> buttonIds;

    /** The twelve tiles in the order the panel registers them: value tiles, then buttons. */
    wek::settings::TileList tiles();

private:
    JUCE_DECLARE_NON_COPYABLE (LvlsSettingsSection)
};
