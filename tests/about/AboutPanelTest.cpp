/*
 * Checks that AboutPanel splits its text into trimmed, upper-cased text rows and link rows, that
 * it finds the first address on a line and copies it with a timed COPIED confirmation, and how it
 * lays out and paints rows. SimulatedUiEnvironment stands in for the clipboard, the timers and the
 * file opener, so tests can advance time and read what was copied or opened. The wrap tests pin
 * the 16 px inset and 24 px minimum row height. Other tests pin the 8 px row gap and the 1200 ms
 * restore.
 */
#include "editor/AboutPanel.h"

#include "AboutTestSupport.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
AboutTextRow* textRow (juce::Component* c) { return dynamic_cast<AboutTextRow*> (c); }

// Link rows are not AboutTextRow, so they show as a fixed marker instead of causing a null
// dereference, and a comparison against text then fails readably.
juce::String shown (juce::Component* c)
{
    auto* row = textRow (c);
    return row != nullptr ? row->getText() : juce::String ("<link>");
}

/** Releases the mouse on an address row, as the framework would tell the row's listener. */
void releaseOn (AboutPanel& panel, size_t listenerIndex, AboutTextRow& row)
{
    // Listener indices follow the rows that hold an address, top to bottom.
    panel.getEmailCopyListeners()[listenerIndex]->mouseUp (wek::test::mouseEventAt (row, { 2.0f, 2.0f }));
}

TEST (AboutPanel, ParsesTheEmbeddedTextIntoRowsAndLinks)
{
    // The default panel reads the embedded about text. Its nine lines lose the four empty ones,
    // which leaves five rows, with the web link second and the licences link fourth.
    AboutPanel panel;
    const auto& rows = panel.getRows();
    ASSERT_EQ (rows.size(), 5u);
    EXPECT_EQ (shown (rows[0]), "WEK IS MADE BY DORVANE");
    EXPECT_EQ (rows[1], &panel.getWebRow());
    EXPECT_TRUE (shown (rows[2]).startsWith ("WEK "));
    EXPECT_EQ (rows[3], &panel.getLicencesRow());
    EXPECT_TRUE (shown (rows[4]).contains ("@"));

    auto& web = panel.getWebRow().button;
    EXPECT_EQ (web.getButtonText(), "WEB");
    EXPECT_EQ (web.getURL().toString (false), WEK_MAKER_WEBSITE);
    EXPECT_EQ (web.getTooltip(), WEK_MAKER_WEBSITE);
    auto& licences = panel.getLicencesRow().button;
    EXPECT_EQ (licences.getButtonText(), "LICENSES");
    EXPECT_TRUE (licences.getURL().isEmpty());
    EXPECT_EQ (licences.getTooltip(), "");
    // The licences button has no URL; clicking it writes and opens the notices instead, as the
    // licences test below shows.
    EXPECT_EQ (licences.getHeight(), 24);

    // Only the feedback line offers its address.
    EXPECT_EQ (panel.getEmailCopyListeners().size(), 1u);
    EXPECT_EQ (textRow (rows[4])->getTooltip(), "CLICK TO COPY");
    EXPECT_EQ (textRow (rows[0])->getTooltip(), "");
}

TEST (AboutPanel, ParsesLinesTrimmedAndUpperCasedWithLinksWhereverTheyStand)
{
    // The second argument replaces the web link's own target. The text checks trimming, dropped
    // blank lines, CRLF endings and links in any order. It also checks that non-ASCII text is kept
    // and that a bracketed word without the link form stays plain text.
    AboutPanel panel (juce::String::fromUTF8 ("  first line \n\n\t[LICENSES](somewhere else)\r\n[WEB](https://ignored.example)\n"
                                              "\xd0\xbc\xd0\xb8\xd1\x80\n[web] lower case is text\n"),
                      "https://example.org/");
    const auto& rows = panel.getRows();
    ASSERT_EQ (rows.size(), 5u);
    EXPECT_EQ (shown (rows[0]), "FIRST LINE");
    EXPECT_EQ (rows[1], &panel.getLicencesRow());
    EXPECT_EQ (rows[2], &panel.getWebRow());
    EXPECT_EQ (shown (rows[3]), juce::String::fromUTF8 ("\xd0\x9c\xd0\x98\xd0\xa0"));
    EXPECT_EQ (shown (rows[4]), "[WEB] LOWER CASE IS TEXT");
    EXPECT_EQ (panel.getWebRow().button.getURL().toString (false), "https://example.org/");
    // No line here contains @, so no row offers a copy.
    EXPECT_TRUE (panel.getEmailCopyListeners().empty());
}

