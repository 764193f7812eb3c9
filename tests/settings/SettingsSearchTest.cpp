/*
 * Tests the settings search box against a fixed tree of components, then against the real settings
 * panel. Each rig puts a SettingsSearch in a simulated window and feeds it through
 * resultsProvider, which rebuilds the candidate list from the tree with appendControls each time
 * it is called. Typing goes through the text editor's change message, followed by a short run of
 * the message loop, so the box updates as it would for a user. The tests check how titles are
 * cleaned and which components are listed, the keyboard-layout twin of a query, result order, the
 * editing state, keys, clicks and hover. The last rig adds the slots panel's controls as extra
 * results, the way the settings window does.
 */
#include "settings/SettingsSearch.h"

#include "settings/SettingsPanel.h"
#include "settings/SlotsPanel.h"
#include "processor/PluginProcessor.h"
#include "ui/Palette.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Search = wek::ui::SettingsSearch;

// A plain const char* would not be read as UTF-8, so the escaped byte sequences in these tests go
// through CharPointer_UTF8 to become single characters.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

/** A fixed tree of titled components under one row, and a search box over it in a simulated
    window. */
struct SearchRig
{
    // The buttons live in a vector of unique_ptr, so their addresses stay fixed while the vector
    // grows, and the raw pointers kept below stay valid.
    SearchRig()
    {
        const auto addButton = [this] (const juce::String& text, bool visible = true)
        {
            // addChildComponent followed by setVisible lets the same helper create the hidden
            // GHOST button as well as the visible ones.
            auto& b = *buttons.emplace_back (std::make_unique<juce::TextButton> (text));
            tree.addChildComponent (b);
            b.setVisible (visible);
            return &b;
        };
        // The root must be visible: appendControls returns nothing for a hidden root, as the first
        // test checks by hiding it.
        tree.setVisible (true);
        fftSize = addButton ("FFT-SIZE");
        alwaysOnTop = addButton ("ALWAYS\nON TOP");
        tree.addAndMakeVisible (cyrillic);
        // A component without a caption can still be found through its searchTitle property; the
        // test expects that title in its cleaned form.
        cyrillic.getProperties().set ("searchTitle", utf8 ("\xd1\x87\xd0\xb0\xd1\x81\xd1\x82\xd0\xbe\xd1\x82\xd0\xb0")); // частота
        tree.addAndMakeVisible (titledGroup);
        // Because titledGroup has a title, it stands for its whole subtree, so INSIDE GROUP is
        // never listed on its own.
        titledGroup.getProperties().set ("searchTitle", "band group");
        titledGroup.addAndMakeVisible (hiddenByGroup);
        // plainGroup has no title, so the search goes down into it and lists DEPTH-2 at depth two.
        tree.addAndMakeVisible (plainGroup);
        plainGroup.addAndMakeVisible (nested);
        addButton ("GHOST", false);
        // Two buttons with the same text show that equal display texts keep the order of the tree.
        firstAfter = addButton ("AFTER");
        secondAfter = addButton ("AFTER");

        // Each call rebuilds the list from the tree, under the prefix "ROW" on the panel page, so
        // a change to the tree shows on the next query.
        search.resultsProvider = [this]
        {
            std::vector<Search::Result> results;
            Search::appendControls (results, tree, "ROW", Search::Page::panel);
            return results;
        };
        search.onLayoutChanged = [this] { ++layoutChanges; };
        search.onChoose = [this] (Search::Result r) { chosen.push_back (r); };
        // The 300 by 160 area leaves room for four result rows; the key test depends on this
        // through its 120 px viewport.
        window.add (search, { 10, 10, 300, 160 });
    }

