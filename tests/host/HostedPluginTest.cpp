// Loads the built WEK.vst3 through JUCE's VST3 hosting and checks what a host sees.

#include "HostRig.h"
#include "support/RepeatUntil.h"

#include <atomic>
#include <cmath>
#include <set>
#include <thread>

namespace
{
using namespace wek::host;

/** The names of the parameters a host may automate, built from the product's published list. */
std::set<juce::String> expectedAutomatableNames()
{
    std::set<juce::String> names { "SCOP / TIME", "SPEC / MAP / TIME", "UNIT / COMPENSATION", "UNIT / MAIN / MONITOR",
                                   "UNIT / MAIN / KEEP SECOND", "UNIT / MAIN / REFR", "SCOP / EQUAL-HEIGHT",
                                   "SCOP / OVERALL-FULL", "SCOP / CLEAR", "UNIT / MAIN / DOCK SIZE" };
    // Each of the 64 indices adds two names, so the set ends with 10 + 128 + 7 = 145 distinct
    // names.
    for (int i = 0; i < 64; ++i)
    {
        // Two digits of i + 1, a dash, then two letters from i / 26 and i % 26: i = 0 gives
        // "01-AA", and i = 63 gives 63 / 26 = 2 and 63 % 26 = 11, so "64-CL", as the spot check of
        // parameters[264] expects.
        names.insert (juce::String::formatted ("%02d-", i + 1) + juce::String::charToString ((juce::juce_wchar) ('A' + i / 26))
                      + juce::String::charToString ((juce::juce_wchar) ('A' + i % 26)));
        names.insert ("SNAPS " + juce::String (i + 1) + " GAIN");
    }
    for (auto id : { "ANIMATION-PLAY-ON-PAUSE", "ANIMATION-PAUSE-DELAY", "ANIMATION-BURNING-FILM-COLOR", "ANIMATION-BURNING-FILM-SPEED",
                     "ANIMATION-BURNING-FILM-GLOW", "ANIMATION-BURNING-FILM-SCALE-FACTOR", "ANIMATION-BURNING-FILM-CROP-Y" })
        names.insert (juce::String ("UNIT / ANIM / ") + id);
    return names;
}

void fillSignal (juce::AudioBuffer<float>& buffer, int offset)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto n = offset + i;
            // Includes full-scale and beyond-full-scale samples to exercise the clip test.
            buffer.setSample (channel, i, 1.2f * (float) std::sin (0.013 * n * (channel + 1)) + 0.001f * (float) (n % 7));
        }
}

} // namespace

TEST (HostedPlugin, IdentityAsTheHostSeesIt)
{
    juce::PluginDescription description;
    auto plugin = loadPlugin (48000.0, 512, &description);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (description.name, "WEK");
    EXPECT_EQ (description.manufacturerName, "dorvane");
    EXPECT_EQ (description.version, "0.1.2");
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_FALSE (description.isInstrument);
    // The host's plug-in name must match the description read before loading.
    EXPECT_EQ (plugin->getName(), "WEK");
    // The wrapper lists programs only when there is more than one; any listed program is named.
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        EXPECT_FALSE (plugin->getProgramName (i).isEmpty());
}

TEST (HostedPlugin, BusesAreOneStereoInputAndOutputAndMonoIsAccepted)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // Mono on both sides is accepted and stays the layout for the rest of the test.
    EXPECT_TRUE (plugin->setBusesLayout (mono));

    juce::AudioProcessor::BusesLayout mixed;
    mixed.inputBuses.add (juce::AudioChannelSet::mono());
    mixed.outputBuses.add (juce::AudioChannelSet::stereo());
    // A mono input with a stereo output is only asked about here, not applied, so a refusal leaves
    // the mono layout in place.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (mixed));
}

TEST (HostedPlugin, ParametersAndTheAutomatableSet)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    const auto& parameters = plugin->getParameters();
    // The 344 of the table plus the bypass parameter the VST3 wrapper adds.
    ASSERT_EQ (parameters.size(), 345);

    std::set<juce::String> automatable;
    int bypassCount = 0;
    for (auto* parameter : parameters)
    {
        // The bypass parameter is counted apart and skipped whatever its automatable flag, so only
        // the plug-in's own parameters reach the set compared with the product's list.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter); hosted != nullptr && parameter == plugin->getBypassParameter())
        {
            ++bypassCount;
            continue;
        }
        // A length of 256 leaves room for every full name in the table.
        if (parameter->isAutomatable())
            automatable.insert (parameter->getName (256));
    }

    EXPECT_EQ (bypassCount, 1);
    // Set equality fails both on a missing automatable name and on an extra one.
    EXPECT_EQ (automatable, expectedAutomatableNames());

    // Spot checks of order and naming, as the host lists them.
    EXPECT_EQ (parameters[16]->getName (256), "SPEC / MAP / FFT-SIZE");
    EXPECT_EQ (parameters[17]->getName (256), "SPEC / FREQ / FFT-SIZE");
    EXPECT_EQ (parameters[71]->getName (256), "CORR / FREQ / FFT-SIZE");
    EXPECT_EQ (parameters[72]->getName (256), "CORR / SIGNED / FFT-SIZE");
    EXPECT_EQ (parameters[73]->getName (256), "CORR / PHASE / FFT-SIZE");
    EXPECT_EQ (parameters[201]->getName (256), "01-AA");
    EXPECT_EQ (parameters[264]->getName (256), "64-CL");
    EXPECT_EQ (parameters[343]->getName (256), "SCOP / OVERALL-MONITOR");
}

