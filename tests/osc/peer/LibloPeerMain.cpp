// Drives a processor's OSC remote control with liblo's command-line tools, a peer that shares no
// code with ours: oscsend sets two slot-assigned parameters, oscdump receives their feedback, with
// the output host at 127.0.0.1 and then at 127.0.1.1.
// Exit 0 when both arrive, 1 otherwise. Meant to run inside a loopback-only network namespace.

#include "../OscTestSupport.h"

#include "remote/OscNetwork.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

namespace
{
using wek::test::osc::freeLoopbackPort;
using wek::test::osc::pumpUntil;

/** oscdump's standard output, read on a thread of its own. */
class Dump
{
public:
    explicit Dump (int port)
    {
        started = process.start (juce::StringArray { "oscdump", "-L", juce::String (port) });
        if (started)
            reader = std::thread ([this]
                                  {
                                      // One byte at a time: the framework's read waits until the
                                      // whole request is filled, and oscdump writes short lines.
                                      char c = 0;
                                      while (process.readProcessOutput (&c, 1) == 1)
                                      {
                                          const std::lock_guard<std::mutex> lock (mutex);
                                          text.push_back (c);
                                      }
                                  });
    }

    ~Dump()
    {
        process.kill();
        if (reader.joinable())
            reader.join();
    }

    bool contains (const std::string& line)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return text.find (line) != std::string::npos;
    }

    std::string output()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return text;
    }

    bool started = false;

private:
    juce::ChildProcess process;
    std::thread reader;
    std::mutex mutex;
    std::string text;
};

bool oscsend (const juce::String& host, int port, const juce::StringArray& messageArguments)
{
    juce::ChildProcess send;
    juce::StringArray command { "oscsend", host, juce::String (port) };
    command.addArray (messageArguments);
    return send.start (command) && send.waitForProcessToFinish (10000) && send.getExitCode() == 0;
}

int fail (const std::string& why, Dump* dump = nullptr)
{
    std::cerr << "FAILED: " << why << "\n";
    if (dump != nullptr)
        std::cerr << "oscdump received:\n" << dump->output() << "\n";
    return 1;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto outputPort = freeLoopbackPort();

    Dump dump (outputPort);
    if (! dump.started)
        return fail ("oscdump did not start");
    if (! pumpUntil ([&] { return wek::osc::isPortBusy (outputPort); }, 10000))
        return fail ("oscdump never bound its port");

    wek::test::osc::ProcessorRig rig;
    rig.assign (0, "scop/time");
    rig.assign (1, "spec/freq/fft-size");

    // The default host, then the address many systems give the machine's own name: the controller
    // sends to the host's address and listens where the feedback goes.
    struct Round
    {
        const char* host;
        float time;
        int fftChoice;
    };
    for (const auto& round : { Round { "127.0.0.1", 2500.0f, 4 }, Round { "127.0.1.1", 3500.0f, 2 } })
    {
        std::cout << "output host " << round.host << "\n";
        if (! rig.processor->setOscSettings (rig.settings (outputPort, round.host)))
            return fail ("the OSC settings were refused");

        const auto time = juce::String (round.time, 1), choice = juce::String (round.fftChoice);
        if (! oscsend (round.host, rig.inputPort, { "/wek/scop/time", "f", time })
            || ! oscsend (round.host, rig.inputPort, { "/wek/spec/freq/fft-size", "i", choice }))
            return fail ("oscsend failed");

        const auto applied = pumpUntil ([&]
                                        {
                                            return std::abs (rig.plain ("scop/time") - round.time) < 1.0e-2f
                                                && juce::roundToInt (rig.plain ("spec/freq/fft-size")) == round.fftChoice - 1;
                                        },
                                        10000);
        if (! applied)
            return fail ("the parameters did not take the values oscsend sent", &dump);

        const auto reported = pumpUntil ([&]
                                         {
                                             return dump.contains ("/wek/scop/time f " + juce::String (round.time, 6).toStdString())
                                                 && dump.contains ("/wek/spec/freq/fft-size f " + juce::String ((double) round.fftChoice, 6).toStdString());
                                         },
                                         10000);
        if (! reported)
            return fail ("oscdump did not receive the feedback", &dump);
    }

    std::cout << "oscsend set both parameters at both hosts; oscdump received:\n" << dump.output();
    return 0;
}
