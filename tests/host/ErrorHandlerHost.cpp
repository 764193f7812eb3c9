// The child process of HostedEditorErrorHandlers: a host with an X error handler of its own (it
// records every error instead of ending the process), with libraries and threads of its own that
// set handlers the usual ways, around the built bundle's editor. Xlib has one handler for the whole
// process; the plug-in must never become it, nor be called by a handler that found it.
//   wek_host_error_handlers later-handler-then-unload | module-handler-then-unload | swapping-thread
//                           | two-instances
//   (and "describe", the scan the unloading scenarios run in a process of their own: it prints the
//   bundle's description)
// Exit status 0 when every check holds; 1 when one fails (what it saw goes to stderr); 2 when the
// bundle does not load; 4 on bad arguments; a signal when a handler calls into code that is gone.
// A run that hangs ends by SIGALRM after five minutes.

#include "HostRig.h"
#include "HostWindowServer.h"
#include "support/HostErrorHandler.h"
#include "support/XvfbAtoms.h"

#include <X11/Xlib.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace wek::host;
using wek::test::HostErrorHandler;

namespace
{
int failures = 0;

void check (bool condition, const std::string& what)
{
    if (condition)
        return;
    ++failures;
    std::fprintf (stderr, "FAILED: %s\n", what.c_str());
}

/** A request of the host's that fails, on one of its connections: the attributes of a window id
    no window has (a round trip: the error has been handled when it returns). Returns that id. */
XID failingRequest (Display* display)
{
    const auto id = XAllocID (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, id, &attributes);
    return id;
}

/** The process's handler now (setting one is the only way to read it); only while no other
    thread of the host sets one. The host's own handler stands in meanwhile: an error of another
    host thread that arrives then still reaches a handler of the host's (Xlib's default would end
    the process). */
XErrorHandler currentHandler (XErrorHandler hostHandler)
{
    const auto current = XSetErrorHandler (hostHandler);
    XSetErrorHandler (current);
    return current;
}

/** The file of the module a handler's code lies in, or "?". */
std::string moduleOf (XErrorHandler handler)
{
    Dl_info info {};
    if (handler == nullptr || dladdr (reinterpret_cast<void*> (handler), &info) == 0 || info.dli_fname == nullptr)
        return "?";
    return info.dli_fname;
}

bool isThePluginsCode (XErrorHandler handler) { return moduleOf (handler).find ("WEK.so") != std::string::npos; }

std::string describeHandler (XErrorHandler handler)
{
    return juce::String::toHexString ((juce::pointer_sized_int) handler).toStdString() + " in " + moduleOf (handler);
}

/** Whether the bundle is in memory. A module closed while a thread held thread-local objects of
    it is unloaded at a later close of it, once that thread has ended: the look-up closes it too. */
bool isBundleLoaded()
{
    const auto module = juce::File (WEK_BUNDLE_PATH).getChildFile ("Contents/x86_64-linux/WEK.so");
    for (int lookUp = 0; lookUp < 2; ++lookUp)
    {
        auto* handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr)
            return false;
        dlclose (handle);
    }
    return true;
}

/** Errors as a handler records them: how many times each (connection, resource) reached it. */
class ErrorLog
{
public:
    void add (Display* display, XID resource)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++seen[{ display, resource }];
    }
    int count (Display* display, XID resource) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = seen.find ({ display, resource });
        return found != seen.end() ? found->second : 0;
    }
    int total (Display* display) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        int sum = 0;
        for (const auto& [key, number] : seen)
            if (key.first == display)
                sum += number;
        return sum;
    }

private:
    mutable std::mutex mutex;
    std::map<std::pair<Display*, XID>, int> seen;
};

/** How many times the host's own handler saw an error of that connection and resource. */
int hostSaw (const HostErrorHandler& host, Display* display, XID resource)
{
    int n = 0;
    for (const auto& error : host.received())
        n += error.display == display && error.resource == resource ? 1 : 0;
    return n;
}

int hostSawOn (const HostErrorHandler& host, Display* display)
{
    int n = 0;
    for (const auto& error : host.received())
        n += error.display == display ? 1 : 0;
    return n;
}

/** A library the host loads after the plug-in's editor is open: it installs its own handler and
    passes each error it does not know (all of them) on to the handler it found. */
