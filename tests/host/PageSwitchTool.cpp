// Reports how long a switch of the editor's page holds the host's message thread: loads the built
// bundle through JUCE's VST3 hosting, runs stereo pink noise through it at real time on an audio
// thread, opens the editor in a host window at each size and switches the page through a host
// parameter, spectrum -> correlation -> levels -> scope -> spectrum, several rounds. For
// each switch it runs the host's message loop itself, one dispatch round at a time (one round
// runs every callback whose descriptor is ready, as a host's run loop does), and times each round
// from the switch until the editor has painted the first frame of the new page (the bundle exports
// the page it last switched to and its painted-frame count at that moment). A window manager's
// ping waits for the round that runs when it arrives, so the longest round is the figure that
// says whether a host stops answering; the total is everything the thread ran meanwhile (the
// host's own share is tiny). It also gives the longest round in the second after that frame, where
// work spread over later callbacks would show. It asserts nothing: a measuring tool, run by hand
// under Xvfb:
//   xvfb-run -a -s "-screen 0 1920x1200x24" wek_host_page_switch [rounds, default 6]
//       [--size WxH]... (default 1022x272 and 1600x900) [--page spec|corr|lvls|scop] (switch to that
//       page and back to the spectrum only, for profiling) [--settings] (the settings window
//       shown: the editor's settings button clicked once it is open) [--display] (switch through the
//       host's "UNIT / DISPLAY" parameter, the display choice the plug-in follows with its page,
//       instead of "MODULE") [--bundle PATH]

#include "HostRig.h"
#include "HostWindowServer.h"
#include "RealTimeAudio.h"
#include "support/XvfbAtoms.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace juce
{
// The framework's one step of its message loop (juce_linux_Messaging.cpp): runs every callback
// that is ready once; false when none was.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace wek::host;

namespace
{
using ShownPage = int (*)();
using FramesBeforePageShown = std::uint64_t (*)();

double nowMs() { return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Bundle
{
    FrameCount frames = nullptr;
    ShownPage shownPage = nullptr;
    FramesBeforePageShown framesBeforePageShown = nullptr;

    bool newPagePainted (int page) const { return shownPage() == page && frames() > framesBeforePageShown(); }
};

/** What one switch held the message thread for, in ms. */
struct Switch
{
    double longestRound = 0.0; // the longest single dispatch round from the switch to the first frame
    double longestRun = 0.0;   // the longest stretch of rounds back to back (nothing idle between)
    double total = 0.0;        // every round from the switch to the first frame
    double cpu = 0.0;          // the message thread's CPU time from the switch to the first frame
    double toFrame = 0.0;      // wall time from the switch to the first frame
    double longestAfter = 0.0; // the longest round in the second after it
    double mostCpu = 0.0;      // the most CPU time one round took, from the switch to the frame and after
    double switchRound = 0.0;  // the round in which the editor switched its page
    double paintRound = 0.0;   // the round that painted the new page's first frame
    bool painted = false;
};

double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return 1000.0 * (double) t.tv_sec + 1.0e-6 * (double) t.tv_nsec;
}

/** Runs one dispatch round of the host's message loop, or sleeps a little when nothing is ready;
    the round's duration in ms, or a negative value when it was idle. Adds the CPU time the round
    took to the most one round took. */
double dispatchOneRound (double& mostCpu)
{
    const auto start = nowMs();
    const auto cpuStart = threadCpuMs();
    if (juce::dispatchNextMessageOnSystemQueue (true))
    {
        mostCpu = std::max (mostCpu, threadCpuMs() - cpuStart);
        return nowMs() - start;
    }
    std::this_thread::sleep_for (std::chrono::microseconds (500));
    return -1.0;
}

/** What the host changes to switch the page: the page itself ("MODULE", 0..3), or the display
    choice ("UNIT / DISPLAY", 0..4: spectrum, map, correlation, levels, scope), which the settings
    window's display control changes too and which the plug-in follows with its page. */
struct Route
{
    juce::AudioProcessorParameter* parameter = nullptr;
    bool display = false;

    void choose (int page) const
    {
        if (display)
            parameter->setValueNotifyingHost (page == 0 ? 0.0f : (float) (page + 1) / 4.0f);
        else
            parameter->setValueNotifyingHost ((float) page / 3.0f);
    }
};

Switch switchPage (const Route& route, int page, const Bundle& bundle, double settleMs)
{
    Switch s;
    const auto start = nowMs();
    const auto cpuStart = threadCpuMs();
    route.choose (page);
    double run = 0.0;
    while (! (s.painted = bundle.newPagePainted (page)) && nowMs() < start + 20000.0)
    {
        const auto round = dispatchOneRound (s.mostCpu);
        if (round < 0.0)
        {
            run = 0.0;
            continue;
        }
        s.total += round;
        run += round;
        if (bundle.shownPage() == page && s.switchRound == 0.0)
            s.switchRound = round;
        if (bundle.newPagePainted (page))
            s.paintRound = round;
        s.longestRound = std::max (s.longestRound, round);
        s.longestRun = std::max (s.longestRun, run);
    }
    s.toFrame = nowMs() - start;
    s.cpu = threadCpuMs() - cpuStart;
    const auto painted = nowMs();
    while (nowMs() < painted + settleMs)
        s.longestAfter = std::max (s.longestAfter, dispatchOneRound (s.mostCpu));
    return s;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

double maximum (const std::vector<double>& values) { return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end()); }

juce::String loadAverage() { return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false); }

const char* const pageNames[] = { "spec", "corr", "lvls", "scop" };
} // namespace

