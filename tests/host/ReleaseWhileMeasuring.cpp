// A host that releases the plug-in while it measures its FFT plans, one scenario per process (the
// plans are measured once per process: FFTW keeps what it measured). HostedRelease starts it for
// each checked scenario; run by hand, it measures what creating and releasing an instance cost the
// host's message thread.
//   wek_host_release release-at-largest   releases the instance while the largest size is measured
//                                         and times it against the releases of instances made
//                                         after the measurement has ended, in the same run
//   wek_host_release release-within-frames
//                                         releases instances made after the measurement has ended
//                                         and bounds the host's time per release to a few frames
//   wek_host_release exit-while-left      releases it there and calls exit at once
//   wek_host_release unload-while-left    releases it there and shuts the framework down, which
//                                         closes the module while the measurement still runs
//   wek_host_release after <ms> [--bundle PATH]
//                                         creates and prepares an instance, releases it after the
//                                         wait and prints one line of times in ms (a measuring run):
//                                         the release's wall-clock time, its CPU time and how long
//                                         it waited for a core; the rest it was blocked. Another
//                                         build's bundle is measured the same way
// Exit status 0 when every check holds; 1 when one fails (what it saw goes to stderr); 2 when the
// bundle does not load or lacks the exports it reads; 3 when the run could not release at the
// largest size or leave the thread measuring (a new process may); 4 on bad arguments; 5 when the
// release took longer than its bound (a new process may: see slowerThanTheBound); a signal when a
// thread of the plug-in's runs code that is gone. A run that hangs ends by SIGALRM after two
// minutes.

#include "HostRig.h"
#include "HostWindowServer.h"
#include "PluginMessageThread.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <string>
#include <vector>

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

/** CPU time this thread has used, in ms. */
double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return 1.0e3 * (double) now.tv_sec + 1.0e-6 * (double) now.tv_nsec;
}

/** Time this thread has waited for a core while runnable so far, in ms (the system's scheduler
    statistics; 0 where it keeps none). */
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

/** How a call on this thread spent its wall-clock time, in ms: on a core, waiting for one while
    runnable, and the rest blocked (a sleep, a lock, another thread, the X server). */
struct CallTimes
{
    double wall = 0.0, cpu = 0.0, waitingForCore = 0.0;

    /** The time the call itself took: running or blocked. What it sat runnable while other
        processes had the cores is the machine's load, not the call's. */
    double ownMs() const { return wall - waitingForCore; }
};

template <typename Call>
CallTimes timeCall (Call&& call)
{
    const auto cpuBefore = threadCpuMs();
    const auto queuedBefore = threadRunQueueMs();
    CallTimes times;
    times.wall = timeMs (std::forward<Call> (call));
    times.cpu = threadCpuMs() - cpuBefore;
    times.waitingForCore = threadRunQueueMs() - queuedBefore;
    return times;
}

/** The bundle the host loads: this build's, or another build's in a measuring run. */
juce::String bundlePath { WEK_BUNDLE_PATH };

/** The bundle as the framework scanned it (the scan loads the module and keeps it in the
    framework's cache), with its exported measuring state. */
