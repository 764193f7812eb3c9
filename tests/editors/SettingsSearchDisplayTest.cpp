// On a real X display: presses reach the search through the framework's own event dispatch, and
// the slots panel's copy reaches the system clipboard.
#include "DisplayTestSupport.h"

#include "processor/PluginProcessor.h"
#include "settings/SettingsSearch.h"
#include "settings/SlotsPanel.h"

namespace
{
using wek::test::DesktopWindow;
using wek::test::pump;

/** Presses and releases the left button at a point of the window through its peer. */
void clickThroughPeer (juce::Component& window, juce::Point<int> at)
{
    // Sends a press and, 10 ms later, a release at the same point through the window's peer, so
    // the events pass through JUCE's own hit-testing and dispatch instead of going straight to one
    // component.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto position = at.toFloat();
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                            0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, 0.0f, now + 10);
}

// Pressing a button tile keeps the edit. Presses on a plain component, on one marked
// emptyEditorBackground and on empty window space end the edit, but only after the message loop
// runs, not during the press.
TEST (SettingsSearchDisplay, BackgroundPressesEndTheEditOnceTheyAreProcessedAndTilePressesKeepIt)
{
    WEK_REQUIRE_DISPLAY();
    DesktopWindow desktop;
    wek::ui::SettingsSearch search;
    juce::Component background, marked;
    juce::TextButton tile ("TILE");
    marked.getProperties().set ("emptyEditorBackground", true);
    for (auto* c : std::initializer_list<juce::Component*> { &search, &background, &marked, &tile })
        desktop.window.addAndMakeVisible (*c);
    search.setBounds (10, 10, 200, 24);
    background.setBounds (10, 100, 50, 50);
    marked.setBounds (70, 100, 50, 50);
    tile.setBounds (130, 100, 50, 50);

    search.beginEdit();
    clickThroughPeer (desktop.window, { 150, 120 });
    pump();
    EXPECT_TRUE (search.isEditing());

    for (auto at : { juce::Point<int> { 30, 120 }, juce::Point<int> { 90, 120 }, juce::Point<int> { 300, 250 } })
    {
        search.beginEdit();
        clickThroughPeer (desktop.window, at);
        EXPECT_TRUE (search.isEditing());   // not during the press
        pump();
        EXPECT_FALSE (search.isEditing()) << at.toString();
    }

    // An edit that ended and began again before the posted end ran is left alone.
    search.beginEdit();
    clickThroughPeer (desktop.window, { 30, 120 });
    search.finishEdit();
    search.beginEdit();
    pump();
    EXPECT_TRUE (search.isEditing());
    search.finishEdit();
}

// The idle field holds text but does not take keyboard focus by itself. A click focuses it, starts
// an edit, lists the single matching tile at once and selects all 3 characters.
TEST (SettingsSearchDisplay, AClickOnTheIdleFieldBeginsAnEditWithTheWholeTextSelected)
{
    WEK_REQUIRE_DISPLAY();
    DesktopWindow desktop;
    wek::ui::SettingsSearch search;
    juce::TextButton tile ("FFT-SIZE");
    desktop.window.addAndMakeVisible (search);
    desktop.window.addAndMakeVisible (tile);
    search.setBounds (10, 10, 300, 160);
    tile.setBounds (10, 200, 80, 80);
    search.resultsProvider = [&]
    {
        std::vector<wek::ui::SettingsSearch::Result> results;
        wek::ui::SettingsSearch::appendControls (results, tile, "ROW", wek::ui::SettingsSearch::Page::panel);
        return results;
    };
    // Passing false sends no text-change message, so no search runs before the click.
    static_cast<juce::TextEditor&> (search.getInput()).setText ("fft", false);
    EXPECT_FALSE (search.getInput().getWantsKeyboardFocus());

    clickThroughPeer (desktop.window, { 60, 20 });
    // Focus arrives through the dispatch loop, so the test pumps until the input has it.
    ASSERT_TRUE (wek::test::pumpUntil ([&] { return search.getInput().hasKeyboardFocus (false); }));
    EXPECT_TRUE (search.isEditing());
    EXPECT_EQ (search.getNumResults(), 1);   // the kept text lists its hits at once
    EXPECT_EQ (search.getInput().getHighlightedRegion(), juce::Range<int> (0, 3));

    // Return chooses the only hit; the edit ends and the field gives the focus away.
    juce::KeyPress returnKey (juce::KeyPress::returnKey);
    search.getInput().keyPressed (returnKey);
    EXPECT_FALSE (search.isEditing());
    EXPECT_FALSE (search.getInput().hasKeyboardFocus (false));
}

// A ctrl+left click on a row whose slot holds spec/freq/slope copies "/wek/spec/freq/slope" to the
// system clipboard. The clipboard is primed with other text first, so a stale value cannot pass.
TEST (SettingsSearchDisplay, SlotCopyReachesTheSystemClipboard)
{
    WEK_REQUIRE_DISPLAY();
    DesktopWindow desktop;
    PluginProcessor processor;
    SlotsPanel panel (*processor.hostSlots);
    desktop.window.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 400, panel.getHeight());
    processor.hostSlots->assign (0, "spec/freq/slope");
    juce::SystemClipboard::copyTextToClipboard ("before");

    auto& row = panel.getRow (0);
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const juce::Point<float> at { 200.0f, 40.0f };
    // Each event is built directly on the row with the press point as its own position. The events
    // go straight to mouseDown and mouseUp, and the message loop is pumped before the clipboard is
    // read.
    const auto event = [&] { return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f,
                                                      0.0f, 0.0f, &row, &row, juce::Time::getCurrentTime(), at,
                                                      juce::Time::getCurrentTime(), 1, false); };
    row.mouseDown (event());
    row.mouseUp (event());
    pump();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "/wek/spec/freq/slope");
}
} // namespace
