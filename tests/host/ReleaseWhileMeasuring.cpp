// A host that releases the plug-in while it measures its FFT plans, one scenario per process (the
// plans are measured once per process: FFTW keeps what it measured). HostedRelease starts it for
// each checked scenario; run by hand, it measures what creating and releasing an instance cost the
// host's message thread.
//   wek_host_release release-at-largest   releases the instance while the largest size is measured
//                                         and times it against the release of a second instance
//                                         whose measurement has ended, in the same run
//   wek_host_release exit-while-left      releases it there and calls exit at once
//   wek_host_release unload-while-left    releases it there and shuts the framework down, which
//                                         closes the module while the measurement still runs
//   wek_host_release after <ms>           creates and prepares an instance, releases it after the
//                                         wait and prints one line of times in ms (a measuring run)
// Exit status 0 when every check holds; 1 when one fails (what it saw goes to stderr); 2 when the
// bundle does not load or lacks the exports it reads; 4 on bad arguments; a signal when a thread of
// the plug-in's runs code that is gone. A run that hangs ends by SIGALRM after two minutes.

#include "HostRig.h"
#include "HostWindowServer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace wek::host;

namespace
{
using Count = int (*)();
constexpr int largestSize = 5;

/** Wall-clock time of a call on this thread, in ms. */
template <typename Call>
double timeMs (Call&& call)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    call();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

struct Exports
{
    Count sizeBeingMeasured = nullptr;
    Count measuringThreads = nullptr;
};

/** The bundle's measuring state, found in the module the framework loads (and keeps in its cache)
    for a scan; exits with status 2 when the module does not load or lacks it. */
Exports findExports()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, WEK_BUNDLE_PATH);
    Exports exports { reinterpret_cast<Count> (findBundleFunction (WEK_BUNDLE_PATH, "wek_fft_size_being_measured")),
                      reinterpret_cast<Count> (findBundleFunction (WEK_BUNDLE_PATH, "wek_fft_measuring_threads")) };
    if (exports.sizeBeingMeasured == nullptr || exports.measuringThreads == nullptr)
    {
        std::fprintf (stderr, "the loaded bundle does not export its measuring state\n");
        std::exit (2);
    }
    return exports;
}

/** A prepared instance; exits with status 2 when the bundle does not load. */
std::unique_ptr<juce::AudioPluginInstance> makeInstance()
{
    auto plugin = loadPlugin (48000.0, 512);
    if (plugin == nullptr)
        std::exit (2);
    plugin->prepareToPlay (48000.0, 512);
    return plugin;
}

int failures = 0;

void check (bool condition, const char* what)
{
    if (condition)
        return;
    ++failures;
    std::fprintf (stderr, "FAILED: %s\n", what);
}

/** Makes an instance and releases it once its measuring thread measures the largest size (none
    has been measured before in the process); the release's time in ms. */
double releaseWhileTheLargestSizeIsMeasured (const Exports& exports)
{
    auto plugin = makeInstance();
    check (pumpUntil ([&] { return exports.sizeBeingMeasured() == largestSize; }), "the largest size is measured within 20 s");
    const auto releaseMs = timeMs ([&] { plugin.reset(); });
    std::printf ("release while measuring: %.2f ms, measuring threads after it: %d\n", releaseMs, exports.measuringThreads());
    return releaseMs;
}

int releaseAtLargest()
{
    juce::ScopedJuceInitialiser_GUI framework;
    const auto exports = findExports();
    const auto releaseMs = releaseWhileTheLargestSizeIsMeasured (exports);

    std::unique_ptr<juce::AudioPluginInstance> second;
    const auto createMs = timeMs ([&] { second = makeInstance(); });
    check (pumpUntil ([&] { return exports.measuringThreads() == 0; }), "the second instance's measurement ends");
    const auto referenceMs = timeMs ([&] { second.reset(); });
    std::printf ("instance made while the left size is measured: %.2f ms; release without measuring: %.2f ms\n", createMs, referenceMs);

    // Measuring the largest size alone takes a tenth of a second and more: a release that waited
    // for it exceeds the bound on any machine, one that did not stays near the framework's own.
    const auto bound = 3.0 * referenceMs + 40.0;
    check (releaseMs <= bound, "the release while measuring is within three times the release without measuring and 40 ms");
    if (releaseMs > bound)
        std::fprintf (stderr, "release %.2f ms, bound %.2f ms\n", releaseMs, bound);
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string scenario = argc >= 2 ? argv[1] : "";
    alarm (120);

    if (scenario == "release-at-largest" && argc == 2)
        return releaseAtLargest();

    if ((scenario == "exit-while-left" || scenario == "unload-while-left") && argc == 2)
    {
        std::optional<juce::ScopedJuceInitialiser_GUI> framework;
        framework.emplace();
        releaseWhileTheLargestSizeIsMeasured (findExports());
        if (scenario == "exit-while-left")
            std::exit (failures == 0 ? 0 : 1);

        framework.reset();
        // The framework closed the module; the thread left measuring keeps it loaded until the
        // process ends.
        const auto stillLoaded = findBundleFunction (WEK_BUNDLE_PATH, "wek_fft_measuring_threads");
        check (stillLoaded != nullptr, "the module stays loaded while the left thread measures");
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (stillLoaded != nullptr && reinterpret_cast<Count> (stillLoaded)() > 0 && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::Thread::sleep (5);
        return failures == 0 ? 0 : 1;
    }

    if (scenario == "after" && argc == 3)
    {
        const auto waitMs = std::atoi (argv[2]);
        juce::ScopedJuceInitialiser_GUI framework;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        double createMs = 0.0;
        const auto loadMs = timeMs ([&] {
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> types;
            format.findAllTypesForFile (types, WEK_BUNDLE_PATH);
            if (types.size() != 1)
                std::exit (2);
            createMs = timeMs ([&] {
                juce::String error;
                plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
            });
        });
        if (plugin == nullptr)
            return 2;
        const auto prepareMs = timeMs ([&] { plugin->prepareToPlay (48000.0, 512); });
        const auto exports = findExports();
        if (waitMs > 0)
            pump (waitMs);
        const auto threadsBefore = exports.measuringThreads();
        const auto sizeBefore = exports.sizeBeingMeasured();
        const auto releaseMs = timeMs ([&] { plugin.reset(); });
        std::printf ("wait %d load+create %.2f create %.2f prepare %.2f release %.2f measuring %d size %d\n", waitMs, loadMs, createMs,
                     prepareMs, releaseMs, threadsBefore, sizeBefore);
        return 0;
    }

    std::fprintf (stderr, "usage: %s release-at-largest | exit-while-left | unload-while-left | after <ms>\n", argv[0]);
    return 4;
}
