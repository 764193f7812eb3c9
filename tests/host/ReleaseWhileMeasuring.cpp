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
//                                         wait and prints one line of times in ms (a measuring run):
//                                         the release's wall-clock time, its CPU time and how long
//                                         it waited for a core; the rest it was blocked
// Exit status 0 when every check holds; 1 when one fails (what it saw goes to stderr); 2 when the
// bundle does not load or lacks the exports it reads; 3 when the run could not release at the
// largest size (a new process may); 4 on bad arguments; a signal when a thread of
// the plug-in's runs code that is gone. A run that hangs ends by SIGALRM after two minutes.

#include "HostRig.h"
#include "HostWindowServer.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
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

/** CPU time this thread has used, in ms: on a busy machine the wall-clock time of a call less its
    CPU time is what it waited, for the CPU or for something else. */
double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return 1.0e3 * (double) now.tv_sec + 1.0e-6 * (double) now.tv_nsec;
}

/** Time this thread has waited for a core while runnable so far, in ms (the system's scheduler
    statistics; 0 where it keeps none). The wall-clock time of a call less its CPU time and this is
    what the call waited for: a sleep, a lock, another thread, the X server. */
double threadRunQueueMs()
{
    unsigned long long onCpuNs = 0, waitingNs = 0;
    auto* file = std::fopen ("/proc/thread-self/schedstat", "r");
    if (file == nullptr)
        return 0.0;
    if (std::fscanf (file, "%llu %llu", &onCpuNs, &waitingNs) != 2)
        waitingNs = 0;
    std::fclose (file);
    return 1.0e-6 * (double) waitingNs;
}

/** The bundle as the framework scanned it (the scan loads the module and keeps it in the
    framework's cache), with its exported measuring state. */
struct Bundle
{
    /** Exits with status 2 when the bundle does not load or lacks the exports. */
    Bundle()
    {
        format.findAllTypesForFile (types, WEK_BUNDLE_PATH);
        sizeBeingMeasured = reinterpret_cast<Count> (findBundleFunction (WEK_BUNDLE_PATH, "wek_fft_size_being_measured"));
        measuringThreads = reinterpret_cast<Count> (findBundleFunction (WEK_BUNDLE_PATH, "wek_fft_measuring_threads"));
        if (types.size() != 1 || sizeBeingMeasured == nullptr || measuringThreads == nullptr)
        {
            std::fprintf (stderr, "the bundle does not load as one plug-in that exports its measuring state\n");
            std::exit (2);
        }
    }

