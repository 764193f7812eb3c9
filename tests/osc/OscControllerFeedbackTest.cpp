/*
 * Tests the controller's OSC output, how it applies settings, and the name-lookup and port
 * helpers. Each test builds a ProcessorRig, assigns parameter IDs to slots, and applies settings
 * that point output at a FeedbackCollector's port. It then changes values or sends input through a
 * LoopbackSender, and waits for the matching messages. The collector's message list only grows.
 * Tests record its size as a mark and search from there, so messages from earlier steps cannot
 * satisfy a later wait.
 */
#include "OscTestSupport.h"

#include "remote/OscNetwork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace wek::test::osc;

namespace
{
// These are the full addresses of the four IDs that assignReported puts in slots 0 to 3, each
// being "/wek/" followed by the ID. The two lists must be kept in step.
const juce::StringArray reported { "/wek/scop/time", "/wek/spec/freq/fft-size", "/wek/spec/freq/filled",
                                   "/wek/spec/freq/graph-opacity" };

void assignReported (ProcessorRig& rig)
{
    rig.assign (0, "scop/time");
    rig.assign (1, "spec/freq/fft-size");
    rig.assign (2, "spec/freq/filled");
    rig.assign (3, "spec/freq/graph-opacity");
}

/** The addresses of the messages from index `from` on. */
juce::StringArray addressesFrom (const FeedbackCollector& feedback, size_t from)
{
    juce::StringArray addresses;
    // Starting at `from` skips what earlier steps received. If `from` is at or past the end, the
    // result is empty.
    for (auto i = from; i < feedback.messages.size(); ++i)
        addresses.add (feedback.messages[i].getAddressPattern().toString());
    return addresses;
}

// Only checks that each address arrives at or after `from`, in any order and with any value.
// Returns false at the first address whose wait gives a negative index.
bool receivedAll (FeedbackCollector& feedback, size_t from)
{
    for (const auto& address : reported)
        if (feedback.waitFor (address, from) < 0)
            return false;
    return true;
}
} // namespace

TEST (OscFeedback, ReportsPlainValuesWithChoicesCountedFromOne)
{
    ProcessorRig rig;
    FeedbackCollector feedback;
    assignReported (rig);
    // Plain 0 is the first choice, and the report below expects it as 1, because choices go out
    // counted from one.
    rig.setPlain ("spec/freq/fft-size", 0.0f);
    rig.setPlain ("spec/freq/filled", 0.0f);

    ASSERT_TRUE (rig.controller().applySettings (rig.settings (feedback.port())));
    // scop/time and graph-opacity were not set, so 10000 and 50 are the values the rig starts them
    // with.
    EXPECT_GE (feedback.waitFor ("/wek/scop/time", 0, 10000.0f), 0);
    EXPECT_GE (feedback.waitFor ("/wek/spec/freq/fft-size", 0, 1.0f), 0) << "the first choice is 1";
    EXPECT_GE (feedback.waitFor ("/wek/spec/freq/filled", 0, 0.0f), 0);
    EXPECT_GE (feedback.waitFor ("/wek/spec/freq/graph-opacity", 0, 50.0f), 0);

    rig.setPlain ("spec/freq/filled", 1.0f);
    // Plain index 5 is reported as 6, the same one-based shift as for index 0.
    rig.setPlain ("spec/freq/fft-size", 5.0f);
    EXPECT_GE (feedback.waitFor ("/wek/spec/freq/filled", 0, 1.0f), 0);
    EXPECT_GE (feedback.waitFor ("/wek/spec/freq/fft-size", 0, 6.0f), 0);

    // Unassigned parameters are never reported, and nothing is sent as a bundle.
    EXPECT_EQ (feedback.find ("/wek/unit/compensation"), -1);
    // Each value must arrive as a plain message, never wrapped in a bundle.
    EXPECT_EQ (feedback.bundleCount, 0);
}