    /** Types a whole query into the field as the user would, through its change message. */
    void type (const juce::String& text)
    {
        // setText with the notification flag set fires the editor's change listeners as a
        // keystroke would. The 5 ms dispatch loop lets queued messages reach the search before the
        // test reads its results.
        static_cast<juce::TextEditor&> (search.getInput()).setText (text, true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // Display texts of the current results, in the order the box lists them.
    std::vector<juce::String> shown() const
    {
        std::vector<juce::String> texts;
        for (const auto& r : search.getResults())
            texts.push_back (r.displayText);
        return texts;
    }

    // Members are built in declaration order, so the environment must come before the window that
    // is built from it.
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment, { 0, 0, 400, 300 } };
    juce::Component tree, cyrillic, titledGroup, plainGroup;
    juce::TextButton hiddenByGroup { "INSIDE GROUP" }, nested { "DEPTH-2" };
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    // Non-owning pointers into objects owned by buttons, set in the constructor.
    juce::TextButton *fftSize = nullptr, *alwaysOnTop = nullptr, *firstAfter = nullptr, *secondAfter = nullptr;
    Search search;
    // One entry for each onChoose call, in call order.
    std::vector<Search::Result> chosen;
    int layoutChanges = 0;
};

//==============================================================================
TEST (SettingsSearch, TitlesAreCleanedAndTitledComponentsStandForTheirSubtree)
{
    // Calls appendControls directly, with no search box in between, so the order seen is the
    // tree's own order. It is depth first: GHOST and INSIDE GROUP are absent, and DEPTH 2 comes
    // between BAND GROUP and the AFTER buttons.
    SearchRig rig;
    std::vector<Search::Result> results;
    Search::appendControls (results, rig.tree, "ROW", Search::Page::slots);

    const std::vector<std::pair<juce::String, juce::Component*>> expected {
        { "FFT SIZE", rig.fftSize },           { "ALWAYS ON TOP", rig.alwaysOnTop },
        { utf8 ("\xd0\xa7\xd0\x90\xd0\xa1\xd0\xa2\xd0\x9e\xd0\xa2\xd0\x90"), &rig.cyrillic },
        { "BAND GROUP", &rig.titledGroup },    { "DEPTH 2", &rig.nested },
        { "AFTER", rig.firstAfter },           { "AFTER", rig.secondAfter },
    };
    // Cleaning turns hyphens and line breaks into single spaces and upper-cases the text:
    // "FFT-SIZE" becomes "FFT SIZE" and "band group" becomes "BAND GROUP". The display text adds
    // "ROW / " in front of it.
    ASSERT_EQ (results.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (results[i].matchText, expected[i].first) << i;
        EXPECT_EQ (results[i].displayText, "ROW / " + expected[i].first) << i;
        EXPECT_EQ (results[i].component.get(), expected[i].second) << i;
        EXPECT_EQ (results[i].page, Search::Page::slots);
        EXPECT_FALSE (results[i].scrollToTop);
    }

    // Hiding the root hides every descendant from the search, so the list stays empty.
    rig.tree.setVisible (false);
    results.clear();
    Search::appendControls (results, rig.tree, "ROW", Search::Page::panel);
    EXPECT_TRUE (results.empty());
}

TEST (SettingsSearch, TwinMapsEachKeyToTheOtherLayout)
{
    // Each key of the Latin layout, punctuation keys included, maps to exactly one character of
    // the other layout, in the order of the keyboard rows.
    EXPECT_EQ (Search::twinQuery ("`QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,."),
               utf8 ("\xd0\x81\xd0\x99\xd0\xa6\xd0\xa3\xd0\x9a\xd0\x95\xd0\x9d\xd0\x93\xd0\xa8\xd0\xa9\xd0\x97\xd0\xa5\xd0\xaa"
                     "\xd0\xa4\xd0\xab\xd0\x92\xd0\x90\xd0\x9f\xd0\xa0\xd0\x9e\xd0\x9b\xd0\x94\xd0\x96\xd0\xad\xd0\xaf\xd0\xa7"
                     "\xd0\xa1\xd0\x9c\xd0\x98\xd0\xa2\xd0\xac\xd0\x91\xd0\xae"));
    EXPECT_EQ (Search::twinQuery (utf8 ("\xd0\xa4\xd0\xab\xd0\x92")), "ASD");   // ФЫВ
    EXPECT_EQ (Search::twinQuery ("A1 -/"), utf8 ("\xd0\xa4" "1 -/"));            // digits and others stay
}

// One query and the display texts it should list, in order; an empty list means the box shows
// nothing.
struct MatchCase
{
    const char* query;
    std::vector<const char*> expected;
};

// Matching is by substring of the cleaned title or of the query's twin; leading and trailing
// spaces are dropped, and so are the query's hyphens and line breaks. The action row comes first
// whenever it matches. The other rows are sorted by display text, and duplicates are kept: "t"
// lists AFTER, AFTER, ALWAYS ON TOP, DEPTH 2, FFT SIZE.
TEST (SettingsSearch, QueriesMatchCleanedTitlesOrTheirTwinAndListInOrder)
{
    const char* action = "ACTION / SCROLL TO TOP";
    const std::vector<MatchCase> cases {
        { "fft-size", { "ROW / FFT SIZE" } },   // case and the hyphen of a caption typed as shown
        { "FFT\nSIZE", { "ROW / FFT SIZE" } },
        { "  size  ", { "ROW / FFT SIZE" } },
        { "depth-2", { "ROW / DEPTH 2" } },
        { "xfcnjnf", { "ROW / \xd0\xa7\xd0\x90\xd0\xa1\xd0\xa2\xd0\x9e\xd0\xa2\xd0\x90" } },   // typed on the Latin layout
        { "\xd1\x87\xd0\xb0\xd1\x81", { "ROW / \xd0\xa7\xd0\x90\xd0\xa1\xd0\xa2\xd0\x9e\xd0\xa2\xd0\x90" } },
        { "\xd0\xa9\xd0\xa9", { } },   // neither ЩЩ nor its twin OO is in a title
        { "\xd1\x84", { "ROW / AFTER", "ROW / AFTER", "ROW / ALWAYS ON TOP", "ROW / BAND GROUP" } }, // Ф is A
        { "t", { action, "ROW / AFTER", "ROW / AFTER", "ROW / ALWAYS ON TOP", "ROW / DEPTH 2", "ROW / FFT SIZE" } },
        { "top", { action, "ROW / ALWAYS ON TOP" } },
        { "up", { action, "ROW / BAND GROUP" } },
        { "\xd0\xb5", { action, "ROW / AFTER", "ROW / AFTER", "ROW / ALWAYS ON TOP", "ROW / DEPTH 2", "ROW / FFT SIZE" } },
        { "tops", { } },
        { "ups", { } },
        { "inside group", { } },   // hidden under a titled component
        { "ghost", { } },          // hidden
        { "", { } },
        { "   ", { } },
        { "zzz", { } },
    };

    SearchRig rig;
    // A box that is not editing lists nothing, so an edit must begin before any query is typed.
    rig.search.beginEdit();
    for (const auto& c : cases)
    {
        rig.type (utf8 (c.query));
        std::vector<juce::String> expected;
        for (auto* e : c.expected)
            expected.push_back (utf8 (e));
        EXPECT_EQ (rig.shown(), expected) << "query '" << c.query << "'";
        EXPECT_EQ (rig.search.getViewport().isVisible(), ! expected.empty()) << c.query;
        // Each row is 24 px high and is followed by an 8 px gap, except the last. Two rows give 32
        // * 2 - 8 = 56, and no rows give 0.
        EXPECT_EQ (rig.search.getCanvas().getHeight(), expected.empty() ? 0 : 32 * (int) expected.size() - 8) << c.query;
    }
}

// Of the six results for "T", the first is the scroll-to-top action. It matches as "UP", carries
// no component and belongs to the panel page. The two AFTER rows keep their tree order.
TEST (SettingsSearch, EqualTextsKeepCandidateOrderAndTheActionCarriesNoComponent)
{
    SearchRig rig;
    rig.search.beginEdit();
    rig.type ("T");
    const auto& r = rig.search.getResults();
    ASSERT_EQ (r.size(), 6u);
    EXPECT_TRUE (r[0].scrollToTop);
    EXPECT_EQ (r[0].matchText, "UP");
    EXPECT_EQ (r[0].component.get(), nullptr);
    EXPECT_EQ (r[0].page, Search::Page::panel);
    EXPECT_EQ (r[1].component.get(), rig.firstAfter);
    EXPECT_EQ (r[2].component.get(), rig.secondAfter);
}

// Typing while idle stores the text but lists nothing. Beginning an edit twice reports editing
// only once; the editing vector below shows true, false, true across two begins and one finish.
TEST (SettingsSearch, OnlyAnEditListsResultsAndTheTextSurvivesIt)
{
    SearchRig rig;
    std::vector<bool> editing;
    rig.search.onEditingChanged = [&] (bool on) { editing.push_back (on); };
    rig.type ("after");
    EXPECT_EQ (rig.search.getNumResults(), 0);   // idle: typing from elsewhere lists nothing

    rig.search.beginEdit();
    rig.search.beginEdit();
    EXPECT_EQ (rig.search.getNumResults(), 2);
    EXPECT_TRUE (rig.search.getInput().getWantsKeyboardFocus());

    // Finishing clears the results, hides the list and stops taking keyboard focus, but keeps the
    // typed text, so the next beginEdit lists the same two results again.
    rig.search.finishEdit();
    EXPECT_EQ (rig.search.getNumResults(), 0);
    EXPECT_FALSE (rig.search.getViewport().isVisible());
    EXPECT_FALSE (rig.search.getInput().getWantsKeyboardFocus());
    EXPECT_EQ (rig.search.getInput().getText(), "after");

    rig.search.beginEdit();
    EXPECT_EQ (rig.search.getNumResults(), 2);
    EXPECT_EQ (editing, (std::vector<bool> { true, false, true }));

    // With no provider, a new query lists nothing.
    rig.search.resultsProvider = nullptr;
    rig.type ("after ");
    EXPECT_EQ (rig.search.getNumResults(), 0);
}

TEST (SettingsSearch, KeysMoveTheSelectionAndScrollExactlyIntoView)
{
    SearchRig rig;
    rig.search.beginEdit();
    rig.type ("T");   // six results; the box shows four rows in 120 px
    auto& viewport = rig.search.getViewport();
    // 120 px is four rows of 32 px less the last row's 8 px gap.
    ASSERT_EQ (viewport.getHeight(), 120);
    const auto key = [&] (int code, juce::ModifierKeys mods = {}) { return rig.search.handleKey (juce::KeyPress (code, mods, 0)); };

    // Up from no selection goes to row 5. It scrolls just enough to bring the row's bottom, 5 * 32
    // + 24 = 184, to the bottom of the 120 px view, which puts the view at 64.
    EXPECT_TRUE (key (juce::KeyPress::upKey));
    EXPECT_EQ (rig.search.getSelectedIndex(), 5);   // from none to the last row
    EXPECT_EQ (viewport.getViewPositionY(), 5 * 32 + 24 - 120);
    EXPECT_TRUE (key (juce::KeyPress::upKey));
    EXPECT_TRUE (key (juce::KeyPress::upKey));
    EXPECT_TRUE (key (juce::KeyPress::upKey));
    // Rows 4, 3 and 2 already lie within the view from 64 to 184, so the position stays at 64.
    EXPECT_EQ (rig.search.getSelectedIndex(), 2);
    EXPECT_EQ (viewport.getViewPositionY(), 64);    // the row's top
    // Up stops at row 0 and does not wrap.
    for (int i = 0; i < 10; ++i)
        key (juce::KeyPress::upKey);
    EXPECT_EQ (rig.search.getSelectedIndex(), 0);
    EXPECT_EQ (viewport.getViewPositionY(), 0);

    for (int i = 0; i < 3; ++i)
        key (juce::KeyPress::downKey);
    // Row 3 ends at 3 * 32 + 24 = 120, which still fits in the view from 0 to 120. Row 4 ends at
    // 152, so the view moves to 32.
    EXPECT_EQ (viewport.getViewPositionY(), 0);     // row 3 still fits
    key (juce::KeyPress::downKey);
    EXPECT_EQ (rig.search.getSelectedIndex(), 4);
    EXPECT_EQ (viewport.getViewPositionY(), 4 * 32 + 24 - 120);

    // Arrows or Return with a modifier, and plain characters, are not handled, so the editor can
    // take them. Shift+Escape is handled, yet editing goes on.
    EXPECT_FALSE (key (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (key (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (key ('a'));
    EXPECT_TRUE (key (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (rig.search.isEditing());

    // Return chooses the selected row, here row 4 (DEPTH 2), and ends the edit.
    EXPECT_TRUE (key (juce::KeyPress::returnKey));
    ASSERT_EQ (rig.chosen.size(), 1u);
    EXPECT_EQ (rig.chosen[0].component.get(), &rig.nested);   // row 4: DEPTH 2
    EXPECT_FALSE (rig.search.isEditing());
}

// Return on an empty list is handled but chooses nothing and keeps editing. choose(0) with no
// results is ignored.
TEST (SettingsSearch, ReturnWithoutSelectionChoosesTheFirstAndAnEmptyListChoosesNothing)
{
    SearchRig rig;
    rig.search.beginEdit();
    rig.type ("zzz");
    EXPECT_TRUE (rig.search.handleKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (rig.chosen.empty());
    EXPECT_TRUE (rig.search.isEditing());
    rig.search.choose (0);
    EXPECT_TRUE (rig.chosen.empty());

    // With results but no selection, Return chooses row 0; for "top" that is the scroll-to-top
    // action.
    rig.type ("top");
    EXPECT_TRUE (rig.search.handleKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_EQ (rig.chosen.size(), 1u);
    EXPECT_TRUE (rig.chosen[0].scrollToTop);
}

// Only a left-button release without a drag, inside a row, chooses. The gap at y = 28 lies between
// row 0 (0..23) and row 1 (32..55).
TEST (SettingsSearch, ClicksChooseARowButNotInGapsOrWithTheRightButtonOrAfterADrag)
{
    SearchRig rig;
    rig.search.beginEdit();
    rig.type ("after");   // two rows: 0..23 and 32..55
    auto& canvas = rig.search.getCanvas();
    const auto up = [&] (float y, juce::ModifierKeys mods, bool dragged)
    { canvas.mouseUp (wek::test::mouseEventAt (canvas, { 20.0f, y }, mods, 1, dragged, { 20.0f, y })); };

    up (28.0f, juce::ModifierKeys::leftButtonModifier, false);   // the gap
    up (40.0f, juce::ModifierKeys::rightButtonModifier, false);
    up (40.0f, juce::ModifierKeys::leftButtonModifier, true);
    EXPECT_TRUE (rig.chosen.empty());
    EXPECT_TRUE (rig.search.isEditing());

    // y = 40 is inside row 1, the second AFTER button.
    up (40.0f, juce::ModifierKeys::leftButtonModifier, false);
    ASSERT_EQ (rig.chosen.size(), 1u);
    EXPECT_EQ (rig.chosen[0].component.get(), rig.secondAfter);
    EXPECT_FALSE (rig.search.isEditing());
}

// A hovered row is shown only once the pointer has rested for 50 ms: it is not shown at 49 ms and
// is shown at 51 ms.
TEST (SettingsSearch, HoverShowsAfterTheDebounceAndPaintsTheRowDark)
{
    SearchRig rig;
    rig.search.beginEdit();
    rig.type ("after");
    auto& canvas = rig.search.getCanvas();
    canvas.mouseMove (wek::test::mouseEventAt (canvas, { 20.0f, 40.0f }));
    rig.environment.advance (49.0);
    EXPECT_EQ (canvas.getShownHoverRow(), -1);
    rig.environment.advance (2.0);
    EXPECT_EQ (canvas.getShownHoverRow(), 1);

    // The mask drops alpha so that only RGB is compared. Row 0 (y = 2) stays white and the hovered
    // row 1 (y = 34) takes the background colour.
    const auto image = canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (wek::test::rgbAt (image, 2, 2), wek::ui::white.getARGB() & 0xffffffu);
    EXPECT_EQ (wek::test::rgbAt (image, 2, 34), wek::ui::background.getARGB() & 0xffffffu);

    // Moving into a gap clears the hover at once. Leaving the canvas clears a pending hover, so
    // nothing shows even after 100 ms.
    canvas.mouseMove (wek::test::mouseEventAt (canvas, { 20.0f, 28.0f }));   // into the gap
    EXPECT_EQ (canvas.getShownHoverRow(), -1);
    canvas.mouseMove (wek::test::mouseEventAt (canvas, { 20.0f, 4.0f }));
    canvas.mouseExit (wek::test::mouseEventAt (canvas, { 20.0f, 4.0f }));
    rig.environment.advance (100.0);
    EXPECT_EQ (canvas.getShownHoverRow(), -1);
}
} // namespace

namespace
{
/** The real settings panel on a real processor, with the slots panel offered as extra results the
    way the settings window offers it. */
struct PanelSearchRig
{
    // The slots panel must be visible, or appendControls would list nothing from it. Editing
    // begins at construction, so each typed query lists results at once.
    PanelSearchRig()
    {
        window.add (panel, { 0, 0, 1200, 900 });
        slots.setVisible (true);
        panel.extraSearchResults = [this] (std::vector<Search::Result>& results)
        { Search::appendControls (results, slots, "SLOTS", Search::Page::slots); };
        panel.onSearchResult = [this] (Search::Result r) { chosen.push_back (r); };
        panel.searchBox.beginEdit();
    }

    void type (const juce::String& text)
    {
        static_cast<juce::TextEditor&> (panel.searchBox.getInput()).setText (text, true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment, { 0, 0, 1200, 900 } };
    // The processor comes before the panels built from it, and the slots panel uses its hostSlots.
    PluginProcessor processor;
    SettingsPanel panel { processor };
    SlotsPanel slots { *processor.hostSlots };
    std::vector<Search::Result> chosen;
};

// Every hit must have non-empty bounds and the same cleaned title. Hits must be in
// case-insensitive order of display text.
TEST (SettingsSearch, PanelListsRowsTheirShownTilesAndThePageResults)
{
    PanelSearchRig rig;
    auto& box = rig.panel.searchBox;

    rig.type ("fft-size");   // captions read "FFT-SIZE" on the tiles
    ASSERT_GT (box.getNumResults(), 0);
    for (size_t i = 0; i < box.getResults().size(); ++i)
    {
        const auto& r = box.getResults()[i];
        EXPECT_EQ (r.matchText, "FFT SIZE");
        EXPECT_TRUE (r.displayText.endsWith (" / FFT SIZE")) << r.displayText;
        ASSERT_NE (r.component.get(), nullptr);
        EXPECT_FALSE (r.component->getBounds().isEmpty()) << r.displayText;   // parked tiles are not listed
        if (i > 0)
            EXPECT_LE (box.getResults()[i - 1].displayText.compareIgnoreCase (r.displayText), 0);
    }
    // The box grows to show at most four rows.
    EXPECT_EQ (box.getHeight(), 32 + 32 * juce::jmin (box.getNumResults(), 4));

    rig.type ("scop");
    ASSERT_GE (box.getNumResults(), 1);
    // A row's own entry has no prefix in its display text and points at that row's scroll tile.
    EXPECT_EQ (box.getResults()[0].displayText, "SCOP");   // the row entry, on its scroll tile
    EXPECT_EQ (box.getResults()[0].component.get(), &rig.panel.rows[6]->scrollBox);

    // The slots page has exactly one hit, under the "SLOTS" prefix from extraSearchResults.
    rig.type ("slot 07");
    ASSERT_EQ (box.getNumResults(), 1);
    EXPECT_EQ (box.getResults()[0].displayText, "SLOTS / SLOT 07 AG");
    EXPECT_EQ (box.getResults()[0].page, Search::Page::slots);

    // Choosing hands the hit to the panel's owner, which takes the user there.
    box.choose (0);
    // The chosen result reaches onSearchResult unchanged. Choosing ends the edit and collapses the
    // box to its 24 px field.
    ASSERT_EQ (rig.chosen.size(), 1u);
    EXPECT_EQ (rig.chosen[0].component.get(), &rig.slots.getRow (6));
    EXPECT_EQ (rig.chosen[0].page, Search::Page::slots);
    EXPECT_FALSE (box.isEditing());
    EXPECT_EQ (box.getHeight(), 24);
}
} // namespace
