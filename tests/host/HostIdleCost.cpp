// What the plug-in costs the message thread with no editor: the built bundle is loaded through
// JUCE's VST3 hosting, pink noise runs through it at real time on an audio thread, and the host's
// message loop runs without ever asking for the editor. The CPU time of the message threads between
// two points of the run is measured in one process with the plug-in and in another without it (the
// same loop and audio thread, the noise going nowhere); the tool prints both and their difference
// as a share of one core. It reports; it asserts no time.
//
// Two threads count as message threads: the host's (this program's main thread, where the host's
// side of the plug-in runs) and, while no host run loop drives the plug-in (a Linux host hands one
// over only with an open editor), the plug-in framework's own message thread, where the plug-in's
// timers and asynchronous updates run. That thread is found through the plug-in itself.
//
// The host's side costs its thread something on its own (JUCE's VST3 hosting runs a 60 Hz timer per
// plug-in to pass parameter values to the edit controller); beyond that it works only when the
// plug-in tells it something. The tool counts what the plug-in tells the host in the window:
// parameter changes and changes of the processor.
//
//   wek_host_idle_cost [--warmup S] [--window S] [--rate HZ] [--block N] [--bundle PATH]
//
// Defaults: the window is the 60th to the 300th second, at 48 kHz in 1024-sample blocks, with the
// bundle of this build.

#include "PluginMessageThread.h"
#include "support/PinkNoise.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

namespace
{
struct Options
{
    double warmupSeconds = 60.0;
    double windowSeconds = 240.0;
    double sampleRate = 48000.0;
    int blockSize = 1024;
    juce::String bundle { WEK_BUNDLE_PATH }; // another build's bundle can be measured the same way
    juce::String run; // "plugin" or "reference" in a child process, empty in the parent
};

/** What one child measured over the window. */
struct Measurement
{
    double messageCpuSeconds = 0.0; // both message threads
    double hostCpuSeconds = 0.0;
    double pluginCpuSeconds = 0.0;  // the plug-in's own message thread, 0 when there is none
    double processCpuSeconds = 0.0; // every thread but the audio thread
    double audioCpuSeconds = 0.0;
    double wallSeconds = 0.0;
    long wakeups = 0;
    long blocks = 0;
    long announcements = 0; // parameter and processor changes the plug-in told the host about
    bool valid = false;
};

double secondsOf (const timespec& time) { return (double) time.tv_sec + 1.0e-9 * (double) time.tv_nsec; }

/** CPU time a clock has counted, in seconds (0 when it cannot be read). */
double cpuSeconds (clockid_t clock)
{
    timespec now {};
    return clock_gettime (clock, &now) == 0 ? secondsOf (now) : 0.0;
}

/** Times the calling thread gave up the processor waiting (each a wake-up of the loop after it). */
long threadVoluntarySwitches()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

using wek::test::PinkNoise;

/** The host's audio thread: one block of pink noise every block's duration, on a fixed schedule,
    through the plug-in when there is one. */
class RealTimeAudio
{
public:
    RealTimeAudio (juce::AudioPluginInstance* pluginToFeed, double sampleRate, int blockSize)
        : plugin (pluginToFeed)
    {
        worker = std::thread ([this, sampleRate, blockSize] {
            pthread_getcpuclockid (pthread_self(), &clock);
            clockReady = true;
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            PinkNoise left, right;
            const auto period = std::chrono::duration<double> ((double) blockSize / sampleRate);
            const auto start = std::chrono::steady_clock::now();
            for (long n = 0; running.load(); ++n)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    buffer.setSample (0, i, left.next());
                    buffer.setSample (1, i, right.next());
                }
                if (plugin != nullptr)
                    plugin->processBlock (buffer, midi);
                blocks.fetch_add (1);
                std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (period * (double) (n + 1)));
            }
        });
    }

    ~RealTimeAudio()
    {
        running = false;
        worker.join();
    }

    /** CPU time of the audio thread so far, in seconds. */
    double cpuSecondsSoFar() const { return clockReady.load() ? cpuSeconds (clock) : 0.0; }

    std::atomic<long> blocks { 0 };

private:
    juce::AudioPluginInstance* plugin;
    clockid_t clock {};
    std::atomic<bool> clockReady { false };
    std::atomic<bool> running { true };
    std::thread worker;
};

/** Counts what the plug-in tells the host on its own: parameter changes, and changes of the
    processor (latency, names, state); each makes the host's side work on one of its threads. */
class AnnouncementCounter final : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { count.fetch_add (1); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { count.fetch_add (1); }

    std::atomic<long> count { 0 };
};

/** Runs on the message thread four times a second: reads the thread's CPU clock when the window opens
    and when it closes, then ends the message loop. */
