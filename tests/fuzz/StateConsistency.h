#pragma once

#include "processor/PluginProcessor.h"
#include "processor/StateChunk.h"

#include <cmath>
#include <set>

namespace wek::test
{
/** What is wrong with the tree that the reader and the validation make of a chunk, or null when
    it is consistent: a rejected chunk gives no tree; an accepted one gives a tree of the state's
    type whose "PARAM" entries each name a parameter once, with a finite value within its range,
    with no element naming a property twice; and that tree, written as a chunk and read again,
    gives the same tree (a save restores to itself). */
inline const char* findChunkInconsistency (const void* data, int size, const juce::AudioProcessorValueTreeState& parameters)
{
    const auto xml = wek::state::readChunk (data, size);
    if (xml == nullptr)
        return nullptr;

    const auto tree = wek::state::buildParameterTree (*xml, parameters);
    if (! tree.isValid())
        return nullptr;
    if (tree.getType() != parameters.state.getType())
        return "the validated tree has another type";

    std::set<juce::String> ids;
    for (const auto& child : tree)
    {
        for (int i = 1; i < child.getNumProperties(); ++i)
            for (int j = 0; j < i; ++j)
                if (child.getPropertyName (i) == child.getPropertyName (j))
                    return "an element names a property twice";
        if (! child.hasType ("PARAM"))
            continue;

        const auto id = child.getProperty ("id").toString();
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr)
            return "an entry names no parameter";
        if (! ids.insert (id).second)
            return "a parameter has two entries";
        const auto value = (float) (double) child.getProperty ("value");
        const auto& range = parameter->getNormalisableRange();
        if (! std::isfinite (value) || value < range.start || value > range.end)
            return "an entry's value is not finite or out of range";
    }

    juce::MemoryBlock written;
    const auto writtenXml = tree.createXml();
    if (writtenXml == nullptr)
        return "the validated tree cannot be written";
    wek::state::writeChunk (*writtenXml, written);
    const auto reread = wek::state::readChunk (written.getData(), (int) written.getSize());
    if (reread == nullptr)
        return "the written tree does not read back";
    if (! wek::state::buildParameterTree (*reread, parameters).isEquivalentTo (tree))
        return "the written tree reads back as another tree";
    return nullptr;
}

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
