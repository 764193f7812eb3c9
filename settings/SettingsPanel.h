#pragma once

#include "processor/PluginProcessor.h"
#include "settings/ScopSettingsSection.h"
#include "ui/ControlButton.h"
#include "ui/NumericValueBox.h"
#include "ui/ParameterControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class AnimationSettingsPanel;

namespace wek::settings
{
/** The settings panel of tiles that the settings window shows. This build carries the tiles and
    owner callbacks the editor drives; the panel's rows, search and layout come with the settings
    panel itself. [message thread] */
class SettingsPanel : public juce::Component
{
public:
    explicit SettingsPanel (PluginProcessor& processor);
    ~SettingsPanel() override;

    std::function<void()> onAlwaysOnTopChanged;
    std::function<void()> onOfflineTakeChanged;
    std::function<void (bool)> onFreezeChanged;
    std::function<void()> onViewSettingsChanged;
    std::function<void()> onBandLayoutChanged;
    std::function<void (bool)> onNormalizeAllChanged;
    std::function<void (int)> onDisplayChosen;
    std::function<void()> onModeChanged;
    std::function<void()> onScopeSlopeChanged;
    std::function<void (ParameterControl&)> onChoiceRequest;
    std::function<void (ParameterControl&)> onResetRequest;
    std::function<void (bool)> onTextEditorFocus;

    /** Shows an editor button as a MAIN tile in slot 0..3 (weak reference). */
    void attachMainControl (ControlButton& button, int slot, bool dockable);
    /** Gives a control the tile treatment (dock marking, slot binding, search). */
    void configureControl (juce::Component& control);
    /** Replaces the controls owned elsewhere that the dock offers; configures each non-null one. */
    void setExtraControls (const juce::Array<juce::Component*>& controls);
    /** Makes the panel the ANIM row's content (null detaches the current one). */
    void attachAnimationContent (AnimationSettingsPanel* content);
    /** Stores the page and the upper-cased view name; true when either changed. */
    bool setAnalyzerContext (wek::AnalyzerPage page, const juce::String& viewName);
    /** Mirrors outside state into the tiles. */
    void refreshExternalState();
    /** "wek.settings.alwaysOnTop" (false when absent). */
    bool isAlwaysOnTopRequested() const;
    /** Shows the offline track as "NNN: name" (the name alone below 1). */
    void setTrackInfo (int number, const juce::String& name);
    const juce::String& getTrackInfo() const noexcept { return trackInfo; }

    void resized() override;

    std::array<juce::Component::SafePointer<ControlButton>, 4> mainSlots;
    ControlButton freezeButton { "FREEZE" };
    juce::Slider overallFullSlider, clearSlider, takeSlider;
    ui::NumericValueBox overallFullBox { overallFullSlider }, clearBox { clearSlider }, takeBox { takeSlider };
    ParameterControl compensationControl;
    ScopSettingsSection scopSection;
    std::array<bool, 2> takeAvailable { false, false };
    AnimationSettingsPanel* animationContent = nullptr;
    juce::Array<juce::Component*> extraControls;

private:
    PluginProcessor& processor;
    wek::AnalyzerPage page = wek::AnalyzerPage::spectrum;
    juce::String contextTitle { "FREQ" };
    juce::String trackInfo;

    JUCE_DECLARE_NON_COPYABLE (SettingsPanel)
};
} // namespace wek::settings

using wek::settings::SettingsPanel;
