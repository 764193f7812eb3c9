/*
 * Tests how the controller handles OSC input: which messages are accepted and how their values are
 * converted and snapped, which are dropped, which addresses are bound and which senders are
 * accepted for each kind of output host, and in what order a bundle's elements run. The OscInput
 * fixture assigns fourteen IDs to slots 0 to 13, enables OSC and sends from a LoopbackSender aimed
 * at the rig's input port. Handling is asynchronous. After each send, settle() sends a new value
 * to a sentinel parameter and pumps the message loop until that value is applied. This relies on
 * one sender's packets being handled in the order sent.
 */
#include "OscTestSupport.h"

#include "remote/OscPacketReader.h"

#include <gtest/gtest.h>

#include <limits>

using namespace wek::test::osc;

namespace
{
// The sentinel sits in slot 7. No test case sends to it, so any change to it comes from settle().
const char* const sentinelId = "unit/compensation";

/** A processor with OSC on and a fixed set of slot assignments, fed from loopback. */
class OscInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Array position is the slot number, which is why the sentinel's slot is HostSlots::id (7)
        // in unrelatedValues.
        const char* const assigned[] { "scop/time", "spec/freq/fft-size", "spec/freq/graph-opacity", "spec/freq/filled",
                                       "spec/freq/low", "spec/freq/high", "scop/cross-3", sentinelId, "scop/cross-5",
                                       "module", "mode", "spec/view", "corr/mode", "scop/cross-1" };
        for (int slot = 0; slot < (int) std::size (assigned); ++slot)
            rig.assign (slot, assigned[slot]);

        ASSERT_TRUE (rig.controller().applySettings (rig.settings (feedback.port())));
        // Every test in the fixture assumes the receiver is already listening.
        ASSERT_TRUE (rig.controller().isReceiverConnected());
    }

    /** Sends the sentinel value and waits until it is applied, which proves that everything sent
        before it has been handled. */
    void settle()
    {
        // Each call uses a value never used before (1, 2, 3, ...), so the wait below cannot be
        // satisfied by an earlier settle.
        sentinel += 1.0f;
        ASSERT_TRUE (sender.send (juce::OSCMessage (juce::String ("/wek/") + sentinelId, sentinel)));
        ASSERT_TRUE (pumpUntil ([&] { return std::abs (rig.plain (sentinelId) - sentinel) < 1.0e-3f; }));
    }

    /** Every parameter but the sentinel and the slot that mirrors it. */
    std::vector<float> unrelatedValues()
    {
        auto values = rig.snapshot();
        // The sentinel and its slot move on every settle. Zeroing both leaves a snapshot in which
        // only other parameters can differ.
        values[(size_t) rig.parameter (sentinelId).getParameterIndex()] = 0.0f;
        values[(size_t) rig.parameter (HostSlots::id (7)).getParameterIndex()] = 0.0f;
        return values;
    }

    ProcessorRig rig;
    FeedbackCollector feedback;
    // rig is declared before sender, so it is constructed first and rig.inputPort is already set
    // here.
    LoopbackSender sender { rig.inputPort };
    float sentinel = 0.0f;
};

// This overload takes no arguments and gives a bare OSCMessage, used for "/wek/request" and the
// no-argument case.
juce::OSCMessage message (const juce::String& address) { return juce::OSCMessage (juce::OSCAddressPattern (address)); }

template <typename... Args>
juce::OSCBundle::Element message (const juce::String& address, Args... args)
{
    juce::OSCMessage m { juce::OSCAddressPattern (address) };
    (m.addArgument (juce::OSCArgument (args)), ...);
    return m;
}

// Elements may themselves be bundles, which is how the nested and too-deep cases are built.
juce::OSCBundle bundleOf (std::initializer_list<juce::OSCBundle::Element> elements)
{
    juce::OSCBundle bundle;
    for (const auto& e : elements)
        bundle.addElement (e);
    return bundle;
}
} // namespace