TEST (HostedPlugin, AudioPassesThroughBitExactOnEveryPageRateAndBlockSize)
{
    // 4 rates times 4 block sizes give 16 loaded instances, and each runs 4 pages, so 64 traced
    // passes.
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const int blockSize : { 1, 37, 512, 4096 })
        {
            auto plugin = loadPlugin (rate, blockSize);
            ASSERT_NE (plugin, nullptr);

            for (int page = 0; page < 4; ++page)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (blockSize) + ", page " + juce::String (page));
                // The page is chosen before prepareToPlay, so each page is prepared with it
                // selected.
                selectPage (*plugin, page);
                plugin->prepareToPlay (rate, blockSize);

                juce::MidiBuffer midi;
                // At least three blocks and at least 6000 samples: a block size of 4096 runs 12288
                // samples, and a size of 1 runs 6000.
                const int totalSamples = juce::jmax (blockSize * 3, 6000);
                // Blocks of the announced size and shorter ones. A VST3 host may not exceed the announced
                // size (the wrapper's scratch buffers hold that many samples); the processor's own
                // handling of longer blocks is tested on the processor directly.
                for (int offset = 0, blockIndex = 0; offset < totalSamples; ++blockIndex)
                {
                    // Every third block is shortened to blockSize / 2 + 1, which is never empty:
                    // 512 gives 257, 37 gives 19, and 1 stays 1.
                    const int n = blockIndex % 3 == 2 ? blockSize / 2 + 1 : blockSize;
                    juce::AudioBuffer<float> block (2, n), expected (2, n);
                    fillSignal (block, offset);
                    // The copy is taken before processing, because the output must equal the input
                    // exactly.
                    expected.makeCopyOf (block);

                    plugin->processBlock (block, midi);

                    for (int channel = 0; channel < 2; ++channel)
                        for (int i = 0; i < n; ++i)
                        {
                            const auto out = block.getSample (channel, i);
                            ASSERT_TRUE (std::isfinite (out));
                            // An exact float comparison, and ASSERT stops the test at the first
                            // differing sample rather than reporting thousands.
                            ASSERT_EQ (out, expected.getSample (channel, i)) << "channel " << channel << " sample " << offset + i;
                        }
                    offset += n;
                }

                // Releasing after each page lets the next page's prepareToPlay start over on the
                // same instance.
                plugin->releaseResources();
            }
        }
}

TEST (HostedPlugin, StateRoundTripsThroughTheHost)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    auto* compensation = parameterNamed (*plugin, "UNIT / COMPENSATION");
    auto* fftSize = parameterNamed (*plugin, "SPEC / FREQ / FFT-SIZE");
    ASSERT_NE (compensation, nullptr);
    ASSERT_NE (fftSize, nullptr);
    compensation->setValueNotifyingHost (0.75f);
    // A normalised 1.0 puts the FFT size at the top of its range, a value the restored instance
    // must show exactly.
    fftSize->setValueNotifyingHost (1.0f);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // More than eight bytes of state, so the blob holds more than an empty header.
    ASSERT_GT (state.getSize(), 8u);

    // A separately loaded instance, so the values it ends with can come only from the state blob.
    auto other = loadPlugin (48000.0, 512);
    ASSERT_NE (other, nullptr);
    other->setStateInformation (state.getData(), (int) state.getSize());

    // The check compares against what the first instance reports, not 0.75 itself, so any rounding
    // applied on setting cancels out.
    EXPECT_FLOAT_EQ (parameterNamed (*other, "UNIT / COMPENSATION")->getValue(), compensation->getValue());
    EXPECT_FLOAT_EQ (parameterNamed (*other, "SPEC / FREQ / FFT-SIZE")->getValue(), 1.0f);
}

TEST (HostedPlugin, ParametersMovedWhileBlocksRunKeepTheOutputExact)
{
    auto plugin = loadPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    // These flags and counters are shared between this thread and the audio thread, hence atomic.
    std::atomic<bool> stop { false };
    std::atomic<int> mismatches { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, 256), expected (2, 256);
        // The offset advances by the block size, so the signal runs on across blocks as the host
        // would feed it.
        for (int offset = 0; ! stop.load(); offset += 256)
        {
            fillSignal (block, offset);
            expected.makeCopyOf (block);
            plugin->processBlock (block, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    if (block.getSample (channel, i) != expected.getSample (channel, i))
                        mismatches.fetch_add (1);
            blocks.fetch_add (1);
        }
    });

    // At least 3000 moves, and on until enough blocks ran beside them, however little of the
    // processor the audio thread gets.
    juce::Random random (3);
    const auto& parameters = plugin->getParameters();
    const auto blocksBefore = blocks.load();
    // Each move sets one randomly chosen parameter to a random normalised value while blocks keep
    // running beside it.
    wek::test::repeatUntil (3000, [&] { return blocks.load() - blocksBefore >= 200; }, [&] (int)
    {
        auto* parameter = parameters[random.nextInt (parameters.size())];
        // The bypass parameter is left alone, so only the plug-in's own parameters move.
        if (parameter != plugin->getBypassParameter())
            parameter->setValueNotifyingHost (random.nextFloat());
    });
    // This count is read before stopping, so it covers only the blocks that ran while parameters
    // moved.
    const auto blocksBeside = blocks.load() - blocksBefore;
    stop.store (true);
    // The join comes before releaseResources, so no block is still running when resources are
    // released.
    audio.join();

    plugin->releaseResources();
    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_GE (blocksBeside, 200) << "blocks that ran while the parameters moved";
}