int main (int argc, char** argv)
{
    juce::String bundlePath { WEK_BUNDLE_PATH };
    int rounds = 6;
    int onlyPage = -1;
    bool settings = false, displayRoute = false;
    std::vector<juce::Point<int>> sizes;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--bundle") == 0 && i + 1 < argc)
            bundlePath = argv[++i];
        else if (std::strcmp (argv[i], "--size") == 0 && i + 1 < argc)
        {
            const juce::String size (argv[++i]);
            sizes.push_back ({ size.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
                               size.fromFirstOccurrenceOf ("x", false, false).getIntValue() });
        }
        else if (std::strcmp (argv[i], "--settings") == 0)
            settings = true;
        else if (std::strcmp (argv[i], "--display") == 0)
            displayRoute = true;
        else if (std::strcmp (argv[i], "--page") == 0 && i + 1 < argc)
        {
            for (int p = 0; p < 4; ++p)
                if (std::strcmp (argv[i + 1], pageNames[p]) == 0)
                    onlyPage = p;
            ++i;
        }
        else
            rounds = std::max (1, std::atoi (argv[i]));
    }
    if (sizes.empty())
        sizes = { { 1022, 272 }, { 1600, 900 } };
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "needs an X display (run under xvfb-run)\n");
        return 2;
    }
    wek::test::internWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI gui;

    auto plugin = loadPlugin (48000.0, 512, nullptr, bundlePath);
    if (plugin == nullptr)
        return 1;
    Bundle bundle;
    bundle.frames = findFrameCount (bundlePath);
    bundle.shownPage = reinterpret_cast<ShownPage> (findBundleFunction (bundlePath, "wek_editor_shown_page"));
    bundle.framesBeforePageShown = reinterpret_cast<FramesBeforePageShown> (findBundleFunction (bundlePath, "wek_editor_frames_before_page_shown"));
    if (bundle.frames == nullptr || bundle.shownPage == nullptr || bundle.framesBeforePageShown == nullptr)
    {
        std::fprintf (stderr, "the bundle exports no painted-frame count or no shown page\n");
        return 1;
    }
    const Route route { parameterNamed (*plugin, displayRoute ? "UNIT / DISPLAY" : "MODULE"), displayRoute };
    if (route.parameter == nullptr)
        return 1;
    plugin->prepareToPlay (48000.0, 512);
    auto audio = std::make_unique<RealTimeAudio> (*plugin);
    pump (1000);

    std::printf ("Page switch through the host's %s parameter, 48 kHz pink noise at real time, %d rounds, settings window %s;"
                 " load %s\n", displayRoute ? "UNIT / DISPLAY" : "MODULE", rounds, settings ? "shown" : "closed",
                 loadAverage().toRawUTF8());
    std::printf ("(ms of the host's message thread from the switch to the new page's first painted frame: the longest\n"
                 " single dispatch round, the longest run of rounds back to back, the total; wall ms to that frame;\n"
                 " the CPU time of the thread meanwhile; the round that switched the page and the one that painted its\n"
                 " first frame (medians); the longest round in the second after it; the most CPU time of one round\n"
                 " in all that (max: a long round with little CPU waited for the processor or the X server). first: the first switch to the page in a fresh editor;\n"
                 " later: median / max over the other rounds)\n\n");
    std::printf ("%-9s %-4s | %24s | %21s %21s %9s %8s %8s | %12s %9s %9s %9s\n", "size", "page", "first: round run total",
                 "later round med/max", "later total med/max", "cpu med", "switch", "paint", "to frame med", "after max", "cpu/round", "editor");

    const std::vector<int> order = onlyPage >= 0 ? std::vector<int> { onlyPage, 0 } : std::vector<int> { 1, 2, 3, 0 };
    for (const auto size : sizes)
    {
        route.choose (0);
        pump (300);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return 1;
        HostWindow window (*editor);
        editor->setSize (size.x, size.y);
        window.holder.setSize (size.x, size.y);
        pump (1500); // the window maps, the page settles
        // The editor reopens its settings window when it was shown at the last close.
        if (settings != settingsShown (*plugin))
        {
            // The settings button sits at the editor's top left, 24 px square at (8, 8).
            if (! clickAt (window.holder, { 20, 20 }))
            {
                std::fprintf (stderr, "no XTest: cannot click the settings button\n");
                return 1;
            }
            pump (1500);
            if (settings != settingsShown (*plugin))
            {
                std::fprintf (stderr, "the settings button did not %s the settings window\n", settings ? "open" : "close");
                return 1;
            }
        }

        std::map<int, Switch> first;
        std::map<int, std::vector<double>> longest, totals, cpu, toFrame, after, switchRounds, paintRounds, mostCpu;
        std::map<int, juce::String> shownSize;
        for (int round = 0; round < rounds; ++round)
            for (const auto page : order)
            {
                const auto s = switchPage (route, page, bundle, 1000.0);
                if (! s.painted)
                {
                    std::fprintf (stderr, "the editor never painted page %s\n", pageNames[page]);
                    return 1;
                }
                shownSize[page] = juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight());
                if (round == 0 && page != 0)
                {
                    first[page] = s;
                    if (rounds > 1)
                        continue;
                }
                longest[page].push_back (s.longestRound);
                totals[page].push_back (s.total);
                cpu[page].push_back (s.cpu);
                switchRounds[page].push_back (s.switchRound);
                paintRounds[page].push_back (s.paintRound);
                mostCpu[page].push_back (s.mostCpu);
                toFrame[page].push_back (s.toFrame);
                after[page].push_back (s.longestAfter);
            }
        for (const auto page : { 0, 1, 2, 3 })
        {
            if (longest.count (page) == 0)
                continue;
            const auto& f = first[page];
            const auto firstText = page == 0 ? juce::String ("(shown at open)")
                                             : juce::String (f.longestRound, 1) + " " + juce::String (f.longestRun, 1) + " "
                                                   + juce::String (f.total, 1);
            std::printf ("%-9s %-4s | %24s | %10.1f / %8.1f %10.1f / %8.1f %9.1f %8.1f %8.1f | %12.1f %9.1f %9.1f %9s\n",
                         (juce::String (size.x) + "x" + juce::String (size.y)).toRawUTF8(), pageNames[page], firstText.toRawUTF8(),
                         median (longest[page]), maximum (longest[page]), median (totals[page]), maximum (totals[page]), median (cpu[page]),
                         median (switchRounds[page]), median (paintRounds[page]),
                         median (toFrame[page]), maximum (after[page]), maximum (mostCpu[page]), shownSize[page].toRawUTF8());
            std::fflush (stdout);
        }
    }
    std::printf ("\nload at the end %s\n", loadAverage().toRawUTF8());
    audio.reset();
    plugin->releaseResources();
    return 0;
}
