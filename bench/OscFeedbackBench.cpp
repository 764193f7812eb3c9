#include "BenchSupport.h"
#include "processor/HostSlots.h"
#include "processor/PluginProcessor.h"
#include "remote/OscNetwork.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
/** A processor with all 64 host slots assigned to 64 different parameters and OSC feedback on
    (sending to a loopback port nobody reads); the first full report has been sent. */
struct FeedbackRig
{
    FeedbackRig()
    {
        for (const auto& child : processor->parameters.state)
        {
            const auto id = child.getProperty ("id").toString();
            if (id.isEmpty() || id.startsWith ("host_slot_") || processor->parameters.getParameter (id) == nullptr)
                continue;
            if (assigned.size() == (size_t) HostSlots::numSlots)
                break;
            processor->parameters.state.setProperty (HostSlots::key ((int) assigned.size()), id, nullptr);
            assigned.push_back (processor->parameters.getParameter (id));
        }
        processor->hostSlots->refresh();

        OscSettings settings;
        settings.enabled = true;
        settings.outputHost = "127.0.0.1";
        for (int port = 47100; port < 47400 && ! applied; port += 2)
            if (! wek::osc::isPortBusy (port) && ! wek::osc::isPortBusy (port + 1))
            {
                settings.inputPort = port;
                settings.outputPort = port + 1;
                applied = processor->oscController->applySettings (settings);
            }
    }

    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
    std::vector<juce::RangedAudioParameter*> assigned;
    bool applied = false;
};

/** One 30 Hz feedback tick with nothing reassigned and no value moved: nothing is sent. */
void BM_OscFeedbackIdleTick (benchmark::State& state)
{
    FeedbackRig rig;
    if (! rig.applied || rig.assigned.size() != (size_t) HostSlots::numSlots)
    {
        state.SkipWithError ("no OSC ports or fewer than 64 parameters to assign");
        return;
    }
    for (auto _ : state)
        rig.processor->oscController->sendCurrentState (false);
}
BENCHMARK (BM_OscFeedbackIdleTick)->Unit (benchmark::kMicrosecond);

/** The reference: what such a tick cannot avoid, reading the 64 assigned parameters' values. */
void BM_OscFeedbackReadValuesReference (benchmark::State& state)
{
    FeedbackRig rig;
    for (auto _ : state)
        for (auto* parameter : rig.assigned)
            benchmark::DoNotOptimize (parameter->getValue());
}
BENCHMARK (BM_OscFeedbackReadValuesReference)->Unit (benchmark::kMicrosecond);

WEK_BENCH_RATIO ("BM_OscFeedbackIdleTick", "BM_OscFeedbackReadValuesReference");
} // namespace
