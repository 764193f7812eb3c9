/*
 * Tests the OSC settings panel over a real processor and OSC controller: switching OSC on and off,
 * checking ports and hosts, the throttled port-busy probe, the inline value editor, and the
 * layout. The fixture gives the panel a clock that reads the test's now, so the probe interval is
 * driven by moving that value and calling refresh, not by waiting. Tiles are reached through
 * OscPanelTestAccess and driven by calling their click and step callbacks directly. Results are
 * read back from the processor's stored settings, the controller's receiver and probe time, and
 * the tiles' texts.
 */
#include "OscTestSupport.h"

#include "remote/OscPanel.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace wek::test::osc;

// Returns the panel's tiles and editor by reference, so tests can press, read and type into them
// without mouse events.
struct OscPanelTestAccess
{
    static wek::ui::NumericValueBox& enableTile (OscPanel& p) { return p.enableTile; }
    static ControlButton& statusTile (OscPanel& p) { return p.statusTile; }
    static ControlButton& inputPortTile (OscPanel& p) { return p.inputPortTile; }
    static ControlButton& outputPortTile (OscPanel& p) { return p.outputPortTile; }
    static ControlButton& hostTile (OscPanel& p) { return p.hostTile; }
    static juce::TextEditor& editor (OscPanel& p) { return p.editor; }
};

namespace
{
using Access = OscPanelTestAccess;

/** The section over a real processor and controller, with a clock the test moves. */
class OscSection : public ::testing::Test
{
protected:
    OscSection()
    {
        // The bounds make the panel lay out its tiles, which the layout and editor-bounds checks
        // rely on; every opening and closing of an edit is recorded in order.
        panel.setBounds (0, 0, OscPanel::sectionWidth, OscPanel::sectionHeight);
        panel.onEditingChanged = [this] (bool editing) { editingEvents.push_back (editing); };
    }

    OscSettings stored() const { return rig.processor->getOscSettings(); }
    juce::String status() { return Access::statusTile (panel).getButtonText(); }
    juce::String enableText() { return Access::enableTile (panel).valueText(); }
    // One step of +1 on the enable tile, as one press of it; each call flips OSC on or off.
    void pressEnable() { Access::enableTile (panel).onStep (1); }

    /** Stores settings with OSC off and the rig's input port, so nothing listens yet. */
    void storeOffOnRigPort()
    {
        // 9001 becomes the output port; the input port stays the rig's own free port.
        auto s = rig.settings (9001);
        s.enabled = false;
        ASSERT_TRUE (rig.processor->setOscSettings (s));
    }

    /** Types text into the open editor as a user would (through its input filter) and presses a key. */
    void type (const juce::String& text, const juce::KeyPress& key)
    {
        auto& editor = Access::editor (panel);
        // Selecting all first makes the typed text replace the value already shown.
        editor.selectAll();
        editor.insertTextAtCaret (text);
        editor.keyPressed (key);
        // The editor hands Return and Escape to its owner through the message queue.
        const auto before = editingEvents.size();
        pumpUntil ([&] { return editingEvents.size() > before; }, 2000);
    }

