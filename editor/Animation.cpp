#include "editor/Animation.h"

#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
float valueOf (const juce::AudioProcessorValueTreeState& state, const char* id, float fallback)
{
    if (auto* value = state.getRawParameterValue (id); value != nullptr && std::isfinite (value->load()))
        return value->load();
    return fallback;
}
} // namespace

void loadAnimationSettings (AnimationSettings& settings, const juce::AudioProcessorValueTreeState& state)
{
    settings.playOnPause = valueOf (state, "animation-play-on-pause", 0.0f) >= 0.5f;
    settings.pauseDelayMs = std::clamp ((int) std::lround (valueOf (state, "animation-pause-delay", 1000.0f)), 10, 60000);
    settings.colourIndex = std::clamp ((int) std::lround (valueOf (state, "animation-burning-film-color", 9.0f)), 0, 9);
    settings.cropY = std::clamp (valueOf (state, "animation-burning-film-crop-y", 0.0f), 0.0f, 1.0f);
    settings.speed = std::clamp (valueOf (state, "animation-burning-film-speed", 2.0f), 0.0f, 8.0f);
    settings.glow = std::clamp (valueOf (state, "animation-burning-film-glow", 1.0f), 0.0f, 3.0f);
    settings.scaleFactor = std::clamp (valueOf (state, "animation-burning-film-scale-factor", 0.1f), 0.1f, 2.0f);
}

AnimationBackdrop::AnimationBackdrop()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void AnimationBackdrop::paint (juce::Graphics& g) { g.fillAll (wek::ui::background); }

AnimationOverlay::AnimationOverlay (juce::AudioProcessorValueTreeState& state, std::shared_ptr<AnimationSettings> settingsToUse)
    : settings (std::move (settingsToUse))
{
    loadAnimationSettings (*settings, state);
    setOpaque (false);
}

AnimationOverlay::~AnimationOverlay() = default;

void AnimationOverlay::setActive (bool active) { setVisible (active); }

void AnimationOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isLeftButtonDown() && onLeftClick)
        onLeftClick();
    else if (event.mods.isRightButtonDown() && onRightClick)
        onRightClick();
}

void AnimationOverlay::paint (juce::Graphics& g) { g.fillAll (wek::ui::background); }

AnimationSettingsPanel::AnimationSettingsPanel (juce::AudioProcessorValueTreeState&) {}

AnimationSettingsPanel::~AnimationSettingsPanel() = default;