struct Bundle
{
    /** Exits with status 2 when the bundle does not load or lacks the exports. */
    Bundle()
    {
        format.findAllTypesForFile (types, bundlePath);
        sizeBeingMeasured = reinterpret_cast<Count> (findBundleFunction (bundlePath, "wek_fft_size_being_measured"));
        measuringThreads = reinterpret_cast<Count> (findBundleFunction (bundlePath, "wek_fft_measuring_threads"));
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
    framework's scan, whose instance started the measurement, and the instance made after it, or
    the measurement ended while the release ran (a release that waits for it cannot be told from
    one that does not then). The process keeps what it measured, so only a new process can try
    again. */
constexpr int inconclusive = 3;

/** Status of a release that took longer than its bound. A release that waits for the measurement
    (or for the engines' memory to be given back) does so in every run; one that does not may
    still, now and then on a busy machine, wait long for the framework's threads and its own to get
    a core as they stop (the host's thread is blocked meanwhile): a new process may try again. */
constexpr int slowerThanTheBound = 5;

/** CPU time the plug-in's measuring threads have used so far, in ms (their kernel name is the
    module's name for them). */
double measuringCpuMs()
{
    double sum = 0.0;
    for (const auto tid : threadsNamed ("WEK fft measure"))
        sum += 1.0e3 * threadCpuSeconds (tid);
    return sum;
}

/** Pumps the host's message loop until the condition holds, while the measurement moves on. A
    size may take long on a machine whose cores are busy: what fails is a measurement that stalls,
    20 s in which its thread neither moves to another size nor runs at all. */
template <typename Condition>
void pumpWhileMeasuring (Bundle& bundle, Condition condition)
{
    while (! condition())
    {
        const auto size = bundle.sizeBeingMeasured();
        const auto cpuMs = measuringCpuMs();
        if (! pumpUntil ([&] { return condition() || bundle.sizeBeingMeasured() != size || measuringCpuMs() > cpuMs; }))
        {
            check (false, "the measuring thread moves on: within 20 s it measured no other size and did not run");
            std::fprintf (stderr, "stalled at size %d with %d measuring threads\n", size, bundle.measuringThreads());
            return;
        }
    }
}

struct ReleaseAtLargest
{
    CallTimes times;
    /** Whether the largest size was still measured when the release returned. */
    bool measuringAfter = false;
};

/** Makes an instance and releases it once its measuring thread measures the largest size (none
    has been measured before in the process); how the release's time was spent. Exits as
    inconclusive when every size was measured before. */
ReleaseAtLargest releaseWhileTheLargestSizeIsMeasured (Bundle& bundle)
{
    auto plugin = bundle.makeInstance();
    pumpWhileMeasuring (bundle, [&] { return bundle.sizeBeingMeasured() == largestSize || bundle.measuringThreads() == 0; });
    if (bundle.sizeBeingMeasured() != largestSize && bundle.measuringThreads() == 0)
    {
        std::fprintf (stderr, "inconclusive: every size was measured before the instance saw the largest\n");
        std::exit (inconclusive);
    }
    ReleaseAtLargest release;
    release.times = timeCall ([&] { plugin.reset(); });
    release.measuringAfter = bundle.sizeBeingMeasured() == largestSize;
    std::printf ("release while measuring: %.2f ms (cpu %.2f, waiting for a core %.2f), the largest size %s measured after it\n",
                 release.times.wall, release.times.cpu, release.times.waitingForCore, release.measuringAfter ? "still" : "no longer");
    return release;
}

/** Releases the instance while the largest size is measured and leaves the measuring thread
    running. A release that waits for the measurement returns only once the largest size is done;
    one that does not may still see it end meanwhile on a busy machine, where the measurement gets
    few turns on a core: then no thread is left, and the run is inconclusive. */
void leaveTheMeasuringThread (Bundle& bundle)
{
    if (! releaseWhileTheLargestSizeIsMeasured (bundle).measuringAfter)
    {
        std::fprintf (stderr, "inconclusive: the largest size was measured by the time the release returned\n");
        std::exit (inconclusive);
    }
}

/** A thread of this process that keeps a core busy while it lives, as the measuring thread does
    while the instance is released at the largest size: a release waits for the framework's threads
    and its own to get a core as they stop, and on a busy machine they wait longer beside a thread
    of the same process that runs all the time. The releases without measuring run beside one, so
    that both are timed under the same demand for cores. */
class BusyThread
{
public:
    BusyThread() = default;
    ~BusyThread()
    {
        stop.store (true);
        thread.join();
    }

private:
    std::atomic<bool> stop { false };
    std::thread thread { [this] { while (! stop.load (std::memory_order_relaxed)) {} } };
};

/** Number of reference releases: their median stands for the framework's own release. */
constexpr int referenceReleases = 3;

int releaseAtLargest()
{
    juce::ScopedJuceInitialiser_GUI framework;
    const bool frameworkLoadsXLibrary = hasDisplay() && ! isLoaded (frameworkXLibrary);
    Bundle bundle;
    const auto release = releaseWhileTheLargestSizeIsMeasured (bundle).times;

    // The same release with nothing measured: instances made, prepared and released one at a time
    // once the measurement has ended (the first of them taking over the plans left measuring),
    // each beside a busy thread that stands for the measuring thread's demand for a core.
    std::vector<double> referenceMs;
    for (int i = 0; i < referenceReleases; ++i)
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        const auto createMs = timeMs ([&] { instance = bundle.makeInstance (false); });
        instance->prepareToPlay (48000.0, 512);
        if (i == 0)
        {
            std::printf ("instance made while the left size is measured: %.2f ms\n", createMs);
            pumpWhileMeasuring (bundle, [&] { return bundle.measuringThreads() == 0; });
        }
        const BusyThread likeTheMeasurement;
        pump (50);
        const auto reference = timeCall ([&] { instance.reset(); });
        std::printf ("release without measuring: %.2f ms (cpu %.2f, waiting for a core %.2f)\n",
                     reference.wall, reference.cpu, reference.waitingForCore);
        referenceMs.push_back (reference.ownMs());
    }
    std::sort (referenceMs.begin(), referenceMs.end());
    const auto medianReferenceMs = referenceMs[referenceMs.size() / 2];

    // With a window system the module stays in the process, and so do the X libraries its framework
    // loaded: the last release does not close them, nor the next first instance load them again.
    if (frameworkLoadsXLibrary)
        check (isLoaded (frameworkXLibrary), "the framework's X libraries stay loaded after the last release");
    else
        std::printf ("no display, or the host loaded the framework's X libraries itself: their staying is not checked\n");

    // The releases are compared by the time they ran or were blocked: what they sat runnable while
    // other processes had the cores says nothing of the release. Measuring the largest size alone
    // takes a tenth of a second and more on a core, all of it blocked time for a release that
    // waits for it; one that does not stays near the framework's own.
    const auto bound = 3.0 * medianReferenceMs + 40.0;
    std::printf ("running or blocked: release %.2f ms, releases without measuring %.2f ms (median), bound %.2f ms\n",
                 release.ownMs(), medianReferenceMs, bound);
    if (failures > 0)
        return 1;
    if (release.ownMs() > bound)
    {
        std::fprintf (stderr, "slower than the bound: the release while measuring, running or blocked, exceeds three times "
                              "the release without measuring and 40 ms\n");
        return slowerThanTheBound;
    }
    return 0;
}

/** Number of releases the host's time per release is judged on, by their median: a release that
    a busy machine holds up now and then does not decide it. */
constexpr int framedReleases = 5;

/** What a release may hold the host's message thread, running or blocked, in ms: six frames of a
    60 Hz display, which the whole release (the framework's teardown and ours) fits in many times
    over, on a busy machine too. A release that waits on the host's thread for the engines' memory
    to be given back does not: the release thread waits a few tenths of a second before it gives
    it back. */
constexpr double framedReleaseBoundMs = 6.0 * 1000.0 / 60.0;

int releaseWithinFrames()
{
    juce::ScopedJuceInitialiser_GUI framework;
    Bundle bundle;
    std::vector<double> ownMs;
    for (int i = 0; i < framedReleases; ++i)
    {
        auto instance = bundle.makeInstance();
        // Released once the plans are measured: the measuring thread's demand for a core is not
        // the release's.
        pumpWhileMeasuring (bundle, [&] { return bundle.measuringThreads() == 0; });
        pump (50);
        const auto release = timeCall ([&] { instance.reset(); });
        std::printf ("release: %.2f ms (cpu %.2f, waiting for a core %.2f)\n", release.wall, release.cpu, release.waitingForCore);
        ownMs.push_back (release.ownMs());
    }
    std::sort (ownMs.begin(), ownMs.end());
    const auto medianMs = ownMs[ownMs.size() / 2];
    std::printf ("running or blocked: median %.2f ms, bound %.2f ms\n", medianMs, framedReleaseBoundMs);
    if (failures > 0)
        return 1;
    if (medianMs > framedReleaseBoundMs)
    {
        std::fprintf (stderr, "slower than the bound: the release, running or blocked, holds the host's thread longer than six frames\n");
        return slowerThanTheBound;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string scenario = argc >= 2 ? argv[1] : "";
    alarm (120);

    if (scenario == "release-at-largest" && argc == 2)
        return releaseAtLargest();

    if (scenario == "release-within-frames" && argc == 2)
        return releaseWithinFrames();

    if (scenario == "exit-while-left" && argc == 2)
    {
        juce::ScopedJuceInitialiser_GUI framework;
        Bundle bundle;
        leaveTheMeasuringThread (bundle);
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
            leaveTheMeasuringThread (bundle);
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

    if (scenario == "after" && (argc == 3 || (argc == 5 && std::string (argv[3]) == "--bundle")))
    {
        if (argc == 5)
            bundlePath = argv[4];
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
        const auto release = timeCall ([&] { plugin.reset(); });
        std::printf ("wait %d scan %.2f create %.2f prepare %.2f release %.2f (cpu %.2f, waiting for a core %.2f) measuring threads %d size %d\n",
                     waitMs, scanMs, createMs, prepareMs, release.wall, release.cpu, release.waitingForCore, threadsBefore, sizeBefore);
        return 0;
    }

    std::fprintf (stderr, "usage: %s release-at-largest | release-within-frames | exit-while-left | unload-while-left | after <ms> [--bundle PATH]\n",
                  argv[0]);
    return 4;
}
