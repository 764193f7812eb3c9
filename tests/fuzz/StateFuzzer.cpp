// Feeds arbitrary bytes to the processor's state restore. After every input the processor must
// still be consistent: its saved state parses again, restoring that save gives the same save back,
// every parameter holds a finite value inside its range, and the slot targets are valid.

#include "processor/PluginProcessor.h"
#include "processor/StateChunk.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>

namespace
{
[[noreturn]] void fail (const char* what)
{
    fprintf (stderr, "state fuzzer: %s\n", what);
    std::abort();
}

void checkParameters (PluginProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto normalised = ranged->getValue();
        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            fail ("a parameter holds a non-finite or out-of-range value");
        auto* raw = processor.parameters.getRawParameterValue (ranged->getParameterID());
        if (raw == nullptr || ! std::isfinite (raw->load()))
            fail ("a parameter's raw value is not finite");
    }

    std::set<juce::String> targets;
    for (int slot = 0; slot < HostSlots::numSlots; ++slot)
    {
        const auto target = processor.hostSlots->targetId (slot);
        if (target.isEmpty())
            continue;
        if (target.startsWith ("host_slot_") || processor.parameters.getParameter (target) == nullptr
            || ! targets.insert (target).second)
            fail ("an invalid slot target survived a restore");
    }
}

PluginProcessor& processor()
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static auto instance = std::make_unique<PluginProcessor>();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& p = processor();
    p.setStateInformation (data, (int) size);
    checkParameters (p);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    if (wek::state::readChunk (saved.getData(), (int) saved.getSize()) == nullptr)
        fail ("the saved state does not parse");

    const auto restores = p.stateRestoreCounter.load();
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    if (p.stateRestoreCounter.load() != restores + 1)
        fail ("the processor refused its own saved state");
    checkParameters (p);

    juce::MemoryBlock again;
    p.getStateInformation (again);
    if (again != saved)
        fail ("restoring a save does not give the same save back");
    return 0;
}
