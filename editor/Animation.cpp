/*
 * Drives an animated OpenGL layer over the editor, together with the panel for its settings. A
 * time base advances by the capped wall-clock step between timer ticks, and only while the artwork
 * is showing. The artwork repaints at about 30 Hz and draws a shader frame from the shared
 * settings and that time whenever an OpenGL context is current. The overlay hosts the artwork and
 * attaches or detaches the context as it is switched on or off, while the context's renderer keeps
 * its buffers filled with the background colour. The free functions create the backdrop and
 * overlay on first show, stack them over the editor inset by 2 px, and write the shown state into
 * the "screensaver" parameter.
 */
#include "editor/Animation.h"

#include "settings/SettingsTiles.h"
#include "ui/EditorBackground.h"
#include "ui/NumericValueBox.h"
#include "ui/Palette.h"
#include "ui/ParameterControl.h"
#include "ui/UiEnvironment.h"

//==============================================================================
bool AnimationTimeBase::tick (double nowMs, bool showing) noexcept
{
    // The last tick time moves on even while the artwork is hidden, so time spent hidden never
    // lands in the next step; e.g. ticks at 1000 ms and 1033 ms advance the clock by 0.033 s.
    const auto elapsedMs = nowMs - lastTickMs;
    lastTickMs = nowMs;
    if (! showing)
        return false;
    // A clock that went backwards or a NaN counts as no time at all.
    const auto step = elapsedMs > 0.0 ? std::min (elapsedMs / 1000.0, maximumStepSeconds) : 0.0;
    timeSeconds.store (timeSeconds.load (std::memory_order_relaxed) + step, std::memory_order_relaxed);
    return true;
}

//==============================================================================
//==============================================================================
AnimationBackdrop::AnimationBackdrop()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void AnimationBackdrop::paint (juce::Graphics& g)
{
    g.fillAll (wek::ui::background);
}

//==============================================================================
AnimationArtwork::AnimationArtwork (std::shared_ptr<AnimationSettings> settings)
    : state (new State { std::move (settings), juce::OpenGLGraphicsContextCustomShader (burningFilmShaderText()),
                         AnimationTimeBase (juce::Random().nextDouble() * 80.0, wek::ui::uiEnvironment().nowMs()) })
{
    setInterceptsMouseClicks (true, false);
    // 1000 / 30 is integer division, so the timer ticks every 33 ms.
    wek::ui::uiEnvironment().startTimer (*this, 1000 / 30);
}

AnimationArtwork::~AnimationArtwork()
{
    // The timer stops first, so no callback can tick or repaint while the state is being released.
    wek::ui::uiEnvironment().stopTimer (*this);
    // The shader's destructor releases its cached program from the context current on this thread.
    state.reset();
}

BurningFilmFrame AnimationArtwork::currentFrame (float renderScale, juce::Point<int> origin) const
{
    const auto* parent = getParentComponent();
    // With a parent, the width passed is the parent's width but at least 1; without a parent it is
    // 0.
    const BurningFilmGeometry geometry { getWidth(), getHeight(), parent != nullptr ? std::max (1, parent->getWidth()) : 0,
                                         renderScale, origin };
    return makeBurningFilmFrame (*state->settings, state->time.seconds(), geometry);
}

void AnimationArtwork::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightClick)
        onRightClick();
}

void AnimationArtwork::paint (juce::Graphics& g)
{
    if (getWidth() < 1 || getHeight() < 1)
        return;
    // The background is filled before the context check, so a paint with no current OpenGL context
    // still shows the background colour.
    g.fillAll (wek::ui::background);

    auto* context = juce::OpenGLContext::getCurrentContext();
    if (context == nullptr)
        return;

    juce::Point<int> origin;
    // The origin is this component's top-left corner in the context's target component, so the
    // frame can be placed in the target's coordinates; without a target it stays at (0, 0).
    if (auto* target = context->getTargetComponent())
        origin = target->getLocalPoint (this, juce::Point<int>());
    paintBurningFilmFrame (g, state->shader, currentFrame (static_cast<float> (context->getRenderingScale()), origin));
}

void AnimationArtwork::resized()
{
    repaint();
}

void AnimationArtwork::timerCallback()
{
    auto& environment = wek::ui::uiEnvironment();
    // Repaints only when tick reports that the artwork is showing.
    if (state->time.tick (environment.nowMs(), environment.isShowing (*this)))
        repaint();
}

