#pragma once

#include "../ara/AraTestSupport.h"
#include "offline/AnalysisResult.h"
#include "offline/DocumentController.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <functional>

namespace wek::test
{
/** Sets a parameter to a plain value with host notification, through the copy a base ID denotes in
    the current view and mode; false when it is missing. */
inline bool setPlainParameter (PluginProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.getActiveParameter (id);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    return true;
}

/** Feeds the processor a sine on both channels (the right one inverted when antiPhase), in blocks
    of 512 at 48 kHz, after preparing it. amplitude is linear. */
inline void feedStereoSine (PluginProcessor& processor, double seconds, double frequencyHz, double amplitude,
                            bool antiPhase)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto blocks = (int) std::ceil (seconds * rate / block);
    std::int64_t n = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i, ++n)
        {
            const auto v = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequencyHz * (double) n / rate));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, antiPhase ? -v : v);
        }
        processor.processBlock (buffer, midi);
    }
}

/** Stands in for the offline analysis: answers every run with what the test chooses. */
struct OfflineSession
{
    /** Puts the real analysis back last, once the processor's workers (which call the one
        installed here, with this session's answer) have been joined. */
    struct Uninstall
    {
        ~Uninstall() { wek::offline::DocumentController::setRegionAnalysis ({}); }
    } uninstall;
    std::function<std::shared_ptr<wek::offline::AnalysisResult> (std::uint64_t)> answer;
    std::atomic<int> runs { 0 };
    wek::ara::TestHost host { createARAFactory() };
    PluginProcessor processor;

    /** Binds the processor to a one-region document, shows the page (module value) and switches
        to offline mode. */
    explicit OfflineSession (float module)
    {
        wek::offline::DocumentController::setRegionAnalysis (
            [this] (auto*, const auto&, const wek::offline::AnalysisRequest&, std::uint64_t generation, const auto&,
                    const auto&, const auto&) {
                ++runs;
                return answer ? answer (generation) : nullptr;
            });
        auto* source = host.addAudioSource (wek::test::sourceSpec ("src", 48000, 0.0));
        host.addPlaybackRegion (host.addAudioModification (source, "mod"), host.addRegionSequence ("Mix", 0), 0.0, 0.5);
        host.bind (processor, ARA::kARAPlaybackRendererRole | ARA::kARAEditorRendererRole | ARA::kARAEditorViewRole);
        setPlainParameter (processor, "module", module);
        processor.setOfflineMode (true);
    }
};
} // namespace wek::test
