/*
 * Keeps a button's APVTS attachment pointed at the concrete parameter its base ID resolves to.
 * PluginProcessor does the resolving, and the attachment is rebuilt only when the resolved ID
 * changes. Resolution runs at construction, on each 100 ms tick while the button is showing, and
 * on every press. A ControlButton also gets its host slots and an ID getter that reads the
 * button's current "oscParameterId" property.
 */
#include "ui/SubmoduleButtonAttachment.h"

#include "processor/PluginProcessor.h"
#include "ui/ControlButton.h"
#include "ui/UiEnvironment.h"

#include <typeinfo>

namespace
{
constexpr int rebindIntervalMs = 100;
} // namespace

SubmoduleButtonAttachment::SubmoduleButtonAttachment (juce::AudioProcessorValueTreeState& stateToUse,
                                                      const juce::String& baseId, juce::Button& buttonToUse,
                                                      bool fixed)
    : state (stateToUse), baseParameterId (baseId), button (buttonToUse), fixedBinding (fixed)
{
    refreshBinding();
    button.addMouseListener (this, false);
    if (! fixedBinding)
        wek::ui::uiEnvironment().startTimer (*this, rebindIntervalMs);
}

SubmoduleButtonAttachment::~SubmoduleButtonAttachment()
{
    wek::ui::uiEnvironment().stopTimer (*this);
    button.removeMouseListener (this);
    attachment.reset();
}

juce::String SubmoduleButtonAttachment::resolvedId() const
{
    if (fixedBinding)
        return baseParameterId;
    // Only the plug-in's own processor knows the view and mode; any other processor has no copies.
    if (auto* processor = dynamic_cast<const PluginProcessor*> (&state.processor))
    {
        // A null resolution gives an empty ID.
        const auto* id = processor->resolveParameterId (baseParameterId.toRawUTF8());
        return id != nullptr ? juce::String (id) : juce::String();
    }
    return baseParameterId;
}

void SubmoduleButtonAttachment::refreshBinding()
{
    const auto id = resolvedId();
    // An existing attachment to the same ID is kept, so steady ticks do not rebuild it.
    if (attachment != nullptr && id == boundParameterId)
        return;

    // The old attachment goes first, so only one attachment ever drives the button.
    attachment.reset();
    boundParameterId = id;

    auto& properties = button.getProperties();
    properties.set ("sourceParameterId", baseParameterId);
    properties.set ("oscParameterId", id);

    // typeid matches only an exact ControlButton, not subclasses. The getter reads the property at
    // call time, so it follows later rebinds, and it yields an empty ID once the button is gone.
    if (typeid (button) == typeid (ControlButton))
    {
        auto* processor = dynamic_cast<PluginProcessor*> (&state.processor);
        juce::Component::SafePointer<juce::Button> weakButton (&button);
        static_cast<ControlButton&> (button).bindHostSlots (processor != nullptr ? processor->hostSlots.get() : nullptr,
                                                            [weakButton]() -> juce::String
                                                            {
                                                                auto* target = weakButton.getComponent();
                                                                if (target == nullptr || typeid (*target) != typeid (ControlButton))
                                                                    return {};
                                                                return target->getProperties()["oscParameterId"].toString();
                                                            });
    }

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, id, button);
}

void SubmoduleButtonAttachment::timerCallback()
{
    // Nothing is re-resolved while the button is not showing.
    if (wek::ui::uiEnvironment().isShowing (button))
        refreshBinding();
}

void SubmoduleButtonAttachment::mouseDown (const juce::MouseEvent&)
{
    // Rebinds before the release that clicks, so the toggle reaches the parameter now in force.
    refreshBinding();
}
