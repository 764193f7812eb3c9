// The settings page: its three-tile layout, the about page's columns, the scroll tile in both
// directions, the wheel over the tile, Escape, and the INVERT SHOW strip.
#include "settings/SettingsPage.h"

#include "editor/AboutPanel.h"

#include <gtest/gtest.h>

namespace
{
struct PageRig
{
    // Setting the page bounds runs its layout, so the viewport and the shown component are sized
    // before any check.
    explicit PageRig (int contentHeight, juce::Rectangle<int> bounds = { 0, 0, 536, 360 })
    {
        shown.setSize (536, contentHeight);
        page.setBounds (bounds);
    }
    juce::Component shown;
    SettingsPage page { shown };

    juce::String tileText() { return page.scrollBox.valueText(); }

    // Builds an event at the given point in page coordinates and calls mouseWheelMove directly,
    // with no hit testing, so the page alone decides whether the point is over the scroll tile.
    void wheel (float deltaY, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &page, &page, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 0, false);
        page.mouseWheelMove (event, details);
    }
};

TEST (SettingsPage, LaysOutBackScrollTileAndViewportAndScrollsBothWays)
{
    PageRig rig (1000);
    auto& page = rig.page;
    EXPECT_EQ (page.back.getBounds(), juce::Rectangle<int> (8, 16, 80, 80));
    EXPECT_EQ (page.scrollBox.getBounds(), juce::Rectangle<int> (448, 16, 80, 80));
    // The width is 536 minus two 8 px margins, 520. The height is 360 - 104 - 8, 248, which is
    // also the width given to the shown component.
    EXPECT_EQ (page.viewport.getBounds(), juce::Rectangle<int> (8, 104, 520, 248));
    EXPECT_EQ (rig.shown.getWidth(), 520);
    EXPECT_EQ (rig.shown.getHeight(), 1000);
    EXPECT_TRUE (page.isScrollActive());
    EXPECT_EQ (rig.tileText(), "00");

    page.scrollSlider.setValue (1.0, juce::sendNotificationSync);
    // The scroll range is 1000 - 248 = 752 px, so a value of 1 puts the view at 752 and 0.5 puts
    // it at 376.
    EXPECT_EQ (page.viewport.getViewPositionY(), 752);
    EXPECT_EQ (rig.tileText(), "99");
    page.scrollSlider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (page.viewport.getViewPositionY(), 376);

    // The viewport moved by code reaches the tile.
    page.viewport.setViewPosition (0, 188);
    // 188 / 752 gives 0.25.
    EXPECT_DOUBLE_EQ (page.scrollSlider.getValue(), 0.25);

    // Typed values: clamped, and text that is no number reads as 0.
    EXPECT_DOUBLE_EQ (page.scrollSlider.getValueFromText ("150"), 1.0);
    EXPECT_DOUBLE_EQ (page.scrollSlider.getValueFromText ("-4"), 0.0);
    EXPECT_DOUBLE_EQ (page.scrollSlider.getValueFromText ("abc"), 0.0);
    // Typed text reads on the tile's 0..99 scale, so "33" maps to 33/99.
    EXPECT_DOUBLE_EQ (page.scrollSlider.getValueFromText ("33"), 33.0 / 99.0);

    // Shrinking the page while at the bottom keeps the view inside the new range.
    page.scrollSlider.setValue (1.0, juce::sendNotificationSync);
    page.setSize (536, 600);
    // At height 600 the viewport is 488 high, the range shrinks to 512, and the view stays at the
    // new bottom.
    EXPECT_EQ (page.viewport.getViewPositionY(), 1000 - page.viewport.getHeight());
    page.setSize (536, 1200);
    // At height 1200 the viewport (1088 px) is taller than the 1000 px content, so there is
    // nothing to scroll and the tile turns inactive.
    EXPECT_EQ (page.viewport.getViewPositionY(), 0);
    EXPECT_FALSE (page.isScrollActive());
}

TEST (SettingsPage, TheWheelOverAnActiveTileScrollsByTheTravelOfItsRail)
{
    EXPECT_DOUBLE_EQ (SettingsPage::wheelStep (-1.0f, 80, false), 80.0 / 976.0);
    // The fine step is a tenth of the normal step.
    EXPECT_DOUBLE_EQ (SettingsPage::wheelStep (-1.0f, 80, true), 8.0 / 976.0);
    // A tile too small to have a rail travel takes no wheel instead of dividing by zero or less.
    for (const auto height : { 19, 18, 6, 0, -5 })
        EXPECT_EQ (SettingsPage::wheelStep (-1.0f, height, false), 0.0) << height;
    EXPECT_EQ (SettingsPage::wheelStep (std::numeric_limits<float>::quiet_NaN(), 80, false), 0.0);

    PageRig rig (1000);
    // One unit scrolls 80/976 of the range; the tile then mirrors the whole pixel the view reached.
    rig.wheel (-1.0f, { 480.0f, 50.0f });
    // 80/976 of the 752 px range is about 61.6 px, which rounds to 62.
    EXPECT_EQ (rig.page.viewport.getViewPositionY(), juce::roundToInt (80.0 / 976.0 * 752));
    // The tile reads back 62/752, the whole pixel the view reached, not the raw step.
    EXPECT_DOUBLE_EQ (rig.page.scrollSlider.getValue(), 62.0 / 752.0);
    // x = 200 lies left of the scroll tile, which spans 448..528.
    rig.wheel (-1.0f, { 200.0f, 50.0f }); // not over the tile
    EXPECT_EQ (rig.page.viewport.getViewPositionY(), 62);

    // A flattened tile: the wheel does nothing, and nothing turns into NaN.
    rig.page.setBounds (0, 0, 536, 30);
    const auto before = rig.page.scrollSlider.getValue();
    rig.wheel (-1.0f, { 480.0f, 17.0f });
    EXPECT_EQ (rig.page.scrollSlider.getValue(), before);

    // 100 px of content fits in the 248 px viewport, so the tile is inactive and the wheel does
    // nothing.
    PageRig shortRig (100);
    EXPECT_FALSE (shortRig.page.isScrollActive());
    EXPECT_EQ (shortRig.tileText(), "00");
    shortRig.wheel (-1.0f, { 480.0f, 50.0f });
    EXPECT_EQ (shortRig.page.scrollSlider.getValue(), 0.0);
    EXPECT_EQ (shortRig.page.viewport.getViewPositionY(), 0);
}