    /** A new instance (exits with status 2 when none is made), prepared unless told otherwise. */
    std::unique_ptr<juce::AudioPluginInstance> makeInstance (bool prepare = true)
    {
        juce::String error;
        auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        if (plugin == nullptr)
        {
            std::fprintf (stderr, "no instance: %s\n", error.toRawUTF8());
            std::exit (2);
        }
        if (prepare)
            plugin->prepareToPlay (48000.0, 512);
        return plugin;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    Count sizeBeingMeasured = nullptr;
    Count measuringThreads = nullptr;
};

int failures = 0;

/** Whether the library is loaded in the process now (looked up without loading it). */
bool isLoaded (const char* library)
{
    auto* handle = ::dlopen (library, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        ::dlclose (handle);
    return handle != nullptr;
}

/** Whether an X server answers here: the plug-in's framework then opens its window system. */
bool hasDisplay()
{
    auto* display = ::XOpenDisplay (nullptr);
    if (display != nullptr)
        ::XCloseDisplay (display);
    return display != nullptr;
}

/** One of the X libraries the plug-in's framework loads with its window system that this host
    does not link. */
constexpr const char* frameworkXLibrary = "libXcursor.so.1";

void check (bool condition, const char* what)
{
    if (condition)
        return;
    ++failures;
    std::fprintf (stderr, "FAILED: %s\n", what);
}

/** Status of a run that could not place the release: the largest size was measured between the
    framework's scan, whose instance started the measurement, and the instance made after it. The
    process keeps what it measured, so only a new process can try again. */
constexpr int inconclusive = 3;

/** Makes an instance and releases it once its measuring thread measures the largest size (none
    has been measured before in the process); the release's time in ms. */
double releaseWhileTheLargestSizeIsMeasured (Bundle& bundle)
{
    auto plugin = bundle.makeInstance();
    // Each size gets the suite's 20 s: on a machine whose cores are busy, measuring every size
    // before the largest may take longer than that, but each one still ends.
    const auto reachedLargest = [&] { return bundle.sizeBeingMeasured() == largestSize || bundle.measuringThreads() == 0; };
    for (auto size = bundle.sizeBeingMeasured(); ! reachedLargest();)
    {
        if (! pumpUntil ([&] { return reachedLargest() || bundle.sizeBeingMeasured() != size; }))
        {
            check (false, "each size before the largest is measured within 20 s");
            break;
        }
        size = bundle.sizeBeingMeasured();
    }
    if (bundle.sizeBeingMeasured() != largestSize && bundle.measuringThreads() == 0)
    {
        std::fprintf (stderr, "inconclusive: every size was measured before the instance saw the largest\n");
        std::exit (inconclusive);
    }
    const auto releaseMs = timeMs ([&] { plugin.reset(); });
    std::printf ("release while measuring: %.2f ms, measuring threads after it: %d\n", releaseMs, bundle.measuringThreads());
    return releaseMs;
}

int releaseAtLargest()
{
    juce::ScopedJuceInitialiser_GUI framework;
    const bool frameworkLoadsXLibrary = hasDisplay() && ! isLoaded (frameworkXLibrary);
    Bundle bundle;
    const auto releaseMs = releaseWhileTheLargestSizeIsMeasured (bundle);

    std::unique_ptr<juce::AudioPluginInstance> second;
    const auto createMs = timeMs ([&] { second = bundle.makeInstance (false); });
    second->prepareToPlay (48000.0, 512);
    check (pumpUntil ([&] { return bundle.measuringThreads() == 0; }), "the second instance's measurement ends");
    const auto referenceMs = timeMs ([&] { second.reset(); });
    // With a window system the module stays in the process, and so do the X libraries its framework
    // loaded: the last release does not close them, nor the next first instance load them again.
    if (frameworkLoadsXLibrary)
        check (isLoaded (frameworkXLibrary), "the framework's X libraries stay loaded after the last release");
    else
        std::printf ("no display, or the host loaded the framework's X libraries itself: their staying is not checked\n");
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

    if (scenario == "exit-while-left" && argc == 2)
    {
        juce::ScopedJuceInitialiser_GUI framework;
        Bundle bundle;
        releaseWhileTheLargestSizeIsMeasured (bundle);
        std::exit (failures == 0 ? 0 : 1);
    }

    if (scenario == "unload-while-left" && argc == 2)
    {
        // The host's framework runs on a thread of its own that ends before the module is looked
        // for: the system unloads a module only once no living thread holds thread-local objects
        // of it, and the framework's thread makes some.
        std::thread hostFramework ([] {
            juce::ScopedJuceInitialiser_GUI framework;
            Bundle bundle;
            releaseWhileTheLargestSizeIsMeasured (bundle);
            // The framework's cache of modules goes with it: the bundle is closed.
        });
        hostFramework.join();
        // The thread left measuring keeps the module loaded until the process ends.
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
        std::optional<Bundle> bundle;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        // The scan loads the module and makes (and releases) a first instance; then the instance.
        const auto scanMs = timeMs ([&] { bundle.emplace(); });
        const auto createMs = timeMs ([&] { plugin = bundle->makeInstance (false); });
        const auto prepareMs = timeMs ([&] { plugin->prepareToPlay (48000.0, 512); });
        if (waitMs > 0)
            pump (waitMs);
        const auto threadsBefore = bundle->measuringThreads();
        const auto sizeBefore = bundle->sizeBeingMeasured();
        const auto cpuBefore = threadCpuMs();
        const auto queuedBefore = threadRunQueueMs();
        const auto releaseMs = timeMs ([&] { plugin.reset(); });
        const auto releaseCpuMs = threadCpuMs() - cpuBefore;
        const auto releaseQueuedMs = threadRunQueueMs() - queuedBefore;
        std::printf ("wait %d scan %.2f create %.2f prepare %.2f release %.2f (cpu %.2f, waiting for a core %.2f) measuring threads %d size %d\n",
                     waitMs, scanMs, createMs, prepareMs, releaseMs, releaseCpuMs, releaseQueuedMs, threadsBefore, sizeBefore);
        return 0;
    }

    std::fprintf (stderr, "usage: %s release-at-largest | exit-while-left | unload-while-left | after <ms>\n", argv[0]);
    return 4;
}