struct LaterLibrary
{
    LaterLibrary()
    {
        found = XSetErrorHandler (&handle);
        std::fprintf (stderr, "the library found the handler %s\n", describeHandler (found).c_str());
    }
    static int handle (Display* display, XErrorEvent* event)
    {
        log.add (display, event->resourceid);
        return found != nullptr ? found (display, event) : 0;
    }
    static inline XErrorHandler found = nullptr;
    static inline ErrorLog log;
};

/** Has the host's own framework put a window on screen and paint it once, before the host's
    threads start: creating its window system checks for shared-memory images with a set-and-set-
    back of the process's handler, a race between the host's own threads that is none of the
    plug-in's. */
void paintAHostWindowOnce()
{
    struct Painted : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::grey);
            painted = true;
        }
        bool painted = false;
    } window;
    window.setBounds (0, 0, 64, 64);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    if (! pumpUntil ([&] { return window.painted; }))
        std::fprintf (stderr, "the host's window never painted\n");
    window.removeFromDesktop();
}

/** The plug-in's editor in the host's window, drawing. */
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& plugin) : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        window = std::make_unique<HostWindow> (*editor);
        const auto frames = findFrameCount();
        const auto before = frames != nullptr ? frames() : 0;
        drawing = frames != nullptr && pumpUntil ([&] { return frames() > before + 3; });
    }
    /** Closes it as a host does: its window goes, then the editor; the host's loop runs on. */
    void close()
    {
        window.reset();
        editor.reset();
        pump (100);
    }
    ~OpenEditor() { close(); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    bool drawing = false;
};

/** The bundle's description as a scan in another process of this program finds it: a scan makes and
    releases an instance, and a plug-in released while it measures its FFT plans keeps its module
    in memory for the measuring thread, which would hide whether anything else keeps it. Exits with
    status 2 when there is none. */
juce::PluginDescription describedElsewhere()
{
    juce::ChildProcess scan;
    juce::PluginDescription description;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    if (! scan.start (juce::StringArray { self, "describe" }, juce::ChildProcess::wantStdOut))
        std::exit (2);
    const auto xml = juce::parseXML (scan.readAllProcessOutput());
    if (xml == nullptr || ! description.loadFromXml (*xml))
        std::exit (2);
    return description;
}

/** Runs the host's framework on a thread of its own around one instance of the plug-in, prepared
    and fed by an audio thread, which `use` gets; then the host lets the plug-in's FFT measurement
    end, releases the plug-in and its framework closes the module (the framework's cache of modules
    goes with it). The thread ends before anything else happens: the module keeps thread-local
    objects of the thread that drew its views, and the system unloads a module only once no living
    thread holds such objects. */
template <typename Use>
void runPluginThenCloseTheModule (Use use)
{
    std::thread hostFramework ([&use] {
        juce::ScopedJuceInitialiser_GUI framework;
        juce::VST3PluginFormat format;
        juce::String error;
        auto plugin = format.createInstanceFromDescription (describedElsewhere(), 48000.0, 512, error);
        if (plugin == nullptr)
            std::exit (2);
        plugin->prepareToPlay (48000.0, 512);
        AudioThread audio (*plugin);
        use (*plugin);
        audio.stop();
        plugin->releaseResources();
        const auto measuringThreads = reinterpret_cast<int (*)()> (findBundleFunction (WEK_BUNDLE_PATH, "wek_fft_measuring_threads"));
        check (measuringThreads != nullptr, "the bundle exports its count of measuring threads");
        check (measuringThreads == nullptr || pumpUntil ([&] { return measuringThreads() == 0; }), "the plug-in's FFT measurement ends");
    });
    hostFramework.join();
}

/** (a) A library installs its handler while the editor is open and passes unknown errors on to
    the one it found; the editor closes, the host releases the plug-in and closes the module (which
    stays in memory: its framework created a window system). A request of the host's that fails
    then reaches the host's handler through the library's, once. */
void laterHandlerThenUnload()
{
    HostErrorHandler host;
    runPluginThenCloseTheModule ([] (juce::AudioPluginInstance& plugin) {
        OpenEditor open (plugin);
        check (open.drawing, "the editor draws");
        LaterLibrary library;
        check (! isThePluginsCode (LaterLibrary::found), "the library found a handler of the plug-in's as the process's: "
                                                             + describeHandler (LaterLibrary::found));
    });

    const auto id = failingRequest (host.display);
    check (hostSaw (host, host.display, id) == 1, "the host's handler got its error once, not " + std::to_string (hostSaw (host, host.display, id)));
    check (LaterLibrary::log.count (host.display, id) == 1, "the library's handler got the error once");
}