    ProcessorRig rig;
    // The panel's clock; it moves only when a test changes it.
    juce::uint32 now = 100000;
    // Before the panel: its destructor reports the end of an edit still open.
    std::vector<bool> editingEvents;
    // Declared after rig, so the processor it refers to outlives it.
    OscPanel panel { *rig.processor, [this] { return now; } };
};

// parsePort gives 0 for any refused text: spaces around the digits and leading zeros are accepted,
// while signs, hex, inner spaces, letters, 0, values above 65535 and digit runs too long for an
// int are refused.
TEST (OscPanelPorts, OnlyDecimalPortsInRangeAreAccepted)
{
    const struct
    {
        const char* text;
        int port;
    } cases[] { { "9002", 9002 },  { "  9002 ", 9002 }, { "00080", 80 }, { "65535", 65535 }, { "1", 1 },
                { "000000065535", 65535 }, { "9002a", 0 }, { "-1", 0 },  { "+80", 0 },  { "0", 0 },
                { "65536", 0 }, { "", 0 }, { "   ", 0 }, { "99999999999999999999", 0 }, { "80 80", 0 }, { "0x50", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (OscPanel::parsePort (c.text), c.port) << '"' << c.text << '"';
}

TEST_F (OscSection, SwitchingOnWithAFreePortListensAndShowsOnAndFree)
{
    storeOffOnRigPort();
    panel.refresh();
    EXPECT_EQ (enableText(), "OFF");

    pressEnable();

    EXPECT_TRUE (stored().enabled);
    EXPECT_TRUE (rig.controller().isReceiverConnected());
    EXPECT_EQ (enableText(), "ON");
    EXPECT_EQ (status(), "FREE");

    // The receiver really listens: a value sent to the port reaches an assigned parameter.
    rig.assign (0, "unit/compensation");
    LoopbackSender sender { rig.inputPort };
    // The value arrives through the message loop, hence the wait.
    ASSERT_TRUE (sender.send (juce::OSCMessage ("/wek/unit/compensation", 1.0f)));
    EXPECT_TRUE (pumpUntil ([&] { return rig.plain ("unit/compensation") > 0.5f; }));

    pressEnable();
    EXPECT_FALSE (stored().enabled);
    EXPECT_FALSE (rig.controller().isReceiverConnected());
    EXPECT_EQ (enableText(), "OFF");
}

TEST_F (OscSection, ASwitchOnOntoABusyPortStoresNothingAndShowsOffAndBusy)
{
    storeOffOnRigPort();
    juce::DatagramSocket holder (false);
    // Holding the input port first makes the receiver's bind fail, so the switch-on stores
    // nothing.
    ASSERT_TRUE (holder.bindToPort (rig.inputPort, "127.0.0.1"));

    pressEnable();

    EXPECT_FALSE (stored().enabled);
    EXPECT_FALSE (rig.controller().isReceiverConnected());
    EXPECT_EQ (enableText(), "OFF");
    // A full probe interval must pass before a refresh probes again and can show the port as busy.
    now += OscPanel::probeIntervalMs;
    panel.refresh();
    EXPECT_EQ (status(), "BUSY");
}

TEST_F (OscSection, ThePortProbeRunsAtMostOnceASecondAndNeverWhileListening)
{
    storeOffOnRigPort();
    now += OscPanel::probeIntervalMs;
    panel.refresh();
    EXPECT_EQ (status(), "FREE");
    const auto firstProbe = rig.controller().getLastPortProbeMs();
    EXPECT_EQ ((juce::uint32) firstProbe, now);

    juce::DatagramSocket holder (false);
    ASSERT_TRUE (holder.bindToPort (rig.inputPort, "127.0.0.1"));

    // Many refreshes within the second: no probe, so the port still shows as free.
    for (int step = 0; step < 10; ++step)
    {
        // Ten steps of 99 ms add 990 ms, short of a second, so the port taken in the meantime
        // still shows as free.
        now += 99;
        panel.refresh();
    }
    EXPECT_EQ (rig.controller().getLastPortProbeMs(), firstProbe);
    EXPECT_EQ (status(), "FREE");

    // Exactly one interval after the last probe is enough for the next one.
    now = (juce::uint32) firstProbe + OscPanel::probeIntervalMs;
    panel.refresh();
    EXPECT_EQ (status(), "BUSY");
    // Frees the port so the switch-on below can bind it.
    holder.shutdown();

    // Listening on the port: it is ours, so it shows as free and is never probed.
    now += OscPanel::probeIntervalMs;
    pressEnable();
    ASSERT_TRUE (rig.controller().isReceiverConnected());
    const auto probeWhenOn = rig.controller().getLastPortProbeMs();
    for (int step = 0; step < 3; ++step)
    {
        // Fifteen intervals pass while listening, and the probe time does not move.
        now += 5 * OscPanel::probeIntervalMs;
        panel.refresh();
    }
    EXPECT_EQ (rig.controller().getLastPortProbeMs(), probeWhenOn);
    EXPECT_EQ (status(), "FREE");
}

TEST_F (OscSection, ThePortProbeSurvivesTheCounterWrapping)
{
    storeOffOnRigPort();
    // 256 ms before the 32-bit counter wraps.
    now = 0xffffff00u;
    panel.refresh();
    EXPECT_EQ ((juce::uint32) rig.controller().getLastPortProbeMs(), now);
    now += 0x200; // wrapped past zero, 512 ms later: not yet
    panel.refresh();
    EXPECT_EQ ((juce::uint32) rig.controller().getLastPortProbeMs(), 0xffffff00u);
    // In 32-bit arithmetic 0x100 minus 0xffffff00 is 512, so the time across the wrap is read
    // correctly, and one more interval brings the next probe.
    now += OscPanel::probeIntervalMs;
    panel.refresh();
    EXPECT_EQ ((juce::uint32) rig.controller().getLastPortProbeMs(), now);
}

TEST_F (OscSection, AnInputPortHeldElsewhereIsStoredWithOscSwitchedOff)
{
    ASSERT_TRUE (rig.processor->setOscSettings (rig.settings (9001)));
    panel.refresh();
    ASSERT_EQ (enableText(), "ON");

    juce::DatagramSocket holder (false);
    // Port 0 lets the system choose a free port, which the holder then keeps busy.
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    const auto heldPort = holder.getBoundPort();

    // The port is accepted and stored, but because it cannot be listened on, OSC is stored as off.
    EXPECT_TRUE (panel.storeInputPort (juce::String (heldPort)));
    EXPECT_EQ (stored().inputPort, heldPort);
    EXPECT_FALSE (stored().enabled);
    panel.refresh();
    EXPECT_EQ (enableText(), "OFF");
}

TEST_F (OscSection, RefusedTextsStoreNothing)
{
    storeOffOnRigPort();
    const auto before = stored();
    for (const auto* text : { "9002a", "-1", "0", "65536", "" })
    {
        EXPECT_FALSE (panel.storeInputPort (text)) << text;
        EXPECT_FALSE (panel.storeOutputPort (text)) << text;
    }
    EXPECT_FALSE (panel.storeOutputHost (""));
    EXPECT_FALSE (panel.storeOutputHost ("   "));
    // A host of 254 characters is refused, while 253 is stored below.
    EXPECT_FALSE (panel.storeOutputHost (juce::String::repeatedString ("A", 254)));
    // No refused text changed any stored field.
    EXPECT_EQ (stored(), before);

    EXPECT_TRUE (panel.storeOutputHost (juce::String::repeatedString ("A", 253)));
    EXPECT_EQ (stored().outputHost.length(), 253);
}

TEST_F (OscSection, AHostThatDoesNotResolveIsRefusedWhileOscIsOnAndTheAppliedSettingsStay)
{
    ASSERT_TRUE (rig.processor->setOscSettings (rig.settings (9001)));
    const auto before = stored();

    // A name under the reserved .invalid domain never resolves; while OSC is on, the store is
    // refused before anything changes.
    EXPECT_FALSE (panel.storeOutputHost ("NO-SUCH-HOST.INVALID"));

    EXPECT_EQ (stored(), before);
    EXPECT_EQ (rig.controller().getAppliedSettings(), before);
    EXPECT_TRUE (rig.controller().isReceiverConnected());
    panel.refresh();
    EXPECT_EQ (Access::hostTile (panel).valueText(), "127.0.0.1");
}

TEST_F (OscSection, EditingATileStoresWhatIsTypedOnReturnAndNothingOnEscape)
{
    storeOffOnRigPort();
    auto& editor = Access::editor (panel);

    // Opening an edit puts the editor exactly over the tile, holding the tile's current value.
    Access::inputPortTile (panel).onClick();
    ASSERT_EQ (panel.getEditingTile(), &Access::inputPortTile (panel));
    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (editor.getBounds(), Access::inputPortTile (panel).getBounds());
    EXPECT_EQ (editor.getText(), juce::String (rig.inputPort));

    // A press on another value tile keeps the open edit.
    Access::outputPortTile (panel).onClick();
    EXPECT_EQ (panel.getEditingTile(), &Access::inputPortTile (panel));

    type ("4711", juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (panel.getEditingTile(), nullptr);
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (stored().inputPort, rig.inputPort);

    Access::outputPortTile (panel).onClick();
    // The spaces around the number are trimmed, as parsePort does.
    type (" 4711 ", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (stored().outputPort, 4711);
    EXPECT_EQ (Access::outputPortTile (panel).valueText(), "4711");

    // The editor puts what is typed into capitals, so a host is stored as shown.
    Access::hostTile (panel).onClick();
    type ("localhost", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (stored().outputHost, "LOCALHOST");

    // Three edits, each reported as an opening and then a closing.
    EXPECT_EQ (editingEvents, (std::vector<bool> { true, false, true, false, true, false }));
}

TEST_F (OscSection, DestroyingWithAnOpenEditClosesItWithoutStoring)
{
    storeOffOnRigPort();
    // A second panel on the heap, so it can be destroyed while the fixture's panel lives on.
    auto other = std::make_unique<OscPanel> (*rig.processor, [this] { return now; });
    std::vector<bool> events;
    other->onEditingChanged = [&events] (bool e) { events.push_back (e); };
    OscPanelTestAccess::outputPortTile (*other).onClick();
    OscPanelTestAccess::editor (*other).setText ("4711");
    other.reset();
    // 9001 is the output port stored by storeOffOnRigPort; the typed 4711 was dropped.
    EXPECT_EQ (stored().outputPort, 9001);
    EXPECT_EQ (events, (std::vector<bool> { true, false }));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (OscSection, TilesSitWhereTheRowPutsThemAndTheStatusTileIgnoresTheMouse)
{
    // Tiles are 80 px squares with 8 px gaps; the host tile spans 168 px, two tiles and the gap
    // between them.
    EXPECT_EQ (Access::enableTile (panel).getBounds(), juce::Rectangle<int> (0, 0, 80, 80));
    EXPECT_EQ (Access::inputPortTile (panel).getBounds(), juce::Rectangle<int> (88, 0, 80, 80));
    EXPECT_EQ (Access::outputPortTile (panel).getBounds(), juce::Rectangle<int> (176, 0, 80, 80));
    EXPECT_EQ (Access::statusTile (panel).getBounds(), juce::Rectangle<int> (264, 0, 80, 80));
    EXPECT_EQ (Access::hostTile (panel).getBounds(), juce::Rectangle<int> (352, 0, 168, 80));

    bool selfClicks = true, childClicks = true;
    Access::statusTile (panel).getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);
    EXPECT_EQ (Access::enableTile (panel).getName(), "osc.enable");
    EXPECT_EQ (Access::hostTile (panel).getComponentID(), "osc-output-host-value");
    EXPECT_TRUE ((bool) panel.getProperties()["emptyEditorBackground"]);

    // The section paints its whole area in the window background.
    juce::Image image (juce::Image::ARGB, OscPanel::sectionWidth, OscPanel::sectionHeight, true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, true);
    // x 84 lies in the gap between the first two tiles, and x 40 lies inside the enable tile.
    EXPECT_EQ (image.getPixelAt (84, 40), wek::ui::windowBackground);
    EXPECT_NE (image.getPixelAt (40, 40), wek::ui::windowBackground);
}
} // namespace