TEST_F (OscInput, AcceptedValuesReachTheirParametersSnapped)
{
    // Raising high to 5000 puts the "low one below its high" value of 4999 just inside the rule.
    rig.setPlain ("spec/freq/high", 5000.0f);

    struct Case
    {
        const char* name;
        juce::OSCBundle::Element packet;
        const char* id;
        float expectedPlain;
    };
    // For example, 2504 snaps to 2500, and a value slightly above 30000 is kept at 30000. Choices
    // count from one, so int 4 becomes index 3 and 2.000001 becomes index 1. mode 2 is refused, so
    // mode stays at 0.
    const Case cases[] {
        { "float", message ("/wek/scop/time", 2500.0f), "scop/time", 2500.0f },
        { "int32", message ("/wek/scop/time", (juce::int32) 3000), "scop/time", 3000.0f },
        { "snapped to the step", message ("/wek/scop/time", 2504.0f), "scop/time", 2500.0f },
        { "within m above the end", message ("/wek/scop/time", 30000.02f), "scop/time", 30000.0f },
        { "further arguments ignored", message ("/wek/scop/time", 1200.0f, juce::String ("x")), "scop/time", 1200.0f },
        { "choice 4 is the fourth", message ("/wek/spec/freq/fft-size", (juce::int32) 4), "spec/freq/fft-size", 3.0f },
        { "choice within m of 2", message ("/wek/spec/freq/fft-size", 2.000001f), "spec/freq/fft-size", 1.0f },
        { "integer", message ("/wek/spec/freq/graph-opacity", (juce::int32) 37), "spec/freq/graph-opacity", 37.0f },
        { "bool off", message ("/wek/spec/freq/filled", 0.0f), "spec/freq/filled", 0.0f },
        { "low one below its high", message ("/wek/spec/freq/low", 4999.0f), "spec/freq/low", 4999.0f },
        { "crossover between its neighbours", message ("/wek/scop/cross-3", 1000.0f), "scop/cross-3", 1000.0f },
        { "top crossover has no upper limit", message ("/wek/scop/cross-5", 20000.0f), "scop/cross-5", 20000.0f },
        { "bottom crossover has no lower limit", message ("/wek/scop/cross-1", 20.0f), "scop/cross-1", 20.0f },
        { "module 2 is the correlation page", message ("/wek/module", (juce::int32) 2), "module", 1.0f },
        { "spec/view 2 is the map", message ("/wek/spec/view", 2.0f), "spec/view", 1.0f },
        { "corr/mode 3 is SIGNED", message ("/wek/corr/mode", (juce::int32) 3), "corr/mode", 2.0f },
        { "mode 2 asks for offline, refused without ARA or REAPER", message ("/wek/mode", (juce::int32) 2), "mode", 0.0f },
        { "nested bundle", bundleOf ({ bundleOf ({ message ("/wek/scop/time", 700.0f) }) }), "scop/time", 700.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (sender.send (c.packet));
        // Waiting on the sentinel ensures this case's packet has been handled before its parameter
        // is read.
        settle();
        EXPECT_NEAR (rig.plain (c.id), c.expectedPlain, 1.0e-2f);
    }
}

TEST_F (OscInput, ASetValueIsOneCompleteGesture)
{
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        int begins = 0, ends = 0, changes = 0;
        void parameterValueChanged (int, float) override { ++changes; }
        // Counts a begin or an end depending on `starting`.
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    } counter;

    auto& time = rig.parameter ("scop/time");
    time.addListener (&counter);
    ASSERT_TRUE (sender.send (juce::OSCMessage ("/wek/scop/time", 4000.0f)));
    settle();
    // Removed before the assertions, and before counter goes out of scope at the end of the test.
    time.removeListener (&counter);

    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    // One message gives exactly one begin, one value change and one end.
    EXPECT_EQ (counter.changes, 1);
}