/** (b) The plug-in's framework swaps the process's handler once, while it creates its window
    system as the plug-in loads; a host thread that swaps handlers at that moment can leave the
    framework's trap handler, code of the module, as the process's. The module stands in for that
    race by installing a handler of its own, the host releases the plug-in and closes the module,
    and a request of the host's fails: the module's handler still answers it (the module stayed in
    memory), where a module gone would crash the host. */
void moduleHandlerThenUnload()
{
    HostErrorHandler host;
    using Calls = int (*)();
    Calls calls = nullptr;
    runPluginThenCloseTheModule ([&calls] (juce::AudioPluginInstance&) {
        const auto install = reinterpret_cast<void (*)()> (findBundleFunction (WEK_BUNDLE_PATH, "wek_x11_install_module_error_handler"));
        calls = reinterpret_cast<Calls> (findBundleFunction (WEK_BUNDLE_PATH, "wek_x11_module_error_handler_calls"));
        if (install == nullptr || calls == nullptr)
        {
            std::fprintf (stderr, "the bundle exports no module handler for tests\n");
            std::exit (2);
        }
        install();
        const auto current = currentHandler (HostErrorHandler::handler());
        check (isThePluginsCode (current), "the module's handler is the process's: " + describeHandler (current));
    });

    check (isBundleLoaded(), "the module is gone from memory after the host closed it");
    const auto id = failingRequest (host.display);
    check (hostSaw (host, host.display, id) == 0, "the error went past the module's handler to the host's");
    check (calls() == 1, "the module's handler took the error (" + std::to_string (calls()) + " calls)");
    XSetErrorHandler (HostErrorHandler::handler());
}

/** The handler a host thread sets for a moment around a request of its own. */
struct Temporary
{
    static int handle (Display* display, XErrorEvent* event)
    {
        log.add (display, event->resourceid);
        return 0;
    }
    static inline ErrorLog log;
};

/** (c) A host thread traps its own requests the usual way (sets a temporary handler, makes a
    request that fails, sets the one it found back) in a tight loop, while another host thread
    makes failing requests and the editor opens and closes 30 times; both threads work beside every
    open editor. After each close the process's handler is the host's; every swap finds the host's
    handler; every error of the first thread reaches its temporary handler, and every error of the
    second reaches the host's or the temporary one, once. */
