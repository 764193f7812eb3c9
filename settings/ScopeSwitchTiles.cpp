#include "settings/ScopeSwitchTiles.h"

#include "processor/PluginProcessor.h"

namespace
{
void makeSwitch (wek::ui::NumericValueBox& box, juce::Slider& slider, const juce::String& name, const juce::String& caption,
                 HostSlots* slots, const juce::String& id)
{
    slider.setRange (0.0, 1.0, 1.0);
    box.setName (name);
    box.setSquareStyle ([caption] { return caption; });
    box.setStepCount (2);
    box.slotIndicator.bind (slots, [id] { return id; });
}
} // namespace

ScopeSwitchTiles::ScopeSwitchTiles (PluginProcessor& p) : processor (p)
{
    auto* slots = processor.hostSlots.get();

    makeSwitch (overallFullBox, overallFullSlider, "scop.overall-full", "OVERALL\nFULL", slots, "scop/overall-full");
    overallFullBox.valueText = [this] { return juce::String (overallFullSlider.getValue() >= 0.5 ? "ON" : "OFF"); };
    overallFullBox.onStep = [this] (int) { toggleOverallFull(); };
    overallFullSlider.onValueChange = [this] { processor.setScopFullSourceView (overallFullSlider.getValue() >= 0.5); };

    makeSwitch (clearBox, clearSlider, "scop.clear", "CLEAR", slots, "scop/clear");
    clearBox.valueText = [] { return juce::String ("CLEAR"); };
    clearBox.onStep = [this] (int) { clearScope(); };
    // A drag leaves the momentary switch where the processor expects it: at rest.
    clearBox.onStepDragEnd = [this] { clearSlider.setValue (0.0, juce::dontSendNotification); };

    overallFullAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameters, "scop/overall-full", overallFullSlider);
    clearAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters,
                                                                                               "scop/clear", clearSlider);
}

ScopeSwitchTiles::~ScopeSwitchTiles()
{
    overallFullBox.cancelGesture();
    clearBox.cancelGesture();
    overallFullSlider.onValueChange = nullptr;
    overallFullAttachment.reset();
    clearAttachment.reset();
}

void ScopeSwitchTiles::toggleOverallFull()
{
    // Set from code the slider attachment writes without a gesture; a host must see one per tap.
    const juce::Slider::ScopedDragNotification gesture (overallFullSlider);
    overallFullSlider.setValue (1.0 - overallFullSlider.getValue(), juce::sendNotificationSync);
}

void ScopeSwitchTiles::clearScope()
{
    const auto* mode = processor.parameters.getRawParameterValue ("mode");
    if (mode != nullptr && processor.isOfflineAvailable() && mode->load() >= 0.5f)
        return;
    auto* clear = processor.parameters.getParameter ("scop/clear");
    if (clear == nullptr)
        return;
    // Written on the parameter, not through the slider: the attachment drops a write of the value
    // the parameter already holds, and a second tap before the processor has reset the switch
    // must still reach the host. The attachment brings the slider along.
    clear->beginChangeGesture();
    clear->setValueNotifyingHost (1.0f);
    clear->endChangeGesture();
}