// Every refused message is dropped silently: no parameter other than the sentinel moves.
TEST_F (OscInput, RefusedMessagesChangeNothing)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // A four-byte blob, used as a non-numeric argument type.
    juce::MemoryBlock blob ("\x00\x00\x10\x00", 4);

    // Deeper than the reader allows, around a message that would otherwise be accepted.
    juce::OSCBundle tooDeep = bundleOf ({ message ("/wek/scop/time", 2500.0f) });
    // The loop adds maxBundleDepth wrappers to the first bundle, so the message ends up
    // maxBundleDepth + 1 bundles deep, one past the limit.
    for (int level = 1; level < wek::osc::OscPacketReader::maxBundleDepth + 1; ++level)
        tooDeep = bundleOf ({ tooDeep });

    struct Case
    {
        const char* name;
        juce::OSCBundle::Element packet;
    };
    // Refusals include the range edges. 30000.1 is refused while 30000.02 was accepted, and
    // choices 0 and 7 fall outside the accepted range starting at 1. Off-step and NaN or infinite
    // values are refused too, as are values that would break an ordering rule: low at least 1
    // below high, and a crossover kept between its neighbours.
    const Case cases[] {
        { "prefix in capitals", message ("/WEK/scop/time", 2500.0f) },
        { "ID in capitals", message ("/wek/SCOP/TIME", 2500.0f) },
        { "no prefix", message ("/scop/time", 2500.0f) },
        { "empty ID", message ("/wek/", 1.0f) },
        { "wildcard", message ("/wek/scop/tim?", 2500.0f) },
        { "assigned nowhere", message ("/wek/scop/opacity", 50.0f) },
        { "names no parameter", message ("/wek/scop/nothing", 1.0f) },
        { "no argument", message ("/wek/scop/time") },
        { "string argument", message ("/wek/scop/time", juce::String ("2500")) },
        { "blob argument", message ("/wek/scop/time", blob) },
        { "string before a float", message ("/wek/scop/time", juce::String ("x"), 2500.0f) },
        { "colour argument", message ("/wek/scop/time", juce::OSCColour::fromInt32 (2500)) },
        { "NaN", message ("/wek/scop/time", nan) },
        { "infinity", message ("/wek/scop/time", inf) },
        { "minus infinity", message ("/wek/scop/time", -inf) },
        { "0.1 above the range", message ("/wek/scop/time", 30000.1f) },
        { "below the range", message ("/wek/scop/time", 5.0f) },
        { "choice 0", message ("/wek/spec/freq/fft-size", (juce::int32) 0) },
        { "choice past the last", message ("/wek/spec/freq/fft-size", (juce::int32) 7) },
        { "choice between two", message ("/wek/spec/freq/fft-size", 2.5f) },
        { "integer off step", message ("/wek/spec/freq/graph-opacity", 50.5f) },
        { "bool half", message ("/wek/spec/freq/filled", 0.5f) },
        { "low less than 1 below its high", message ("/wek/spec/freq/low", 19999.5f) },
        { "high less than 1 above its low", message ("/wek/spec/freq/high", 20.5f) },
        { "crossover on its lower neighbour plus 1", message ("/wek/scop/cross-3", 524.0f) },
        { "crossover on its upper neighbour minus 1", message ("/wek/scop/cross-3", 4999.0f) },
        { "top crossover below its neighbour", message ("/wek/scop/cross-5", 5000.5f) },
        { "module off step", message ("/wek/module", 2.5f) },
        { "nested bundles of refused messages",
          bundleOf ({ bundleOf ({ message ("/wek/scop/time", nan), message ("/WEK/scop/time", 1.0f) }),
                      message ("/wek/spec/freq/fft-size", (juce::int32) 9) }) },
        { "bundles nested too deep", tooDeep },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Taken per case, so a change made by any single case is caught.
        const auto before = unrelatedValues();
        ASSERT_TRUE (sender.send (c.packet));
        settle();
        EXPECT_EQ (unrelatedValues(), before);
    }

    // A datagram that is not OSC at all, and one cut short.
    const auto before = unrelatedValues();
    // Raw bytes skip the OSC encoder, so neither datagram is well-formed. The single settle after
    // both shows they were read and dropped.
    ASSERT_TRUE (sender.sendRaw (juce::MemoryBlock ("/wek/scop/time\0\0,f\0\0E", 20)));
    ASSERT_TRUE (sender.sendRaw (juce::MemoryBlock ("garbage!", 8)));
    settle();
    EXPECT_EQ (unrelatedValues(), before);
}

// A loopback output host is reached on 127.0.0.1 and on each of its own addresses, from any
// loopback source: 127.0.1.1 is what many systems resolve the machine's own name to, and a
// controller sending there has its datagrams leave from 127.0.0.1.
TEST_F (OscInput, ALoopbackHostIsReachableOnEachOfItsAddressesFromAnyLoopbackSender)
{
    ASSERT_TRUE (rig.controller().applySettings (rig.settings (feedback.port(), "127.0.1.1")));

    struct Case
    {
        const char* from;
        const char* to;
    };
    // Each pair is a source address and a destination address, covering both host addresses and a
    // loopback source that is neither of them.
    const Case cases[] { { "127.0.1.1", "127.0.1.1" }, { "127.0.0.1", "127.0.1.1" }, { "127.0.0.2", "127.0.0.1" }, { "127.0.1.1", "127.0.0.1" } };

    float value = 1000.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " -> " << c.to);
        value += 500.0f;
        LoopbackSender controller (rig.inputPort, c.from, c.to);
        ASSERT_TRUE (controller.send (juce::OSCMessage ("/wek/scop/time", value)));
        // Allows 3000 ms for each source and destination pair.
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (rig.plain ("scop/time") - value) < 1.0e-3f; }, 3000));
    }
    // None of these loopback senders may be counted as refused.
    EXPECT_EQ (rig.controller().getRefusedSenderCount(), 0u);

    // A host name is resolved once, when the settings are applied.
    ASSERT_TRUE (rig.controller().applySettings (rig.settings (feedback.port(), " localhost ")));
    // The applied host is stored trimmed.
    EXPECT_EQ (rig.controller().getAppliedSettings().outputHost, "localhost");
    ASSERT_TRUE (sender.send (juce::OSCMessage ("/wek/scop/time", 4500.0f)));
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (rig.plain ("scop/time") - 4500.0f) < 1.0e-3f; }));
}