void swappingThread()
{
    HostErrorHandler host;
    const auto hostHandler = HostErrorHandler::handler();
    juce::ScopedJuceInitialiser_GUI framework;
    auto plugin = loadPlugin (48000.0, 512);
    if (plugin == nullptr)
        std::exit (2);
    plugin->prepareToPlay (48000.0, 512);
    AudioThread audio (*plugin);
    paintAHostWindowOnce();

    std::atomic<bool> running { true }, pause { false }, paused { false };
    std::atomic<int> swaps { 0 }, lostSwaps { 0 }, foundOther { 0 }, failing { 0 };
    std::mutex foundMutex;
    std::string firstFound;
    auto* const swapDisplay = XOpenDisplay (nullptr);
    auto* const failDisplay = XOpenDisplay (nullptr);
    std::vector<XID> failed;

    std::thread swapper ([&] {
        while (running)
        {
            if (pause)
            {
                paused = true;
                while (pause && running)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                paused = false;
                continue;
            }
            const auto found = XSetErrorHandler (&Temporary::handle);
            const auto id = failingRequest (swapDisplay);
            XSetErrorHandler (found);
            ++swaps;
            if (Temporary::log.count (swapDisplay, id) != 1)
                ++lostSwaps;
            if (found != hostHandler && foundOther++ == 0)
            {
                const std::lock_guard<std::mutex> lock (foundMutex);
                firstFound = describeHandler (found);
            }
        }
    });
    std::thread failer ([&] {
        while (running)
        {
            failed.push_back (failingRequest (failDisplay));
            ++failing;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    });

    int wrongAfterClose = 0;
    for (int cycle = 0; cycle < 30 && failures == 0; ++cycle)
    {
        {
            const auto swapsBefore = swaps.load(), failingBefore = failing.load();
            OpenEditor open (*plugin);
            check (open.drawing, "cycle " + std::to_string (cycle) + ": the editor draws");
            selectPage (*plugin, cycle % 4);
            pump (50);
            // However little of the processor the host's threads get, each works beside every open editor.
            check (pumpUntil ([&] { return swaps.load() - swapsBefore >= 4 && failing.load() - failingBefore >= 4; }),
                   "cycle " + std::to_string (cycle) + ": both host threads ran while the editor was open ("
                       + std::to_string (swaps.load() - swapsBefore) + " swaps, " + std::to_string (failing.load() - failingBefore)
                       + " failing requests)");
        }
        pause = true;
        while (! paused)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        if (const auto current = currentHandler (hostHandler); current != hostHandler)
        {
            ++wrongAfterClose;
            std::fprintf (stderr, "cycle %d: after the close the process's handler is %s\n", cycle, describeHandler (current).c_str());
            XSetErrorHandler (hostHandler); // the next cycle starts as the first did
        }
        pause = false;
    }
    running = false;
    swapper.join();
    failer.join();
    audio.stop();
    plugin->releaseResources();

    check (wrongAfterClose == 0, std::to_string (wrongAfterClose) + " of 30 closes left another handler than the host's");
    check (foundOther == 0, std::to_string (foundOther.load()) + " of " + std::to_string (swaps.load())
                                + " swaps found another handler than the host's, the first " + firstFound);
    check (lostSwaps == 0, std::to_string (lostSwaps.load()) + " of " + std::to_string (swaps.load())
                               + " errors of the swapping thread missed its temporary handler");
    check (hostSawOn (host, swapDisplay) == 0, "errors of the swapping thread reached the host's handler");
    int missing = 0, twice = 0;
    for (const auto id : failed)
    {
        const auto times = hostSaw (host, failDisplay, id) + Temporary::log.count (failDisplay, id);
        missing += times == 0 ? 1 : 0;
        twice += times > 1 ? 1 : 0;
    }
    check (missing == 0 && twice == 0, "of " + std::to_string (failed.size()) + " failing requests of the host, "
                                           + std::to_string (missing) + " reached neither handler and "
                                           + std::to_string (twice) + " reached them more than once");
    XCloseDisplay (swapDisplay);
    XCloseDisplay (failDisplay);
}

/** (d) Two instances; a library installs a handler that chains to the one it found while the
    first editor is open, then the second editor opens. Every error of the host's reaches the
    host's handler exactly once: with both editors open, after the first closes, after both. */
void twoInstances()
{
    HostErrorHandler host;
    juce::ScopedJuceInitialiser_GUI framework;
    auto first = loadPlugin (48000.0, 512);
    auto second = loadPlugin (48000.0, 512);
    if (first == nullptr || second == nullptr)
        std::exit (2);
    first->prepareToPlay (48000.0, 512);
    second->prepareToPlay (48000.0, 512);
    AudioThread firstAudio (*first), secondAudio (*second);

    const auto hostError = [&] (const std::string& when) {
        const auto id = failingRequest (host.display);
        const auto times = hostSaw (host, host.display, id);
        check (times == 1, when + ": the host's handler got its error " + std::to_string (times) + " times");
        check (LaterLibrary::log.count (host.display, id) == 1,
               when + ": the library's handler got it " + std::to_string (LaterLibrary::log.count (host.display, id)) + " times");
    };

    auto firstEditor = std::make_unique<OpenEditor> (*first);
    check (firstEditor->drawing, "the first editor draws");
    LaterLibrary library;
    auto secondEditor = std::make_unique<OpenEditor> (*second);
    check (secondEditor->drawing, "the second editor draws");
    hostError ("both editors open");
    firstEditor.reset();
    hostError ("the first editor closed");
    secondEditor.reset();
    hostError ("both editors closed");
    firstAudio.stop();
    secondAudio.stop();
    first->releaseResources();
    second->releaseResources();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s later-handler-then-unload | module-handler-then-unload | swapping-thread | two-instances\n",
                      argv[0]);
        return 4;
    }
    alarm (300);
    wek::test::internWindowManagerAtoms();
    const std::string scenario = argv[1];
    if (scenario == "describe")
    {
        juce::ScopedJuceInitialiser_GUI framework;
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, WEK_BUNDLE_PATH);
        if (types.size() != 1)
            return 2;
        std::printf ("%s", types[0]->createXml()->toString().toRawUTF8());
        return 0;
    }
    if (scenario == "later-handler-then-unload")
        laterHandlerThenUnload();
    else if (scenario == "module-handler-then-unload")
        moduleHandlerThenUnload();
    else if (scenario == "swapping-thread")
        swappingThread();
    else if (scenario == "two-instances")
        twoInstances();
    else
        return 4;
    return failures == 0 ? 0 : 1;
}
