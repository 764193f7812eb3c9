// The child process of HostedExitTest: a host that calls exit while its audio thread still runs
// the plug-in, as a host's X error handler or a script ending the session while the transport
// rolls does. It loads the built bundle, shows one display, runs blocks back to back on an audio
// thread and, after the given wait, calls exit from its main thread.
//   wek_host_exit_while_processing <display 0..4> <page 0..3 the plug-in follows with> <wait in ms>
// Exit status 0 when the process ends cleanly; 2 when the bundle does not load, 3 when the plug-in
// does not follow the display, 4 on bad arguments; a signal when something the audio thread uses
// was destroyed under it. An exit that hangs ends by SIGALRM after a minute.

#include "HostRig.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

using namespace wek::host;

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <display> <page> <wait in ms>\n", argv[0]);
        return 4;
    }
    const auto display = std::atoi (argv[1]);
    const auto page = std::atoi (argv[2]);
    const auto wait = std::chrono::milliseconds (std::atoi (argv[3]));
    alarm (60);

    // Left to the exit below, as a host leaves it.
    juce::ScopedJuceInitialiser_GUI juce;
    auto plugin = loadPlugin (48000.0, 512);
    if (plugin == nullptr)
        return 2;
    plugin->prepareToPlay (48000.0, 512);
    selectDisplay (*plugin, display);
    auto* module = parameterNamed (*plugin, "MODULE");
    const auto followed = [module, page] { return module != nullptr && std::lround (module->getValue() * 3.0f) == page; };
    for (int i = 0; i < 400 && ! followed(); ++i)
        pump (5);
    if (! followed())
        return 3;

    AudioThread audio (*plugin, std::chrono::microseconds (0));
    audio.waitForBlocks (20);
    std::this_thread::sleep_for (wait);
    std::exit (0);
}
