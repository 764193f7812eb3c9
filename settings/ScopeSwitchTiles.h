#pragma once

#include "ui/NumericValueBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class PluginProcessor;

/** The scope's two switch tiles of the SCOP row: "OVERALL\nFULL" (the whole-source view, on/off)
    and "CLEAR" (a momentary clear of the scope history). Each is a two-position value box over a
    slider attached to its parameter; every tap reaches the host as one gesture.
    Message thread only. */
class ScopeSwitchTiles
{
public:
    explicit ScopeSwitchTiles (PluginProcessor& processor);
    ~ScopeSwitchTiles();

    juce::Slider overallFullSlider, clearSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> overallFullAttachment, clearAttachment;
    wek::ui::NumericValueBox overallFullBox { overallFullSlider }, clearBox { clearSlider };

    /** [message thread] Flips OVERALL FULL (a tap). */
    void toggleOverallFull();
    /** [message thread] Clears the scope (a tap on CLEAR); does nothing while offline mode is active. */
    void clearScope();

private:
    PluginProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (ScopeSwitchTiles)
};