// After the first full report only changed values are sent; a request or a reassignment
// reports everything again.
TEST (OscFeedback, SendsOnlyChangesUntilRequestOrReassignment)
{
    ProcessorRig rig;
    FeedbackCollector feedback;
    assignReported (rig);
    ASSERT_TRUE (rig.controller().applySettings (rig.settings (feedback.port())));
    ASSERT_TRUE (receivedAll (feedback, 0));

    // Messages from the first full report end here. Only what arrives after the mark is checked
    // for resends.
    auto mark = feedback.messages.size();
    rig.setPlain ("scop/time", 2000.0f);
    ASSERT_GE (feedback.waitFor ("/wek/scop/time", mark, 2000.0f), 0);
    rig.setPlain ("spec/freq/graph-opacity", 20.0f);
    const auto last = feedback.waitFor ("/wek/spec/freq/graph-opacity", mark, 20.0f);
    ASSERT_GE (last, 0);
    // Every changed value of a tick is sent in that tick, so an unchanged one resent by mistake
    // would have arrived before the second change.
    EXPECT_EQ (addressesFrom (feedback, mark).joinIntoString (" "), "/wek/scop/time /wek/spec/freq/graph-opacity");

    mark = feedback.messages.size();
    // Sends to the port the controller listens on, as an external controller would.
    LoopbackSender sender (rig.inputPort);
    ASSERT_TRUE (sender.send (juce::OSCMessage ("/wek/request")));
    EXPECT_TRUE (receivedAll (feedback, mark));

    mark = feedback.messages.size();
    // Slot 10 is new, so the pass after it must report slopes at 4.5 as well as all four earlier
    // IDs.
    rig.assign (10, "spec/freq/slope");
    EXPECT_TRUE (receivedAll (feedback, mark)) << "a reassignment reports every assigned parameter";
    EXPECT_GE (feedback.waitFor ("/wek/spec/freq/slope", mark, 4.5f), 0);

    // A forced pass without a connected sender sends nothing and fails nothing.
    OscSettings off = rig.settings (feedback.port());
    off.enabled = false;
    ASSERT_TRUE (rig.controller().applySettings (off));
    // Disabled settings drop the sender, so the forced pass below has no target and must return
    // quietly.
    EXPECT_FALSE (rig.controller().isSenderConnected());
    rig.controller().sendCurrentState (true);
}

TEST (OscSettingsApply, InvalidSettingsAreRefusedAndKeepTheConnections)
{
    ProcessorRig rig;
    FeedbackCollector feedback;
    rig.assign (0, "scop/time");
    const auto good = rig.settings (feedback.port());
    ASSERT_TRUE (rig.controller().applySettings (good));

    // Copies the accepted settings and applies one change, so each invalid case differs from
    // `good` only in what it names.
    auto with = [&] (auto change)
    {
        auto s = good;
        change (s);
        return s;
    };
    const OscSettings invalid[] {
        // The cases cover ports 0, above 65535 and negative; a blank host; a 254-character host;
        // and "::1", which has no IPv4 address. Port 0 is refused even with OSC switched off, so
        // validation does not depend on `enabled`.
        with ([] (OscSettings& s) { s.inputPort = 0; }),
        with ([] (OscSettings& s) { s.inputPort = 65536; }),
        with ([] (OscSettings& s) { s.outputPort = 0; }),
        with ([] (OscSettings& s) { s.outputPort = 70000; }),
        with ([] (OscSettings& s) { s.outputPort = -1; }),
        with ([] (OscSettings& s) { s.outputHost = "   "; }),
        with ([] (OscSettings& s) { s.outputHost = juce::String::repeatedString ("a", 254); }),
        with ([] (OscSettings& s) { s.enabled = false; s.inputPort = 0; }),
        with ([] (OscSettings& s) { s.outputHost = "::1"; }), // no IPv4 address to send to
    };
    for (const auto& s : invalid)
    {
        // Only the host's first 8 characters go into the trace, which keeps the 254-character case
        // readable.
        SCOPED_TRACE (juce::String (s.inputPort) + " " + s.outputHost.substring (0, 8) + " " + juce::String (s.outputPort));
        EXPECT_FALSE (rig.controller().applySettings (s));
        // A refused apply must leave the stored settings and both connections exactly as the
        // accepted apply made them.
        EXPECT_TRUE (rig.controller().getAppliedSettings() == good);
        EXPECT_TRUE (rig.controller().isReceiverConnected());
        EXPECT_TRUE (rig.controller().isSenderConnected());
    }

    LoopbackSender sender (rig.inputPort);
    // Proves the original receiver still applies input after every refusal.
    ASSERT_TRUE (sender.send (juce::OSCMessage ("/wek/scop/time", 1500.0f)));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (rig.plain ("scop/time") - 1500.0f) < 1.0e-3f; }));

    // A host of exactly 253 characters is long enough to be valid (switched off: no lookup).
    auto longest = with ([] (OscSettings& s) { s.enabled = false; s.outputHost = juce::String::repeatedString ("a", 253); });
    // 253 characters is accepted, one below the 254 refused above. Switching OSC off avoids a
    // lookup of the made-up name.
    EXPECT_TRUE (rig.controller().applySettings (longest));
}

