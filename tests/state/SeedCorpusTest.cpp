#include "fuzz/StateConsistency.h"
#include "processor/StateChunk.h"
#include "state/ProcessorTestAccess.h"

#include <gtest/gtest.h>

using namespace wek::test;

// The fuzzer starts from these files; each must be a state the processor accepts, so that the
// fuzzer begins inside the validation rather than at its first rejection.
TEST (StateSeedCorpus, EverySeedIsAnAcceptedState)
{
    const juce::File corpus (juce::String (WEK_TEST_SOURCE_DIR) + "/fuzz/corpus/state");
    const auto seeds = corpus.findChildFiles (juce::File::findFiles, false, "*.state");
    ASSERT_GE (seeds.size(), 4);

    for (const auto& seed : seeds)
    {
        SCOPED_TRACE (seed.getFileName());
        juce::MemoryBlock data;
        ASSERT_TRUE (seed.loadFileAsData (data));

        PluginProcessor p;
        EXPECT_EQ (findChunkInconsistency (data.getData(), (int) data.getSize(), p.parameters), nullptr);
        restore (p, data);
        EXPECT_EQ (p.stateRestoreCounter.load(), 1u);
        const auto saved = save (p);
        EXPECT_NE (wek::state::readChunk (saved.getData(), (int) saved.getSize()), nullptr);
        // The fuzzer checks the reader and the validation; the processor's restore of each seed
        // is checked here, with the same consistency the fuzzer once checked for every input.
        EXPECT_EQ (findStateInconsistency (p), nullptr);
    }
}
