// Reports what the editor costs a host: loads the built bundle through JUCE's VST3 hosting, runs
// stereo pink noise through it at real time on an audio thread, and for each window size and each
// display measures the process's CPU time over a stretch with the editor open on that display and
// over the same stretch with it closed, before and after. It prints the difference (open less the
// mean of the closed ones) as a share of one core
// and the frames the editor painted per second (the bundle exports its painted-frame count).
// With --hide it measures instead, on each display at 1600 x 900, the CPU share with no editor,
// with the editor built and never shown, open, with the host's window hidden (unmapped, the editor
// kept, as a host's close button may do) and shown again, for the process and for each thread
// that does the editor's work: the host's message thread (which runs the plug-in's messages while
// the editor is open), the plug-in framework's own message thread (which runs them while no editor
// is open) and the plug-in framework's timer thread, with the wake-ups of the host's message
// thread and of the timer thread. With --settings the settings window is opened (a click on the
// editor's settings button) before the open stretch, so that it hides with the editor. It asserts
// nothing: a measuring tool, run by hand under Xvfb:
//   xvfb-run -a -s "-screen 0 1920x1200x24" wek_host_editor_cost [--hide [--settings]] [seconds per stretch, default 6]
//       [--bundle PATH]   (another build's bundle, measured the same way)

#include "HostRig.h"
#include "HostWindowServer.h"
#include "PluginMessageThread.h"
#include "RealTimeAudio.h"
#include "support/XvfbAtoms.h"

#include <chrono>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <set>

using namespace wek::host;