class WindowClock : private juce::Timer
{
public:
    WindowClock (const Options& optionsToUse, const RealTimeAudio& audioToCount, const AnnouncementCounter& announcementsToCount,
                 double runStartMs, pid_t pluginThreadToMeasure)
        : options (optionsToUse), audio (audioToCount), announced (announcementsToCount), startMs (runStartMs), pluginThread (pluginThreadToMeasure)
    {
        startTimer (windowCheckMs);
    }

    Measurement result;

private:
    static constexpr int windowCheckMs = 250;

    void timerCallback() override
    {
        const auto elapsed = 1.0e-3 * (juce::Time::getMillisecondCounterHiRes() - startMs);
        if (! opened && elapsed >= options.warmupSeconds)
        {
            opened = true;
            open = sample();
            openBlocks = audio.blocks.load();
            openMs = juce::Time::getMillisecondCounterHiRes();
        }
        else if (opened && elapsed >= options.warmupSeconds + options.windowSeconds)
        {
            const auto close = sample();
            result.hostCpuSeconds = close.host - open.host;
            result.pluginCpuSeconds = close.plugin - open.plugin;
            result.messageCpuSeconds = result.hostCpuSeconds + result.pluginCpuSeconds;
            result.audioCpuSeconds = close.audio - open.audio;
            result.processCpuSeconds = close.process - open.process - result.audioCpuSeconds;
            result.wakeups = close.wakeups - open.wakeups;
            result.announcements = close.announcements - open.announcements;
            result.blocks = audio.blocks.load() - openBlocks;
            result.wallSeconds = 1.0e-3 * (juce::Time::getMillisecondCounterHiRes() - openMs);
            result.valid = true;
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

    /** The clocks read at one end of the window. */
    struct Sample
    {
        double host = 0.0, plugin = 0.0, audio = 0.0, process = 0.0;
        long wakeups = 0;
        long announcements = 0;
    };

    Sample sample() const
    {
        Sample s;
        s.host = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
        s.plugin = pluginThread != 0 ? cpuSeconds (wek::host::cpuClockOf (pluginThread)) : 0.0;
        s.audio = audio.cpuSecondsSoFar();
        s.process = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        s.wakeups = threadVoluntarySwitches() + (pluginThread != 0 ? wek::host::voluntarySwitchesOf (pluginThread) : 0);
        s.announcements = announced.count.load();
        return s;
    }

    const Options& options;
    const RealTimeAudio& audio;
    const AnnouncementCounter& announced;
    const double startMs;
    const pid_t pluginThread;
    bool opened = false;
    Sample open;
    double openMs = 0.0;
    long openBlocks = 0;
};

std::unique_ptr<juce::AudioPluginInstance> loadBundle (const Options& options)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, options.bundle);
    if (types.size() != 1)
    {
        std::fprintf (stderr, "the bundle %s offers %d plug-ins\n", options.bundle.toRawUTF8(), types.size());
        return nullptr;
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], options.sampleRate, options.blockSize, error);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "the bundle does not load: %s\n", error.toRawUTF8());
        return nullptr;
    }
    instance->enableAllBuses();
    instance->setPlayConfigDetails (2, 2, options.sampleRate, options.blockSize);
    instance->prepareToPlay (options.sampleRate, options.blockSize);
    return instance;
}

/** One measured run in this process: with the plug-in or without it. The window's clock starts
    before the plug-in loads, so loading counts towards the warm-up as in a host. */
int runChild (const Options& options)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bool withPlugin = options.run == "plugin";

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    if (withPlugin && (plugin = loadBundle (options)) == nullptr)
        return 1;

    Measurement measured;
    AnnouncementCounter announcements;
    if (plugin != nullptr)
        plugin->addListener (&announcements);
    {
        RealTimeAudio audio (plugin.get(), options.sampleRate, options.blockSize);
        const auto pluginThread = plugin != nullptr ? wek::host::findPluginMessageThread (*plugin) : 0;
        if (withPlugin && pluginThread == 0)
            std::fprintf (stderr, "the plug-in's work reaches the host on its message thread: only that thread is measured\n");
        WindowClock clock (options, audio, announcements, startMs, pluginThread);
        juce::MessageManager::getInstance()->runDispatchLoop();
        measured = clock.result;
    }

    if (plugin != nullptr)
    {
        plugin->removeListener (&announcements);
        plugin->releaseResources();
        plugin.reset();
    }

    if (! measured.valid || measured.blocks <= 0)
    {
        std::fprintf (stderr, "the %s run measured nothing\n", options.run.toRawUTF8());
        return 1;
    }
    std::printf ("cpu=%.6f host=%.6f plugin=%.6f process=%.6f audio=%.6f wall=%.6f wakeups=%ld blocks=%ld announcements=%ld\n",
                 measured.messageCpuSeconds, measured.hostCpuSeconds, measured.pluginCpuSeconds, measured.processCpuSeconds,
                 measured.audioCpuSeconds, measured.wallSeconds, measured.wakeups, measured.blocks, measured.announcements);
    return 0;
}