// A busy input port makes enabling fail; the previous state stays, and the busy flag tells why.
TEST (OscSettingsApply, BusyInputPortFailsAndKeepsThePreviousState)
{
    // A framework socket, which asks for a shared address.
    auto holder = std::make_unique<juce::DatagramSocket> (false);
    // Port 0 lets the system choose a free port, and getBoundPort reads back which one it chose.
    ASSERT_TRUE (holder->bindToPort (0, "127.0.0.1"));
    const auto busyPort = holder->getBoundPort();

    ProcessorRig rig;
    FeedbackCollector feedback;
    rig.assign (0, "scop/time");

    auto busy = rig.settings (feedback.port());
    busy.inputPort = busyPort;

    // Off before: stays off, stored settings untouched, busy reported.
    EXPECT_FALSE (rig.controller().applySettings (busy));
    // Compared with a default-constructed OscSettings, because nothing was ever accepted.
    EXPECT_TRUE (rig.controller().getAppliedSettings() == OscSettings());
    EXPECT_FALSE (rig.controller().isReceiverConnected());
    EXPECT_FALSE (rig.controller().isSenderConnected());
    EXPECT_TRUE (rig.controller().isInputPortBusy());

    // Switched off, the probe keeps the flag current.
    auto off = busy;
    off.enabled = false;
    // Switched off, no socket is bound, so the busy port does not fail the apply. The busy flag
    // remains set.
    EXPECT_TRUE (rig.controller().applySettings (off));
    EXPECT_TRUE (rig.controller().isInputPortBusy());
    holder.reset();
    // The argument is a time that getLastPortProbeMs returns afterwards. With the holder released,
    // the probe clears the flag.
    rig.controller().probeInputPort (1234); // the settings section's probe
    EXPECT_FALSE (rig.controller().isInputPortBusy());
    EXPECT_EQ (rig.controller().getLastPortProbeMs(), 1234);
    holder = std::make_unique<juce::DatagramSocket> (false);
    // Binding the same port again makes it busy once more, and the next probe at 1300 must see
    // that.
    ASSERT_TRUE (holder->bindToPort (busyPort, "127.0.0.1"));
    rig.controller().probeInputPort (1300);
    EXPECT_TRUE (rig.controller().isInputPortBusy());
    off.inputPort = rig.inputPort;
    // Moving the switched-off settings to the rig's own free port clears the flag.
    EXPECT_TRUE (rig.controller().applySettings (off));
    EXPECT_FALSE (rig.controller().isInputPortBusy());

    // On before: the old port keeps listening and the sender keeps its target.
    const auto good = rig.settings (feedback.port());
    ASSERT_TRUE (rig.controller().applySettings (good));
    // While on, the refused busy port must not replace the port already listening.
    EXPECT_FALSE (rig.controller().applySettings (busy));
    EXPECT_TRUE (rig.controller().getAppliedSettings() == good);
    EXPECT_TRUE (rig.controller().isReceiverConnected());
    EXPECT_TRUE (rig.controller().isSenderConnected());
    EXPECT_FALSE (rig.controller().isInputPortBusy());

    LoopbackSender sender (rig.inputPort);
    ASSERT_TRUE (sender.send (juce::OSCMessage ("/wek/scop/time", 1500.0f)));
    // The old port still applies input.
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (rig.plain ("scop/time") - 1500.0f) < 1.0e-3f; }));
    const auto mark = feedback.messages.size();
    rig.setPlain ("scop/time", 700.0f);
    // Output also still goes to the collector after the refusal.
    EXPECT_GE (feedback.waitFor ("/wek/scop/time", mark, 700.0f), 0);

    // A second plug-in cannot take a port the first one listens on.
    ProcessorRig second;
    auto same = second.settings (feedback.port());
    same.inputPort = rig.inputPort;
    // The first rig's receiver holds this port, so a second processor must fail to bind it and
    // report it busy.
    EXPECT_FALSE (second.controller().applySettings (same));
    EXPECT_TRUE (second.controller().isInputPortBusy());
    EXPECT_TRUE (wek::osc::isPortBusy (rig.inputPort));
}

