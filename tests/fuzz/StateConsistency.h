#pragma once

#include "processor/PluginProcessor.h"
#include "processor/StateChunk.h"

#include <cmath>
#include <set>

namespace wek::test
{
/** What is wrong with the processor after a restore of any input, or null when it is consistent:
    every parameter finite and in range, every slot target valid and unique, a save that parses,
    is accepted again and, restored, gives the same save back. */
inline const char* findStateInconsistency (PluginProcessor& processor)
{
    const auto checkValues = [&]() -> const char*
    {
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr)
                continue;
            const auto normalised = ranged->getValue();
            if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
                return "a parameter holds a non-finite or out-of-range value";
            auto* raw = processor.parameters.getRawParameterValue (ranged->getParameterID());
            if (raw == nullptr || ! std::isfinite (raw->load()))
                return "a parameter's raw value is not finite";
        }

        std::set<juce::String> targets;
        for (int slot = 0; slot < HostSlots::numSlots; ++slot)
        {
            const auto target = processor.hostSlots->targetId (slot);
            if (target.isNotEmpty()
                && (target.startsWith ("host_slot_") || processor.parameters.getParameter (target) == nullptr
                    || ! targets.insert (target).second))
                return "an invalid slot target survived a restore";
        }
        return nullptr;
    };

    if (const auto* problem = checkValues())
        return problem;

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    if (wek::state::readChunk (saved.getData(), (int) saved.getSize()) == nullptr)
        return "the saved state does not parse";

    const auto restores = processor.stateRestoreCounter.load();
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    if (processor.stateRestoreCounter.load() != restores + 1)
        return "the processor refused its own saved state";
    if (const auto* problem = checkValues())
        return problem;

    juce::MemoryBlock again;
    processor.getStateInformation (again);
    return again == saved ? nullptr : "restoring a save does not give the same save back";
}
} // namespace wek::test