TEST (AboutPanel, FindsTheAddressAndPadsTheConfirmation)
{
    struct Case
    {
        const char* line;
        const char* address;
    };
    // The cases cover an address cut out of brackets and commas, one ended by a semicolon and
    // trailing colons and dots stripped. They also cover an empty result when no address exists
    // and only the first of two addresses being taken.
    const Case cases[] = {
        { "WRITE TO (Someone@There.org), PLEASE", "Someone@There.org" },
        { "MAIL\tA@B.CD; OR NOT", "A@B.CD" },
        { "((x@y:)).;", "x@y" },
        { "NO ADDRESS HERE", "" },
        { "FIRST a@b SECOND c@d", "a@b" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        EXPECT_EQ (AboutPanel::findAddress (c.line), c.address);
    }

    // COPIED is centred in the address's width. A 17-character address leaves 11 spaces, 5 before
    // and 6 after. Eight characters leave one on each side, six fit exactly, and a 3-character
    // address gives COPIED alone, so the line grows.
    EXPECT_EQ (AboutPanel::confirmationText ("AT SOMEONE@THERE.ORG NOW", "SOMEONE@THERE.ORG"), "AT      COPIED       NOW");
    EXPECT_EQ (AboutPanel::confirmationText ("AT A@B.CD NOW", "A@B.CD"), "AT COPIED NOW");
    EXPECT_EQ (AboutPanel::confirmationText ("AT A@B NOW", "A@B"), "AT COPIED NOW");
    EXPECT_EQ (AboutPanel::confirmationText ("AT ABC@DE.F NOW", "ABC@DE.F"), "AT  COPIED  NOW");
}

TEST (AboutPanel, CopiesTheAddressInLowerCaseAndConfirmsFor1200Ms)
{
    wek::ui::SimulatedUiEnvironment environment;
    AboutPanel panel ("write to (Someone@There.org), please\nalso a@b.cd\n", "https://example.org");
    ASSERT_EQ (panel.getEmailCopyListeners().size(), 2u);
    auto& first = *textRow (panel.getRows()[0]);
    auto& second = *textRow (panel.getRows()[1]);
    // The row shows the line upper-cased, while the clipboard below receives the address in lower
    // case.
    const juce::String firstLine ("WRITE TO (SOMEONE@THERE.ORG), PLEASE");
    ASSERT_EQ (first.getText(), firstLine);

    releaseOn (panel, 0, first);
    EXPECT_EQ (environment.clipboardText(), "someone@there.org");
    EXPECT_EQ (first.getText(), "WRITE TO (     COPIED      ), PLEASE");
    // Showing the confirmation resets the row's layout width to -1, as setText does in the row
    // test below.
    EXPECT_EQ (first.getLayoutWidth(), -1);

    environment.advance (700.0);
    releaseOn (panel, 0, first);   // a second copy: the first restore still fires at 1200 ms
    // The 1200 ms count starts at the first copy: after 700 plus 499 ms COPIED still shows, and
    // one more millisecond restores the line.
    environment.advance (499.0);
    EXPECT_TRUE (first.getText().contains ("COPIED"));
    environment.advance (1.0);
    EXPECT_EQ (first.getText(), firstLine);

    // The other row copies its own address, and a short one shows COPIED alone.
    releaseOn (panel, 1, second);
    EXPECT_EQ (environment.clipboardText(), "a@b.cd");
    // A six-character address fills COPIED's width exactly, so no padding appears.
    EXPECT_EQ (second.getText(), "ALSO COPIED");
    EXPECT_EQ (first.getText(), firstLine);
    environment.advance (1200.0);
    EXPECT_EQ (second.getText(), "ALSO A@B.CD");
}

TEST (AboutPanel, ARestoreAfterThePanelIsGoneDoesNothing)
{
    wek::ui::SimulatedUiEnvironment environment;
    {
        AboutPanel panel ("mail x@y.z\n", "https://example.org");
        releaseOn (panel, 0, *textRow (panel.getRows()[0]));
        // One restore is pending when the panel is destroyed. Advancing past 1200 ms afterwards
        // must run it without touching the freed row, and the clipboard keeps the address.
        EXPECT_EQ (environment.pendingCalls(), 1);
    }
    environment.advance (2000.0);
    EXPECT_EQ (environment.clipboardText(), "x@y.z");
}

TEST (AboutPanel, LaysOutRowsTopDownWithGaps)
{
    AboutPanel panel ("one\n[WEB](x)\nthis line is long enough to wrap onto more than one line at this width\n[LICENSES](y)\n",
                      "https://example.org");
    const auto& rows = panel.getRows();
    const auto wanted = panel.getPreferredHeight (200);
    // Each row starts 8 px below the previous one and spans the full width. One-line rows are 24
    // px high and the wrapping row takes its layout's rounded height, so the preferred height ends
    // at the last row's bottom.
    panel.setSize (200, wanted);

    auto y = 0;
    for (auto* row : rows)
    {
        EXPECT_EQ (row->getY(), y);
        EXPECT_EQ (row->getWidth(), 200);
        y = row->getBottom() + 8;
    }
    EXPECT_EQ (rows.back()->getBottom(), wanted);
    EXPECT_EQ (rows[0]->getHeight(), 24);
    EXPECT_EQ (rows[1]->getHeight(), 24);
    EXPECT_GT (rows[2]->getHeight(), 24);
    EXPECT_EQ (rows[2]->getHeight(), juce::roundToInt (textRow (rows[2])->getLayout().getHeight()));
    EXPECT_EQ (rows[3]->getHeight(), 24);

    // The link's button sits centred in its row.
    auto& button = panel.getWebRow().button;
    // The button is centred on x = 100, the middle of the 200 px row.
    EXPECT_EQ (button.getX(), 100 - button.getWidth() / 2);
    EXPECT_EQ (button.getY(), 0);

    // Too little height: the rows take what remains.
    panel.setSize (200, 40);
    EXPECT_EQ (rows[0]->getHeight(), 24);
    // At 40 px the first row keeps 24, the second starts at 32 and gets the remaining 8, and the
    // third starts at 40 with height 0.
    EXPECT_EQ (rows[1]->getBounds(), juce::Rectangle<int> (0, 32, 200, 8));
    EXPECT_EQ (rows[2]->getBounds(), juce::Rectangle<int> (0, 40, 200, 0));
}

TEST (AboutTextRow, WrapsAtTheWidthLessSixteen)
{
    AboutTextRow row ("SOME WORDS THAT WRAP");
    struct Case
    {
        int width, wrap;
    };
    // The wrap width is the row width minus 16 but never below 1: widths 10 and 17 give 1, 18
    // gives 2 and 100 gives 84.
    for (const auto& c : { Case { 10, 1 }, Case { 17, 1 }, Case { 18, 2 }, Case { 100, 84 } })
    {
        SCOPED_TRACE (c.width);
        row.setSize (c.width, 30);
        row.updateLayout (row.getWidth());
        EXPECT_EQ (row.getLayoutWidth(), c.wrap);
    }
    // Word-wrapped: no line wider than the wrap width when every word fits.
    EXPECT_LE (row.getLayout().getWidth(), 84.5f);
    EXPECT_GT (row.getLayout().getNumLines(), 1);

    row.setText ("ONE");
    // setText clears the layout width back to -1. The preferred height is the rounded layout
    // height but never under 24 px.
    EXPECT_EQ (row.getLayoutWidth(), -1);
    const auto height = row.getPreferredHeight (300);
    EXPECT_EQ (height, juce::jmax (24, juce::roundToInt (row.getLayout().getHeight())));
    EXPECT_EQ (row.getLayout().getNumLines(), 1);
}

TEST (AboutPanel, TheLicencesLinkWritesAndOpensTheNotices)
{
    wek::test::ScratchFolder scratch;
    wek::test::ScopedEnvironmentVariable cacheHome ("XDG_CACHE_HOME", scratch.folder.getFullPathName());
    wek::ui::SimulatedUiEnvironment environment;
    AboutPanel panel;

    panel.getLicencesRow().button.triggerClick();
    // The click is delivered through the message loop, which runs for up to 20 ms before the
    // opened files are checked. XDG_CACHE_HOME above points the notices into the scratch folder.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (environment.openedFiles().size(), 1u);
    EXPECT_EQ (environment.openedFiles()[0], scratch.folder.getChildFile ("dorvane-wek/licenses.md"));
    EXPECT_TRUE (environment.openedFiles()[0].existsAsFile());
}

TEST (AboutPanel, PaintsItsTextWhiteAndCentred)
{
    AboutPanel panel ("centre\n", "https://example.org");
    panel.setSize (300, panel.getPreferredHeight (300));
    auto image = wek::test::filledImage (300, panel.getHeight(), juce::Colours::black);
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    }
    // Scanning for pure white pixels on a black background gives the text's horizontal extent, and
    // its midpoint must lie within 3 px of the centre, 150.
    int left = 300, right = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < 300; ++x)
            if (wek::test::rgbAt (image, x, y) == 0xffffffu)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    ASSERT_GE (right, left);
    EXPECT_NEAR ((left + right) / 2.0, 150.0, 3.0);
}
} // namespace
