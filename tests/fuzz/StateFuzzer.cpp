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
    if (const auto* problem = wek::test::findStateInconsistency (p))
    {
        std::fprintf (stderr, "state fuzzer: %s\n", problem);
        std::abort();
    }
    return 0;
}
