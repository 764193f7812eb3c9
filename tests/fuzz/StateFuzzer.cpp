// Feeds arbitrary bytes to the reader of saved states and to the validation that turns what it
// reads into the tree a restore installs, and checks after every input that the validated tree is
// consistent (see findTreeInconsistency). The processor's own restore of a validated tree is
// checked by the state tests, on every seed of this fuzzer among others.

#include "fuzz/StateConsistency.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
// Both live until the process ends and are never destroyed: libFuzzer leaves through exit(), after
// JUCE's own shutdown list is gone, so tearing them down from a static destructor would free twice.
// The processor only lends its parameter set to the validation; no input is restored into it.
const juce::AudioProcessorValueTreeState& parameterSet()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new PluginProcessor();
    juce::ignoreUnused (juce);
    return instance->parameters;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    const auto& parameters = parameterSet();
    if (const auto* problem = wek::test::findChunkInconsistency (data, (int) size, parameters))
    {
        std::fprintf (stderr, "state fuzzer: %s\n", problem);
        std::abort();
    }
    return 0;
}