//==============================================================================
namespace
{
/** Leaves the background colour in every channel of the default framebuffer. */
void clearToBackground()
{
    using namespace juce::gl;
    // Binding framebuffer 0, turning off the scissor test and enabling every colour channel makes
    // the clear cover the whole default framebuffer, alpha included, whatever state earlier
    // drawing left behind.
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    glDisable (GL_SCISSOR_TEST);
    glColorMask (GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const auto colour = wek::ui::background;
    glClearColor (colour.getRed() / 255.0f, colour.getGreen() / 255.0f, colour.getBlue() / 255.0f, colour.getAlpha() / 255.0f);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}
} // namespace

AnimationOpenGLContext::AnimationOpenGLContext()
{
    setRenderer (this);
    setComponentPaintingEnabled (true);
}

AnimationOpenGLContext::~AnimationOpenGLContext()
{
    detach();
    setRenderer (nullptr);
}

void AnimationOpenGLContext::newOpenGLContextCreated()
{
    // Frames come from the artwork's 30 Hz repaint; waiting for the vertical sync would only
    // hold the render thread. Where the platform has no such call the default stays.
    swapIntervalSet = setSwapInterval (0);
    clearToBackground();
    // Clearing, swapping and clearing again fills both buffers of a double-buffered surface with
    // the background before the first frame.
    swapBuffers();
    clearToBackground();
    nativeContextLive = true;
}

void AnimationOpenGLContext::renderOpenGL()
{
    clearToBackground();
}

void AnimationOpenGLContext::openGLContextClosing()
{
    nativeContextLive = false;
    // The closing context leaves a background-coloured image on screen rather than its last frame.
    clearToBackground();
    swapBuffers();
}

//==============================================================================
AnimationOverlay::AnimationOverlay (juce::AudioProcessorValueTreeState& state, std::shared_ptr<AnimationSettings> sharedSettings)
    : settings (std::move (sharedSettings)), artwork (settings)
{
    // Fills the shared settings from the parameter state before the artwork first paints.
    loadAnimationSettings (*settings, state);
    setOpaque (false);
    artwork.repaint();
    artwork.onRightClick = [this]
    {
        if (onRightClick)
            onRightClick();
    };
    // The overlay also listens to the artwork's mouse events, so its own mouseDown sees left
    // clicks whose eventComponent is the artwork.
    artwork.addMouseListener (this, false);
    artwork.setVisible (true);
    addAndMakeVisible (artwork);
}

AnimationOverlay::~AnimationOverlay()
{
    // Unhooks the listener and detaches the context before the artwork member is destroyed.
    artwork.removeMouseListener (this);
    context.detach();
}

bool AnimationOverlay::displayAvailable()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void AnimationOverlay::setActive (bool active)
{
    if (! active)
    {
        // Switching off detaches the context and hides the overlay. It then repaints the parent's
        // area under the overlay and flushes pending repaints, so the uncovered region is redrawn
        // at once.
        context.detach();
        setVisible (false);
        if (auto* parent = getParentComponent())
            parent->repaint (getBounds());
        if (auto* peer = getTopLevelComponent()->getPeer())
            peer->performAnyPendingRepaintsNow();
        return;
    }

    setVisible (true);
    repaint();
    // Without a display there is nothing to render into: the overlay then stays a plain layer.
    // The framework lets the painting mode change only while no native context exists.
    if (! isContextAttachedHere() && displayAvailable())
    {
        context.detach();
        context.setComponentPaintingEnabled (true);
        context.attachTo (*this);
    }
}

void AnimationOverlay::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && e.eventComponent == &artwork && onLeftClick)
        onLeftClick();
}

void AnimationOverlay::paint (juce::Graphics& g)
{
    g.fillAll (wek::ui::background);
}

void AnimationOverlay::resized()
{
    artwork.setBounds (getLocalBounds());
}

//==============================================================================
class AnimationSettingsPanel::Impl : public juce::Component
{
public:
    explicit Impl (AnimationSettingsPanel& ownerPanel) : owner (ownerPanel) {}

    void paint (juce::Graphics& g) override { g.fillAll (wek::ui::square::panelBackground); }

    void resized() override
    {
        int visibleBefore = 0;
        for (auto& control : controls)
        {
            // Hidden controls get empty bounds and take no slot, while visible ones fill slots
            // from left to right; e.g. with the second control hidden, the third sits at x =
            // tilePitch.
            if (! control->isVisible())
            {
                control->setBounds ({});
                continue;
            }
            control->setBounds (wek::settings::tilePitch * visibleBefore++, 0, wek::settings::tileSize, wek::settings::tileSize);
        }
    }

    AnimationSettingsPanel& owner;
    std::vector<std::unique_ptr<ParameterControl>> controls;
};

AnimationSettingsPanel::AnimationSettingsPanel (juce::AudioProcessorValueTreeState& state) : impl (std::make_unique<Impl> (*this))
{
    for (const auto& row : wek::animationParameterDefinitions())
    {
        // The value-text lambda captures its definition row by value, so each tile formats its
        // value with its own row.
        auto control = std::make_unique<ParameterControl> (state, row.id, row.label,
                                                           [row] (double value) { return wek::animationValueText (row, value); });
        control->setComponentID (row.id);
        control->setFixedBinding();
        wek::settings::makeSquare (*control);
        control->onEditorVisibilityChanged = [this] (bool shown)
        {
            if (onEditorShownChanged)
                onEditorShownChanged (shown);
        };
        control->onChoiceClick = [this] (ParameterControl& tile)
        {
            if (onChoiceRequested)
                onChoiceRequested (tile);
        };
        // When no reset handler is set, a long press resets the tile directly.
        control->onLongPress = [this] (ParameterControl& tile)
        {
            if (onResetRequested)
                onResetRequested (tile);
            else
                tile.resetToDefault();
        };
        impl->addAndMakeVisible (*control);
        impl->controls.push_back (std::move (control));
    }

    getProperties().set (wek::ui::emptyEditorBackgroundProperty, true);
    impl->getProperties().set (wek::ui::emptyEditorBackgroundProperty, true);
    addAndMakeVisible (*impl);
    setName ("unit.animation");
}