// Settings from a restored state are applied later, on the message thread; the processor stores
// only settings the controller accepts.
TEST (OscSettingsApply, RestoredSettingsApplyAsynchronouslyAndStoredSettingsAreValid)
{
    ProcessorRig rig;
    FeedbackCollector feedback;
    rig.assign (0, "scop/time");

    // Pending settings are not applied yet. The receiver stays off until pumpUntil runs the
    // message loop.
    rig.controller().setPendingSettings (rig.settings (feedback.port()));
    EXPECT_FALSE (rig.controller().isReceiverConnected());
    ASSERT_TRUE (pumpUntil ([&] { return rig.controller().isReceiverConnected(); }));
    EXPECT_GE (feedback.waitFor ("/wek/scop/time", 0, 10000.0f), 0);

    auto& processor = *rig.processor;
    // The host is given with surrounding spaces, which must be trimmed in what the processor
    // stores.
    auto stored = rig.settings (feedback.port(), "  127.0.0.1  ");
    EXPECT_TRUE (processor.setOscSettings (stored));
    EXPECT_EQ (processor.getOscSettings().outputHost, "127.0.0.1");
    EXPECT_TRUE (processor.getOscSettings().enabled);

    auto bad = stored;
    bad.inputPort = 0;
    // Input port 0 is refused, so the stored input port stays the rig's.
    EXPECT_FALSE (processor.setOscSettings (bad));
    EXPECT_EQ (processor.getOscSettings().inputPort, rig.inputPort);
}

TEST (OscNetwork, ResolvesNumericAndLocalNamesToIPv4)
{
    EXPECT_EQ (wek::osc::resolveIPv4 ("127.0.0.5"), juce::StringArray ("127.0.0.5"));
    EXPECT_TRUE (wek::osc::resolveIPv4 ("localhost").contains ("127.0.0.1"));
    EXPECT_TRUE (wek::osc::resolveIPv4 ("").isEmpty());
    // An IPv6-only host yields no address.
    EXPECT_TRUE (wek::osc::resolveIPv4 ("::1").isEmpty());
    EXPECT_TRUE (wek::osc::areAllLoopback ({ "127.0.0.1", "127.1.2.3" }));
    EXPECT_FALSE (wek::osc::areAllLoopback ({ "127.0.0.1", "10.0.0.1" }));
    // An empty list is not treated as all-loopback, so a host that resolves to nothing never
    // counts as loopback.
    EXPECT_FALSE (wek::osc::areAllLoopback ({}));
}