// Success is never reported for a receiver the host cannot reach: when one of the addresses the
// host needs is held by another socket, applying fails and the previous receiver stays.
TEST_F (OscInput, AnAddressOfTheHostThatCannotBeBoundFailsTheSettings)
{
    const auto port = freeLoopbackPort();
    juce::DatagramSocket holder (false);
    ASSERT_TRUE (holder.bindToPort (port, "127.0.1.1"));

    auto wanted = rig.settings (feedback.port(), "127.0.1.1");
    wanted.inputPort = port;
    EXPECT_FALSE (rig.controller().applySettings (wanted));
    EXPECT_EQ (rig.controller().getAppliedSettings().inputPort, rig.inputPort);
    EXPECT_EQ (rig.controller().getAppliedSettings().outputHost, "127.0.0.1");

    // The previous receiver still works.
    ASSERT_TRUE (rig.controller().isReceiverConnected());
    ASSERT_TRUE (sender.send (juce::OSCMessage ("/wek/scop/time", 3500.0f)));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (rig.plain ("scop/time") - 3500.0f) < 1.0e-3f; }));
}

// Which addresses the port is bound on and whose datagrams are taken, per kind of output host. A
// remote host listens on every interface, so it is checked here without opening such a socket.
TEST (OscReceiverAddresses, BindAndSenderRulesPerHost)
{
    // The 192.0.2.x addresses are from a range set aside for documentation, so they stand for a
    // remote host that cannot be reached.
    const juce::StringArray loopback { "127.0.1.1" }, local { "127.0.0.1" }, remote { "192.0.2.7", "192.0.2.8" };

    EXPECT_EQ (OscReceiver::bindAddressesFor (loopback), juce::StringArray ("127.0.0.1", "127.0.1.1"));
    EXPECT_EQ (OscReceiver::bindAddressesFor (local), juce::StringArray ("127.0.0.1"));
    // A single empty address means binding on every interface. Any non-loopback address in the
    // list leads to this, even mixed with 127.0.0.1.
    EXPECT_EQ (OscReceiver::bindAddressesFor (remote), juce::StringArray (juce::String()));
    EXPECT_EQ (OscReceiver::bindAddressesFor ({ "127.0.0.1", "192.0.2.7" }), juce::StringArray (juce::String()));

    struct Case
    {
        const juce::StringArray& host;
        const char* sender;
        bool accepted;
    };
    // A loopback host accepts any 127.x sender. A remote host accepts only its own resolved
    // addresses, so loopback and empty senders are refused.
    const Case cases[] {
        { loopback, "127.0.1.1", true }, { loopback, "127.0.0.1", true }, { loopback, "127.200.3.4", true },
        { loopback, "192.0.2.7", false }, { local, "127.0.0.5", true }, { local, "10.0.0.1", false },
        { remote, "192.0.2.7", true }, { remote, "192.0.2.8", true }, { remote, "192.0.2.9", false },
        { remote, "127.0.0.1", false }, { remote, "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.host.joinIntoString (",") << " <- " << c.sender);
        EXPECT_EQ (OscReceiver::acceptsSender (c.host, c.sender), c.accepted);
    }
}

// A bundle's elements are handled in order: the report comes before the new value.
TEST_F (OscInput, BundleWithRequestAndValueDoesBothInOrder)
{
    // The first full report, with the starting value 10000, has to arrive before the mark is
    // taken.
    ASSERT_GE (feedback.waitFor ("/wek/scop/time", 0, 10000.0f), 0);
    const auto mark = feedback.messages.size();

    // The request comes first in the bundle and the new value second.
    ASSERT_TRUE (sender.send (bundleOf ({ message ("/wek/request"), message ("/wek/scop/time", 2500.0f) })));
    const auto report = feedback.waitFor ("/wek/scop/time", mark, 10000.0f);
    ASSERT_GE (report, 0);
    // The search for 2500 starts just past the report, so finding it proves the report arrived
    // first.
    const auto update = feedback.waitFor ("/wek/scop/time", (size_t) report + 1, 2500.0f);
    EXPECT_GT (update, report);
    EXPECT_GE (feedback.waitFor ("/wek/spec/freq/fft-size", mark), 0) << "the request reports unchanged parameters too";
}
