#include "fuzz/StateConsistency.h"
#include "processor/StateChunk.h"
#include "state/ProcessorTestAccess.h"

#include <gtest/gtest.h>

using namespace wek::test;

// The fuzzer starts from the small states of its corpus (small, so that it runs through many
// inputs a second); the full states saved from randomised instances sit beside these tests. Each
// must be a state the processor accepts, so that the fuzzer begins inside the validation rather
// than at its first rejection, and each must restore consistently through the processor.
TEST (StateSeedCorpus, EverySeedAndSavedStateIsAcceptedAndRestoresConsistently)
{
    const juce::File corpus (juce::String (WEK_TEST_SOURCE_DIR) + "/fuzz/corpus/state");
    const juce::File saved (juce::String (WEK_TEST_SOURCE_DIR) + "/state/states");
    const auto seeds = corpus.findChildFiles (juce::File::findFiles, false, "*.state");
    const auto states = saved.findChildFiles (juce::File::findFiles, false, "*.state");
    ASSERT_GE (seeds.size(), 4);
    ASSERT_GE (states.size(), 4);

    for (const auto& file : { seeds, states })
        for (const auto& seed : file)
        {
            SCOPED_TRACE (seed.getFullPathName());
            juce::MemoryBlock data;
            ASSERT_TRUE (seed.loadFileAsData (data));

            PluginProcessor p;
            EXPECT_EQ (findChunkInconsistency (data.getData(), (int) data.getSize(), p.parameters), nullptr);
            restore (p, data);
            EXPECT_EQ (p.stateRestoreCounter.load(), 1u);
            const auto block = save (p);
            EXPECT_NE (wek::state::readChunk (block.getData(), (int) block.getSize()), nullptr);
            // The fuzzer checks the reader and the validation; the processor's restore of each
            // state is checked here, with the consistency the fuzzer once checked for every input.
            EXPECT_EQ (findStateInconsistency (p), nullptr);
        }
}