// Tearing the processor down while datagrams and deliveries are still queued is safe, and the
// port is free again afterwards.
TEST (OscControllerLifetime, TeardownWithTrafficInFlightReleasesThePort)
{
    // Declared outside the block so the port can still be checked once the rig and its receiver
    // are gone.
    int port = 0;
    {
        ProcessorRig rig;
        FeedbackCollector feedback;
        rig.assign (0, "scop/time");
        port = rig.inputPort;
        ASSERT_TRUE (rig.controller().applySettings (rig.settings (feedback.port())));

        LoopbackSender sender (port);
        for (int i = 0; i < 50; ++i)
            sender.send (juce::OSCMessage ("/wek/scop/time", 100.0f + (float) i));
        // Values from this first burst lie between 100 and 149, so the condition shows the
        // receiver has started delivering.
        ASSERT_TRUE (pumpUntil ([&] { return rig.plain ("scop/time") > 99.0f && rig.plain ("scop/time") < 200.0f; }));
        // A second burst is likely still queued or undelivered when the block ends and tears the
        // rig down.
        for (int i = 0; i < 50; ++i)
            sender.send (juce::OSCMessage ("/wek/scop/time", 300.0f + (float) i));
    }
    // Delivers anything posted before teardown, now aimed at a destroyed receiver. The test
    // requires this to do nothing harmful.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // deliveries for the dead receiver
    EXPECT_FALSE (wek::osc::isPortBusy (port));
}

// A sender thread floods the port while the message thread switches settings back and forth.
TEST (OscControllerConcurrency, SettingsChangeWhileDatagramsArrive)
{
    ProcessorRig rig;
    FeedbackCollector feedback;
    rig.assign (0, "scop/time");
    rig.assign (1, "unit/compensation");
    const auto otherPort = freeLoopbackPort();

    std::atomic<bool> running { true };
    // Floods both ports about every 200 µs, so traffic is arriving on whichever port the
    // controller is switching to or away from.
    std::thread flood ([&]
                       {
                           LoopbackSender a (rig.inputPort), b (otherPort);
                           for (int i = 0; running.load(); ++i)
                           {
                               // i % 100 keeps the values between 100 and 1090 in steps of 10.
                               a.send (juce::OSCMessage ("/wek/scop/time", 100.0f + (float) (i % 100) * 10.0f));
                               b.send (juce::OSCMessage ("/wek/scop/time", 100.0f + (float) (i % 100) * 10.0f));
                               std::this_thread::sleep_for (std::chrono::microseconds (200));
                           }
                       });

    auto settings = rig.settings (feedback.port());
    for (int round = 0; round < 20; ++round)
    {
        // Even rounds use the rig's port and odd rounds use otherPort. Rounds where round % 3 == 2
        // are off, for example round 2 (rig's port, off) and round 5 (otherPort, off).
        settings.inputPort = round % 2 == 0 ? rig.inputPort : otherPort;
        settings.enabled = round % 3 != 2;
        EXPECT_TRUE (rig.controller().applySettings (settings));
        // Gives queued deliveries 10 ms to run between switches.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    // The flood stops before the final check, so its scop/time values cannot interfere.
    running.store (false);
    flood.join();

    settings.enabled = true;
    settings.inputPort = rig.inputPort;
    ASSERT_TRUE (rig.controller().applySettings (settings));
    LoopbackSender sender (rig.inputPort);
    // The flood never sent unit/compensation, so seeing 12 shows the final receiver works after
    // all the switching.
    ASSERT_TRUE (sender.send (juce::OSCMessage ("/wek/unit/compensation", 12.0f)));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (rig.plain ("unit/compensation") - 12.0f) < 1.0e-3f; }));
}