/** Runs this executable again for one kind of run and reads what it printed. */
Measurement runInChildProcess (const Options& options, const char* kind)
{
    juce::StringArray command;
    command.add (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    command.addArray ({ "--run", kind, "--warmup", juce::String (options.warmupSeconds), "--window", juce::String (options.windowSeconds),
                        "--rate", juce::String (options.sampleRate), "--block", juce::String (options.blockSize),
                        "--bundle", options.bundle });

    Measurement measured;
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut))
        return measured;
    const auto text = child.readAllProcessOutput();
    if (child.getExitCode() != 0)
        return measured;

    juce::StringArray fields;
    fields.addTokens (text.trim(), " ", {});
    auto field = [&fields] (const char* name)
    {
        for (const auto& entry : fields)
            if (entry.upToFirstOccurrenceOf ("=", false, false) == name)
                return entry.fromFirstOccurrenceOf ("=", false, false);
        return juce::String();
    };
    measured.messageCpuSeconds = field ("cpu").getDoubleValue();
    measured.hostCpuSeconds = field ("host").getDoubleValue();
    measured.pluginCpuSeconds = field ("plugin").getDoubleValue();
    measured.processCpuSeconds = field ("process").getDoubleValue();
    measured.audioCpuSeconds = field ("audio").getDoubleValue();
    measured.wallSeconds = field ("wall").getDoubleValue();
    measured.wakeups = (long) field ("wakeups").getLargeIntValue();
    measured.blocks = (long) field ("blocks").getLargeIntValue();
    measured.announcements = (long) field ("announcements").getLargeIntValue();
    measured.valid = measured.wallSeconds > 0.0 && measured.blocks > 0;
    return measured;
}

double percentOfOneCore (const Measurement& m, double seconds) { return 100.0 * seconds / m.wallSeconds; }

void print (const char* label, const Measurement& m)
{
    std::printf ("%-10s message threads %9.3f ms CPU in %6.1f s: %6.3f %% of one core (host %6.3f %%, plug-in's own %6.3f %%), "
                 "%6.1f wake-ups/s; all threads but audio %6.3f %%, audio %6.3f %%; %ld blocks; %ld changes told to the host\n",
                 label, 1.0e3 * m.messageCpuSeconds, m.wallSeconds, percentOfOneCore (m, m.messageCpuSeconds),
                 percentOfOneCore (m, m.hostCpuSeconds), percentOfOneCore (m, m.pluginCpuSeconds), (double) m.wakeups / m.wallSeconds,
                 percentOfOneCore (m, m.processCpuSeconds), percentOfOneCore (m, m.audioCpuSeconds), m.blocks, m.announcements);
}

/** One kind of run in its own process, printed; not valid (and said so) when it failed. */
Measurement runAndPrint (const Options& options, const char* kind)
{
    const auto measured = runInChildProcess (options, kind);
    if (measured.valid)
        print (kind, measured);
    else
        std::fprintf (stderr, "the %s run failed\n", kind);
    std::fflush (stdout);
    return measured;
}

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String name (argv[i]);
        if (i + 1 >= argc)
            return false;
        const juce::String value (argv[++i]);
        if (name == "--warmup")
            options.warmupSeconds = value.getDoubleValue();
        else if (name == "--window")
            options.windowSeconds = value.getDoubleValue();
        else if (name == "--rate")
            options.sampleRate = value.getDoubleValue();
        else if (name == "--block")
            options.blockSize = value.getIntValue();
        else if (name == "--bundle")
            options.bundle = value;
        else if (name == "--run" && (value == "plugin" || value == "reference"))
            options.run = value;
        else
            return false;
    }
    return options.warmupSeconds >= 0.0 && options.windowSeconds > 0.0 && options.sampleRate > 0.0 && options.blockSize > 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: %s [--warmup SECONDS] [--window SECONDS] [--rate HZ] [--block SAMPLES] [--bundle PATH]\n", argv[0]);
        return 2;
    }
    if (options.run.isNotEmpty())
        return runChild (options);

    std::printf ("WEK with no editor: message thread CPU from %.0f s to %.0f s, %.0f Hz, %d-sample blocks of pink noise, %s\n",
                 options.warmupSeconds, options.warmupSeconds + options.windowSeconds, options.sampleRate, options.blockSize,
                 options.bundle.toRawUTF8());
    std::fflush (stdout);

    const auto reference = runAndPrint (options, "reference");
    if (! reference.valid)
        return 1;
    const auto withPlugin = runAndPrint (options, "plugin");
    if (! withPlugin.valid)
        return 1;
    std::printf ("WEK adds %.3f %% of one core to the message threads (%.3f %% to all threads but audio)\n",
                 percentOfOneCore (withPlugin, withPlugin.messageCpuSeconds) - percentOfOneCore (reference, reference.messageCpuSeconds),
                 percentOfOneCore (withPlugin, withPlugin.processCpuSeconds) - percentOfOneCore (reference, reference.processCpuSeconds));
    return 0;
}