namespace
{
double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double messageThreadCpuSeconds() // the calling thread: the host's message thread here
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** The threads measured one by one, found once the plug-in is loaded. */
struct Threads
{
    pid_t hostMessage = 0;   // this program's main thread
    pid_t pluginMessage = 0; // the plug-in framework's own message thread (no editor open)
    pid_t pluginTimer = 0;   // the plug-in framework's timer thread
    pid_t hostTimer = 0;     // this program's framework timer thread
};

Threads threads;

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Stretch
{
    double cpu = 0.0, messageCpu = 0.0, wall = 0.0;
    std::uint64_t frames = 0;
    double pluginMessageCpu = 0.0, pluginTimerCpu = 0.0, hostTimerCpu = 0.0;
    long pluginTimerWakeUps = 0, hostMessageWakeUps = 0;
    int frameworkTimers = -1; // running in the plug-in's framework at the stretch's end (-1: not exported)
    int mousePoll = -1;       // whether the plug-in's framework polls the pointer then (-1: not exported)
    int windows = -1;         // the plug-in's windows on the desktop then, each with a frame timer
};

/** The bundle's count of the framework timers running in its module, when it exports one. */
RunningTimers frameworkTimers = nullptr;
RunningTimers desktopMousePoll = nullptr, windowsOnDesktop = nullptr;

Stretch measure (double seconds, FrameCount frameCount)
{
    const auto frames0 = frameCount();
    const auto cpu0 = processCpuSeconds(), message0 = messageThreadCpuSeconds(), wall0 = wallSeconds();
    const auto pluginMessage0 = threadCpuSeconds (threads.pluginMessage), pluginTimer0 = threadCpuSeconds (threads.pluginTimer),
               hostTimer0 = threadCpuSeconds (threads.hostTimer);
    const auto wakeUps0 = voluntarySwitchesOf (threads.pluginTimer), hostWakeUps0 = voluntarySwitchesOf (threads.hostMessage);
    pump ((int) (seconds * 1000.0));
    Stretch s { processCpuSeconds() - cpu0, messageThreadCpuSeconds() - message0, wallSeconds() - wall0, frameCount() - frames0 };
    s.pluginMessageCpu = threadCpuSeconds (threads.pluginMessage) - pluginMessage0;
    s.pluginTimerCpu = threadCpuSeconds (threads.pluginTimer) - pluginTimer0;
    s.hostTimerCpu = threadCpuSeconds (threads.hostTimer) - hostTimer0;
    s.pluginTimerWakeUps = voluntarySwitchesOf (threads.pluginTimer) - wakeUps0;
    s.hostMessageWakeUps = voluntarySwitchesOf (threads.hostMessage) - hostWakeUps0;
    if (frameworkTimers != nullptr)
        s.frameworkTimers = frameworkTimers();
    if (desktopMousePoll != nullptr && windowsOnDesktop != nullptr)
    {
        s.mousePoll = desktopMousePoll();
        s.windows = windowsOnDesktop();
    }
    return s;
}

const char* const displayNames[] = { "SPEC FREQ", "SPEC MAP", "CORR", "LVLS", "SCOP" };

double framesPerSecond (const Stretch& s) { return (double) s.frames / s.wall; }

/** On each display: no editor; the editor built and never shown (as a host that builds it
    while it loads a session); the editor open; its host window hidden; shown again. Absolute CPU
    shares of the process and of the host's message thread, with the frames painted per second. */
int measureHiding (juce::AudioPluginInstance& plugin, double seconds, FrameCount frameCount, bool settings)
{
    std::printf ("Editor hidden by the host at 48 kHz, 512-sample blocks of pink noise at real time, %.0f s per stretch\n", seconds);
    std::printf ("(process CPU time, %% of one core, and in brackets the host's message thread alone; fps: frames\n"
                 " the editor painted per second. none: no editor; built: made but never shown; open; hidden:\n"
                 " the host's window unmapped around it; again: shown again)\n\n");
    std::printf ("%-10s %13s %13s %13s %13s %13s %6s %6s %6s\n", "display", "none %", "built %", "open %", "hidden %", "again %",
                 "open", "hid", "again");
    const auto column = [] (const Stretch& s) {
        return juce::String (100.0 * s.cpu / s.wall, 1) + " (" + juce::String (100.0 * s.messageCpu / s.wall, 1) + ")";
    };
    struct Row
    {
        const char* display;
        Stretch none, built, open, hidden, again;
    };
    std::vector<Row> rows;
    for (int display = 0; display < 5; ++display)
    {
        selectDisplay (plugin, display);
        pump (500);
        // The framework starts its message thread anew each time the last editor has gone.
        threads.pluginMessage = findPluginMessageThread (plugin);
        const auto none = measure (seconds, frameCount);

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        if (editor == nullptr)
            return 1;
        editor->setSize (1600, 900);
        pump (500);
        const auto built = measure (seconds, frameCount);
        Stretch open, hidden, again;
        {
            HostWindow window (*editor);
            window.holder.setSize (1600, 900);
            pump (1500);
            // The settings button sits at the editor's top left, 24 px square at (8, 8).
            if (settings != settingsShown (plugin) && (! clickAt (window.holder, { 20, 20 }) || ! pumpUntil ([&] { return settingsShown (plugin); })))
            {
                std::fprintf (stderr, "the settings button did not open the settings window\n");
                return 1;
            }
            pump (500);
            open = measure (seconds, frameCount);
            if (! setHostWindowMapped (window.holder, false))
                return 1;
            pump (500);
            hidden = measure (seconds, frameCount);
            setHostWindowMapped (window.holder, true);
            pump (1500);
            again = measure (seconds, frameCount);
        }
        editor.reset();
        pump (300);
        std::printf ("%-10s %13s %13s %13s %13s %13s %6.1f %6.1f %6.1f\n", displayNames[display], column (none).toRawUTF8(),
                     column (built).toRawUTF8(), column (open).toRawUTF8(), column (hidden).toRawUTF8(), column (again).toRawUTF8(),
                     framesPerSecond (open), framesPerSecond (hidden), framesPerSecond (again));
        std::fflush (stdout);
        rows.push_back ({ displayNames[display], none, built, open, hidden, again });
    }

    // Per thread: the host's message thread (the plug-in's messages while an editor is open), the
    // plug-in framework's own message thread (its messages while none is), its timer thread and
    // that thread's wake-ups a second, and this program's own timer thread.
    std::printf ("\nPer thread, %% of one core: host message thread [its wake-ups a second] / plug-in message thread /"
                 " plug-in timer thread [its wake-ups a second] / host timer thread; timers: framework timers running in\n"
                 " the plug-in's module at the stretch's end, poll: whether its desktop polls the pointer then, win: its\n"
                 " windows on the desktop then (each with a frame timer)\n");
    std::printf ("(threads: host message %d, plug-in timer %d, host timer %d)\n", (int) threads.hostMessage,
                 (int) threads.pluginTimer, (int) threads.hostTimer);
    std::printf ("%-10s %-6s %8s %8s %8s %8s %8s %8s %6s %4s %4s\n", "display", "stretch", "host msg", "wakes/s", "plug msg", "timer",
                 "wakes/s", "host tmr", "timers", "poll", "win");
    for (const auto& row : rows)
        for (const auto& [name, s] : { std::pair<const char*, const Stretch&> { "none", row.none }, { "built", row.built },
                                       { "open", row.open }, { "hidden", row.hidden }, { "again", row.again } })
            std::printf ("%-10s %-6s %8.2f %8.1f %8.2f %8.2f %8.1f %8.2f %6d %4d %4d\n", row.display, name, 100.0 * s.messageCpu / s.wall,
                         (double) s.hostMessageWakeUps / s.wall, 100.0 * s.pluginMessageCpu / s.wall, 100.0 * s.pluginTimerCpu / s.wall,
                         (double) s.pluginTimerWakeUps / s.wall, 100.0 * s.hostTimerCpu / s.wall, s.frameworkTimers, s.mousePoll,
                         s.windows);
    std::fflush (stdout);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String bundle { WEK_BUNDLE_PATH };
    std::vector<const char*> arguments;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--bundle") == 0 && i + 1 < argc)
            bundle = argv[++i];
        else
            arguments.push_back (argv[i]);
    }
    const bool hiding = ! arguments.empty() && std::strcmp (arguments[0], "--hide") == 0;
    const bool settings = hiding && arguments.size() > 1 && std::strcmp (arguments[1], "--settings") == 0;
    const size_t secondsArgument = (hiding ? 1 : 0) + (settings ? 1 : 0);
    const auto seconds = arguments.size() > secondsArgument ? std::max (1.0, std::atof (arguments[secondsArgument])) : 6.0;
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "needs an X display (run under xvfb-run)\n");
        return 2;
    }
    wek::test::internWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI gui;

    // This program's framework starts its timer thread with its first timer: started before the
    // plug-in is loaded, it is the one "JUCE Timer" thread there is, and the plug-in's is the other.
    struct Idle final : juce::Timer
    {
        void timerCallback() override {}
    } idle;
    idle.startTimer (1000);
    // The thread names itself once it runs.
    auto hostTimers = threadsNamed ("JUCE Timer");
    for (int i = 0; i < 200 && hostTimers.empty(); ++i)
    {
        pump (10);
        hostTimers = threadsNamed ("JUCE Timer");
    }
    threads.hostMessage = (pid_t) getpid();
    threads.hostTimer = hostTimers.empty() ? 0 : *hostTimers.begin();

    auto plugin = loadPlugin (48000.0, 512, nullptr, bundle);
    if (plugin == nullptr)
        return 1;
    for (const auto tid : threadsNamed ("JUCE Timer"))
        if (hostTimers.count (tid) == 0)
            threads.pluginTimer = tid;
    const auto frameCount = findFrameCount (bundle);
    if (frameCount == nullptr)
    {
        std::fprintf (stderr, "the bundle exports no painted-frame count\n");
        return 1;
    }
    frameworkTimers = findFrameworkRunningTimers (bundle);
    desktopMousePoll = findDesktopMousePollRuns (bundle);
    windowsOnDesktop = findWindowsOnDesktop (bundle);
    plugin->prepareToPlay (48000.0, 512);
    auto audio = std::make_unique<RealTimeAudio> (*plugin);
    pump (1000);
    threads.pluginMessage = findPluginMessageThread (*plugin);
    if (hiding)
    {
        const auto result = measureHiding (*plugin, seconds, frameCount, settings);
        audio.reset();
        plugin->releaseResources();
        return result;
    }

    std::printf ("Editor cost at 48 kHz, 512-sample blocks of pink noise at real time, %.0f s per stretch\n", seconds);
    std::printf ("(CPU: process CPU time with the editor open on the display less the mean of the same with it closed\n before and after, %% of one core)\n");
    std::printf ("(message: the same for the host's message thread alone, where the editor runs; less noisy)\n\n");
    std::printf ("%-11s %-10s %10s %10s %10s %8s\n", "size", "display", "closed %", "editor %", "message %", "fps");
    for (const auto size : { juce::Point<int> { 1600, 900 }, juce::Point<int> { 1022, 272 } })
        for (int display = 0; display < 5; ++display)
        {
            selectDisplay (*plugin, display);
            pump (500);
            // Closed before and after the open stretch: their mean follows a machine whose load drifts.
            const auto closedBefore = measure (seconds, frameCount);

            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            if (editor == nullptr)
                return 1;
            juce::String shown;
            Stretch open;
            {
                HostWindow window (*editor);
                editor->setSize (size.x, size.y);
                window.holder.setSize (size.x, size.y);
                pump (1500); // the window maps, the page settles
                shown << editor->getWidth() << "x" << editor->getHeight();
                open = measure (seconds, frameCount);
            }
            editor.reset();
            pump (300);
            const auto closedAfter = measure (seconds, frameCount);

            const auto closedShare = 50.0 * (closedBefore.cpu / closedBefore.wall + closedAfter.cpu / closedAfter.wall);
            const auto editorShare = 100.0 * open.cpu / open.wall - closedShare;
            const auto messageShare = 100.0 * open.messageCpu / open.wall
                                      - 50.0 * (closedBefore.messageCpu / closedBefore.wall + closedAfter.messageCpu / closedAfter.wall);
            std::printf ("%-11s %-10s %10.1f %10.1f %10.1f %8.1f\n", shown.toRawUTF8(), displayNames[display], closedShare,
                         editorShare, messageShare, (double) open.frames / open.wall);
            std::fflush (stdout);
        }
    audio.reset();
    plugin->releaseResources();
    return 0;
}
