// Feeds arbitrary bytes to the processor's state restore and checks after every input that the
// processor is still consistent (see findStateInconsistency).

#include "fuzz/StateConsistency.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

namespace
{
// Both live until the process ends and are never destroyed: libFuzzer leaves through exit(), after
// JUCE's own shutdown list is gone, so tearing them down from a static destructor would free twice.
PluginProcessor& processor()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new PluginProcessor();
    juce::ignoreUnused (juce);
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& p = processor();
    p.setStateInformation (data, (int) size);
    if (const auto* problem = wek::test::findStateInconsistency (p))
    {
        std::fprintf (stderr, "state fuzzer: %s\n", problem);
        std::abort();
    }
    return 0;
}