TEST (SettingsPage, EscapeAndBackRunTheBackActionExceptOnTheAboutPage)
{
    PageRig rig (1000);
    // With no onBack set, Escape returns false so the key can be handled elsewhere.
    EXPECT_FALSE (rig.page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "no back action set";
    int backs = 0;
    rig.page.onBack = [&] { ++backs; };
    EXPECT_TRUE (rig.page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (rig.page.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    rig.page.back.triggerClick();
    // triggerClick delivers the click through the message loop, so the loop has to run before the
    // count is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (backs, 2);

    AboutPanel about;
    SettingsPage aboutPage (about);
    // Setting about marks the page as the about page; Escape is then refused even with onBack set,
    // so backs stays 2.
    aboutPage.about = &about;
    aboutPage.onBack = [&] { ++backs; };
    EXPECT_FALSE (aboutPage.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (backs, 2);
}

TEST (SettingsPage, TheAboutPageLaysItsPanelOutBetweenBackAndTheScrollTile)
{
    AboutPanel about;
    SettingsPage page (about);
    page.about = &about;
    page.setBounds (0, 0, 600, 400);
    EXPECT_EQ (page.back.getBounds(), juce::Rectangle<int> (8, 16, 80, 80));
    // Scroll tile x = 600 - 8 - 80 = 512. The panel runs from back's right edge plus 8 (96) to
    // 504, giving 408 wide and 400 - 16 - 8 = 376 high.
    EXPECT_EQ (page.scrollBox.getBounds(), juce::Rectangle<int> (512, 16, 80, 80));
    EXPECT_EQ (page.viewport.getBounds(), juce::Rectangle<int> (96, 16, 408, 376));
    EXPECT_EQ (about.getWidth(), 408);

    // Each text row counts its text height + 8 (32 below 25 px), every other row 32; less 8 overall.
    int expected = 0;
    for (auto* row : about.getRows())
    {
        if (auto* text = dynamic_cast<AboutTextRow*> (row))
        {
            // The row's text is laid out at the panel's 408 px width before its height is read.
            text->updateLayout (408);
            const auto h = text->getLayout().getHeight();
            expected += h < 25.0f ? 32 : juce::roundToInt (h) + 8;
        }
        else
        {
            expected += 32;
        }
    }
    ASSERT_GT (expected, 0);
    // Minus 8 because the last row has no gap after it.
    EXPECT_EQ (about.getHeight(), expected - 8);
}

TEST (SettingsPage, InvertShowSitsInTheScrollTilesBottomStripAndReportsClicks)
{
    PageRig rig (1000);
    EXPECT_FALSE (rig.page.invertShowToggle.isVisible());
    rig.page.enableInvertShow (true);
    EXPECT_TRUE (rig.page.invertShowToggle.isVisible());
    EXPECT_EQ (rig.page.invertShowToggle.getButtonText(), "INVERT SHOW");
    // The toggle sits inside the scroll tile's 448..528 by 16..96 box, along its bottom strip.
    EXPECT_EQ (rig.page.invertShowToggle.getBounds(), juce::Rectangle<int> (451, 80, 74, 13));
    EXPECT_TRUE (rig.page.invertShowToggle.getToggleState());

    std::vector<bool> reports;
    rig.page.onInvertShow = [&] (bool on) { reports.push_back (on); };
    rig.page.invertShowToggle.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (reports.size(), 1u);
    // The toggle starts on, so the first click reports false.
    EXPECT_FALSE (reports[0]);
}

TEST (SettingsPage, LetsGoOfTheComponentItShowsWithoutDeletingIt)
{
    auto shown = std::make_unique<juce::Component>();
    shown->setSize (100, 1000);
    {
        // The page is destroyed at the end of this scope while the shown component lives on.
        SettingsPage page (*shown);
        page.setBounds (0, 0, 536, 360);
        EXPECT_EQ (shown->getParentComponent(), page.viewport.getViewedComponent()->getParentComponent());
    }
    EXPECT_EQ (shown->getParentComponent(), nullptr);
    // Resizing after the page is gone must reach no listener the page left on the component.
    shown->setSize (200, 200); // no listener left behind
}
} // namespace