AnimationSettingsPanel::~AnimationSettingsPanel()
{
    // The controls are cleared first because their callbacks capture this panel; the panel's own
    // callbacks are cleared afterwards.
    impl->controls.clear();
    onChoiceRequested = nullptr;
    onResetRequested = nullptr;
    onEditorShownChanged = nullptr;
}

const std::vector<std::unique_ptr<ParameterControl>>& AnimationSettingsPanel::getControls() const noexcept
{
    return impl->controls;
}

void AnimationSettingsPanel::paintOverChildren (juce::Graphics& g)
{
    wek::ui::NumericValueBox::paintRangeIndicators (g, *this);
}

bool AnimationSettingsPanel::keyPressed (const juce::KeyPress&)
{
    // Returns false for every key, so each key press is passed on.
    return false;
}

void AnimationSettingsPanel::resized()
{
    impl->setBounds (getLocalBounds());
}

//==============================================================================
namespace
{
/** Where the layers go: the editor inset by its 2 px border. */
juce::Rectangle<int> layerArea (const juce::Component& editor)
{
    // Insets by 2 px on each side and clamps the size at 0; e.g. a 300 × 200 editor gives (2, 2,
    // 296, 196).
    return { 2, 2, std::max (0, editor.getWidth() - 4), std::max (0, editor.getHeight() - 4) };
}
} // namespace

bool showAnimationLayers (juce::Component& editor, std::unique_ptr<AnimationBackdrop>& backdrop,
                          std::unique_ptr<AnimationOverlay>& overlay, bool show,
                          juce::AudioProcessorValueTreeState& state, const std::shared_ptr<AnimationSettings>& settings,
                          std::function<void()> onLeftClick, std::function<void()> onRightClick)
{
    // Both layers are made only on the first show, added as hidden children; later calls reuse
    // them.
    if (show && overlay == nullptr)
    {
        backdrop = std::make_unique<AnimationBackdrop>();
        editor.addChildComponent (*backdrop);
        overlay = std::make_unique<AnimationOverlay> (state, settings);
        editor.addChildComponent (*overlay);
        overlay->onLeftClick = std::move (onLeftClick);
        overlay->onRightClick = std::move (onRightClick);
    }
    // Returns false only when no overlay was ever made and none is being asked for.
    if (overlay == nullptr)
        return false;

    const auto area = layerArea (editor);
    const auto flushRepaints = [&editor]
    {
        if (auto* peer = editor.getTopLevelComponent()->getPeer())
            peer->performAnyPendingRepaintsNow();
    };

    // Hiding keeps the overlay's bounds current, switches it off, hides the backdrop, and flushes
    // repaints so the editor is drawn at once.
    if (! show)
    {
        overlay->setBounds (area);
        overlay->setActive (false);
        if (backdrop != nullptr)
            backdrop->setVisible (false);
        editor.repaint();
        flushRepaints();
        return true;
    }

    if (backdrop != nullptr)
    {
        backdrop->setBounds (area);
        backdrop->setVisible (true);
        backdrop->toFront (false);
    }
    // Flushing after raising the backdrop lets it paint before the overlay switches on, and
    // raising the overlay afterwards keeps it above the backdrop.
    flushRepaints();
    overlay->setBounds (area);
    overlay->setActive (true);
    overlay->toFront (false);
    return true;
}

bool writeScreensaverParameter (juce::AudioProcessorValueTreeState& state, bool show)
{
    auto* parameter = state.getParameter ("screensaver");
    // A value at or above 0.5 counts as shown. Nothing is written when the parameter is missing or
    // already matches the requested state.
    if (parameter == nullptr || (parameter->getValue() >= 0.5f) == show)
        return false;
    // The begin and end gesture calls wrap the single change, so the host sees one edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (show ? 1.0f : 0.0f);
    parameter->endChangeGesture();
    return true;
}

void layOutAnimationLayers (juce::Component& editor, AnimationBackdrop* backdrop, AnimationOverlay* overlay)
{
    if (overlay == nullptr)
        return;
    const auto area = layerArea (editor);
    // A hidden overlay only gets its bounds. A visible one also has both layers raised, the
    // overlay last so it stays on top.
    if (! overlay->isVisible())
    {
        overlay->setBounds (area);
        return;
    }
    if (backdrop != nullptr)
    {
        backdrop->setBounds (area);
        backdrop->toFront (false);
    }
    overlay->setBounds (area);
    overlay->toFront (false);
}
