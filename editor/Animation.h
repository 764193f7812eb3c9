#pragma once

#include "ui/PausedWhileHidden.h"
#include "editor/AnimationSettings.h"
#include "editor/BurningFilm.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ParameterControl;

/** The animation's clock: seconds of picture time that advance only while the artwork shows, by
    at most 50 ms per tick, so that a stalled message thread never makes the picture jump. */
class AnimationTimeBase
{
public:
    /** Largest step of one tick, in s. */
    static constexpr double maximumStepSeconds = 0.05;

    AnimationTimeBase (double startSeconds, double nowMs) : lastTickMs (nowMs), timeSeconds (startSeconds) {}

    /** [message thread] One tick at nowMs (ms): advances by the time since the previous tick,
        clamped to 0..50 ms, when showing; otherwise only restarts the count. Returns whether the
        time advanced (the picture needs a repaint). */
    bool tick (double nowMs, bool showing) noexcept;

    /** [any thread] The picture time in s. */
    double seconds() const noexcept { return timeSeconds.load (std::memory_order_relaxed); }

private:
    double lastTickMs;
    std::atomic<double> timeSeconds;
};

/** The opaque background that lies under the animation while it shows. Takes no clicks. */
class AnimationBackdrop : public juce::Component
{
public:
    AnimationBackdrop();
    void paint (juce::Graphics&) override;
};

/** The burning-film picture. Its 30 Hz timer advances the picture time while it shows; painting
    fills it through the custom fragment shader when an OpenGL context is current on the painting
    thread, and with the background colour otherwise. */
class AnimationArtwork : public juce::Component, private juce::Timer
{
public:
    /** [message thread] Starts the 30 Hz timer; the picture time starts at a random point of the
        first 80 s so that several instances do not show the same picture. */
    explicit AnimationArtwork (std::shared_ptr<AnimationSettings> settings);
    ~AnimationArtwork() override;

    /** A right-button press on the picture. */
    std::function<void()> onRightClick;

    /** [any thread] The picture time in s. */
    double getTimeSeconds() const noexcept { return state->time.seconds(); }
    /** The shader the picture is drawn with. */
    juce::OpenGLGraphicsContextCustomShader& getShader() noexcept { return state->shader; }
    /** [render thread] The frame a paint would draw now, for a context of the given scale and an
        origin of the artwork inside the context's component. */
    BurningFilmFrame currentFrame (float renderScale, juce::Point<int> origin) const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    struct State
    {
        std::shared_ptr<AnimationSettings> settings;
        juce::OpenGLGraphicsContextCustomShader shader;
        AnimationTimeBase time;
    };
    std::unique_ptr<State> state;
    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };
};

/** The OpenGL context of the overlay: paints the overlay's components through OpenGL and keeps
    both buffers in the background colour around them. */
class AnimationOpenGLContext : public juce::OpenGLContext, private juce::OpenGLRenderer
{
public:
    AnimationOpenGLContext();
    ~AnimationOpenGLContext() override;

    /** [any thread] Whether a native context exists now (between its creation and its closing on
        the render thread). */
    bool hasNativeContext() const noexcept { return nativeContextLive.load(); }
    /** [any thread] Whether the last native context took the swap interval 0. */
    bool swapIntervalWasSet() const noexcept { return swapIntervalSet.load(); }

private:
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    std::atomic<bool> nativeContextLive { false }, swapIntervalSet { false };
};

/** The layer that shows the animation over the editor's pages. A left-button press on it hides
    the animation (onLeftClick), a right-button press opens its settings (onRightClick). Its OpenGL
    context is attached only while it is active and a display exists. */
class AnimationOverlay : public juce::Component
{
public:
    /** [message thread] Builds the artwork and the context (detached) and loads the settings. */
    AnimationOverlay (juce::AudioProcessorValueTreeState& state, std::shared_ptr<AnimationSettings> settings);
    ~AnimationOverlay() override;

    std::function<void()> onLeftClick;
    std::function<void()> onRightClick;

    /** [message thread] true: shows the overlay and attaches the context (when a display exists);
        false: detaches the context, hides the overlay and repaints what it covered at once. */
    void setActive (bool active);

    AnimationArtwork& getArtwork() noexcept { return artwork; }
    AnimationOpenGLContext& getContext() noexcept { return context; }
    bool isContextAttachedHere() const noexcept { return context.getTargetComponent() == this; }

    /** [message thread] Whether windows can be shown at all (an X display is open). */
    static bool displayAvailable();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::shared_ptr<AnimationSettings> settings;
    AnimationArtwork artwork;
    AnimationOpenGLContext context;
};

/** The seven animation tiles of the settings panel's ANIM row, in table order. Component name
    "unit.animation". */
class AnimationSettingsPanel : public juce::Component
{
public:
    /** [message thread] One square tile per animation parameter, bound to its ID directly. */
    explicit AnimationSettingsPanel (juce::AudioProcessorValueTreeState& state);
    ~AnimationSettingsPanel() override;

    /** A choice tile was tapped: the owner opens its list. */
    std::function<void (ParameterControl&)> onChoiceRequested;
    /** A caption was held: the owner offers the reset (without it the tile resets at once). */
    std::function<void (ParameterControl&)> onResetRequested;
    /** A tile's type-in editor opened (true) or closed (false). */
    std::function<void (bool)> onEditorShownChanged;

    /** The tiles, in table order. */
    const std::vector<std::unique_ptr<ParameterControl>>& getControls() const noexcept;

    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    class Impl;

private:
    std::unique_ptr<Impl> impl;
};

/** [message thread] Writes the "screensaver" parameter to show (1) or hide (0) as one host gesture
    when its state (on at 0.5 and above) differs; a missing parameter is not written. Returns
    whether it wrote. */
bool writeScreensaverParameter (juce::AudioProcessorValueTreeState& state, bool show);

/** [message thread] The editor's side of showing and hiding, steps that need only the two layers:
    creates them on the first show (backdrop replacing an earlier one, overlay wired with the two
    clicks), places both over the editor's area inset by 2 px, switches the overlay and its context,
    flushes the repaints and brings the layers to the front. Returns false, doing nothing, when
    hiding before anything was created. */
bool showAnimationLayers (juce::Component& editor, std::unique_ptr<AnimationBackdrop>& backdrop,
                          std::unique_ptr<AnimationOverlay>& overlay, bool show,
                          juce::AudioProcessorValueTreeState& state, const std::shared_ptr<AnimationSettings>& settings,
                          std::function<void()> onLeftClick, std::function<void()> onRightClick);

/** [message thread] The layers' part of the editor's layout: both cover the editor inset by 2 px;
    while the animation shows the backdrop and then the overlay come to the front (the editor then
    brings its resize handles in front of them). Only the overlay is placed while it is hidden. */
void layOutAnimationLayers (juce::Component& editor, AnimationBackdrop* backdrop, AnimationOverlay* overlay);
