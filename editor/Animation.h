#pragma once

#include "ui/ParameterControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/** The background animation's settings, shared between the editor and the render side. */
struct AnimationSettings
{
    std::atomic<bool> playOnPause { false };
    std::atomic<int> pauseDelayMs { 1000 };
    std::atomic<int> colourIndex { 9 };
    std::atomic<float> speed { 2.0f };
    std::atomic<float> glow { 1.0f };
    std::atomic<float> scaleFactor { 0.1f };
    std::atomic<float> cropY { 0.0f };
};

/** [message thread] Copies the seven animation parameters into the record (defaults for missing
    ones, values clamped to their ranges). */
void loadAnimationSettings (AnimationSettings& settings, const juce::AudioProcessorValueTreeState& state);

/** The opaque fill under the animation; takes no mouse clicks. [message thread] */
class AnimationBackdrop : public juce::Component
{
public:
    AnimationBackdrop();
    void paint (juce::Graphics&) override;
};

/** The animation layer over the pages. This build paints the plain background while active; the
    artwork and its renderer come with the animation itself. [message thread] */
class AnimationOverlay : public juce::Component
{
public:
    AnimationOverlay (juce::AudioProcessorValueTreeState& state, std::shared_ptr<AnimationSettings> settings);
    ~AnimationOverlay() override;

    std::function<void()> onLeftClick, onRightClick;

    /** Attach and show (true), or detach and hide (false). */
    void setActive (bool active);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    std::shared_ptr<AnimationSettings> settings;
};

/** The ANIM row's tiles. This build holds no tiles; they come with the animation itself.
    [message thread] */
class AnimationSettingsPanel : public juce::Component
{
public:
    explicit AnimationSettingsPanel (juce::AudioProcessorValueTreeState& state);
    ~AnimationSettingsPanel() override;

    std::function<void (ParameterControl&)> onChoiceRequested;
    std::function<void (ParameterControl&)> onResetRequested;
    std::function<void (bool)> onEditorShownChanged;
};
