#include "settings/SettingsPanel.h"

#include "editor/Animation.h"
#include "settings/SettingsValueFormats.h"
#include "state/ProcessorTestAccess.h"
#include "ui/Palette.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <set>

namespace
{
using wek::settings::SettingsPanel;
using Row = SettingsPanel::SettingsRow;

enum RowIndex
{
    main = 0,
    anim,
    freq,
    map,
    corr,
    lvls,
    scop
};

struct LayoutRig
{
    explicit LayoutRig (int width, int height = 900)
    {
        window.add (panel, { 0, 0, width, height });
        environment.advance (1.0);
    }
    Row& row (int index) { return *panel.rows[(size_t) index]; }

    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment, { 0, 0, 2400, 1200 } };
    PluginProcessor processor;
    SettingsPanel panel { processor };
};

/** The x positions of the tiles a row shows (non-empty bounds), in order, each once. */
std::vector<int> shownSlots (Row& row)
{
    std::set<int> xs;
    for (auto* child : row.content.getChildren())
        if (! child->getBounds().isEmpty() && child != nullptr)
            xs.insert (child->getX());
    return { xs.begin(), xs.end() };
}

std::vector<int> pitchSlots (int count)
{
    std::vector<int> xs;
    for (int i = 0; i < count; ++i)
        xs.push_back (88 * i);
    return xs;
}

// Tiles shown per row by default (realtime, phase correlation, scope time base TIME, map time
// base TIME), counted from the row orders: stacked pairs take one slot.
constexpr int freqSlots = 16 + 9, mapSlots = 12 + 9, corrSlots = 22, lvlsSlots = 12, scopSlots = 23;
constexpr int mainTiles = 11; // without adopted editor buttons

struct WidthCase
{
    int width;
    bool mainScrolls, freqScrolls, lvlsScrolls;
};

// Three widths: everything scrolls; only the short LVLS row fits; MAIN fits too.
TEST (SettingsPanelLayout, RowsStackOnThePitchAndScrollOnlyWhenTheirTilesDoNotFit)
{
    const WidthCase cases[] = { { 600, true, true, true }, { 1300, true, true, false }, { 2000, false, true, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        LayoutRig rig (c.width);
        auto& p = rig.panel;

        EXPECT_EQ (p.searchBox.getBounds(), juce::Rectangle<int> (8, 16, c.width - 16, 24));
        EXPECT_EQ (p.panelViewport.getBounds(), juce::Rectangle<int> (8, 48, c.width - 16, 900 - 56));
        EXPECT_EQ (p.rowsHolder.getHeight(), 844);

        for (int i = 0; i < 7; ++i)
        {
            EXPECT_EQ (rig.row (i).getBounds(), juce::Rectangle<int> (0, 88 * i, c.width - 16, 80)) << i;
            EXPECT_EQ (rig.row (i).viewport.getBounds(), juce::Rectangle<int> (88, 0, c.width - 16 - 88, 80)) << i;
            EXPECT_EQ (rig.row (i).scrollBox.getBounds(), juce::Rectangle<int> (0, 0, 80, 80)) << i;
        }

        EXPECT_EQ (rig.row (main).content.laidOutWidth, mainTiles * 88 + 520);
        EXPECT_EQ (rig.row (freq).content.laidOutWidth, freqSlots * 88 - 8);
        EXPECT_EQ (rig.row (map).content.laidOutWidth, mapSlots * 88 - 8);
        EXPECT_EQ (rig.row (corr).content.laidOutWidth, corrSlots * 88 - 8);
        EXPECT_EQ (rig.row (lvls).content.laidOutWidth, lvlsSlots * 88 - 8);
        EXPECT_EQ (rig.row (scop).content.laidOutWidth, scopSlots * 88 - 8);
        EXPECT_EQ (rig.row (anim).content.laidOutWidth, 0);

        EXPECT_EQ (rig.row (main).scrollBox.isEnabled(), c.mainScrolls);
        EXPECT_EQ (rig.row (freq).scrollBox.isEnabled(), c.freqScrolls);
        EXPECT_EQ (rig.row (lvls).scrollBox.isEnabled(), c.lvlsScrolls);
        if (! c.lvlsScrolls)
            EXPECT_EQ (rig.row (lvls).scrollSlider.getValue(), 0.0);

        // Hidden tiles leave no gaps: the shown tiles stand on consecutive slots.
        EXPECT_EQ (shownSlots (rig.row (freq)), pitchSlots (freqSlots));
        EXPECT_EQ (shownSlots (rig.row (map)), pitchSlots (mapSlots));
        EXPECT_EQ (shownSlots (rig.row (corr)), pitchSlots (corrSlots));
        EXPECT_EQ (shownSlots (rig.row (lvls)), pitchSlots (lvlsSlots));
        EXPECT_EQ (shownSlots (rig.row (scop)), pitchSlots (scopSlots));
    }
}

// Every placed section tile is shown and tagged with its module; what is not placed is parked at
// zero size, whatever row or holder it sits in.
TEST (SettingsPanelLayout, OnlyShownTilesOfTheCurrentViewTakeRoom)
{
    LayoutRig rig (1200);
    auto& p = rig.panel;
    const char* modules[] = { "spec.freq", "spec.map", "corr", "lvls", "scop" };
    for (int i = 0; i < 5; ++i)
        for (auto* child : rig.row (freq + i).content.getChildren())
            if (! child->getBounds().isEmpty())
            {
                // A stacked pair stands in one place whether shown or not; only one of them shows.
                const auto stacked = child == &p.specMapSection.time || child == &p.specMapSection.noteLength
                                     || child == &p.scopSection.time || child == &p.scopSection.noteLength;
                if (stacked)
                    continue;
                EXPECT_TRUE (child->isVisible()) << child->getName();
                EXPECT_EQ (child->getProperties()["settingsModule"].toString(), modules[i]);
            }

    for (auto* tile : std::initializer_list<juce::Component*> { &p.specFreqSection.colourMap, &p.specFreqSection.highQuality,
                        &p.specMapSection.avgTime, &p.specMapSection.split, &p.corrSignedSection.fftSize,
                        &p.corrFreqSection.zoomVert })
        EXPECT_TRUE (tile->getBounds().isEmpty());

    // The MAP row's stacked TIME tiles share one slot; the TIME-BASE button takes the next.
    EXPECT_EQ (p.specMapSection.monitor.getX(), 0);
    EXPECT_EQ (p.specMapSection.time.getBounds(), juce::Rectangle<int> (88, 0, 80, 80));
    EXPECT_EQ (p.specMapSection.noteLength.getBounds(), juce::Rectangle<int> (88, 0, 80, 80));
    EXPECT_EQ (p.specMapSection.timeBase.getX(), 176);
    EXPECT_TRUE (p.specMapSection.time.isVisible());
    EXPECT_FALSE (p.specMapSection.noteLength.isVisible());
}

/** The captions of the tiles a row shows, left to right; tiles stacked at one x read "A|B". */
std::vector<std::string> shownCaptions (Row& row)
{
    std::map<int, std::string> byX;
    for (auto* child : row.content.getChildren())
    {
        if (child->getBounds().isEmpty())
            continue;
        juce::String caption = child->getName();
        if (auto* button = dynamic_cast<ControlButton*> (child))
            caption = button->getButtonText();
        else if (auto* tile = dynamic_cast<ParameterControl*> (child))
            caption = tile->getCaption();
        else if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (child))
            caption = box->getCaptionText();
        auto& entry = byX[child->getX()];
        entry += (entry.empty() ? "" : "|") + caption.toStdString();
    }
    std::vector<std::string> captions;
    for (const auto& [x, caption] : byX)
        captions.push_back (caption);
    return captions;
}

// The order of the tiles in the five section rows, as the rows are meant to read (default view:
// realtime, TIME time bases; every correlation mode shows the same order from its own section).
// A stacked pair stands in one slot.
TEST (SettingsPanelLayout, SectionRowsShowTheirTilesInTheirOrder)
{
    using Captions = std::vector<std::string>;
    const Captions tail { "CLEAR\nON PLAY", "RESET CLICK", "CURSOR\nHORIZ", "CURSOR\nVERT", "ZOOM-HORIZ",
                          "ZOOM-VERT", "READOUT\nHORIZ", "READOUT\nVERT", "CURSOR\nNOTE" };
    const auto withTail = [&] (Captions head)
    {
        head.insert (head.end(), tail.begin(), tail.end());
        return head;
    };
    const auto freqOrder = withTail ({ "FREQ\nMONITOR", "SPLIT", "FREQ-SCALE", "FFT-SIZE", "FFT-OVERLAP", "AVG-TIME",
                                       "SMOO\nTHING", "SLOPE", "FILLED-DISPLAY", "2ND-GRAPH", "1ST-TYPE", "1ST-COLOUR",
                                       "2ND-TYPE", "2ND-COLOUR", "GRAPH-OPACITY", "ANTI-ALIAS" });
    const auto mapOrder = withTail ({ "MAP\nMONITOR", "TIME|TIME", "TIME-BASE", "FREQ-SCALE", "COLOUR-MAP", "FFT-SIZE",
                                      "TIME-OVERLAP", "SLOPE", "AMP-HIGH", "AMP-LOW", "HQR", "L TO R" });
    const Captions corrOrder { "MODE", "FREQ-SCALE", "FFT-SIZE", "FFT-OVERLAP", "AVG-TIME", "SMOO\nTHING",
                               "FILLED-DISPLAY", "2ND-GRAPH", "1ST-TYPE", "1ST-COLOUR", "2ND-TYPE", "2ND-COLOUR",
                               "GRAPH-OPACITY", "CLEAR\nON PLAY", "RESET CLICK", "CURSOR\nHORIZ", "CURSOR\nVERT",
                               "ZOOM-HORIZ", "ZOOM-VERT", "READOUT\nHORIZ", "READOUT\nVERT", "CURSOR\nNOTE" };
    const Captions lvlsOrder { "RMS-WINDOW", "PEAK-HOLD", "READOUT-INTERVAL", "PEAK/RMS-HIGH", "PEAK/RMS-LOW", "LUFS-HIGH",
                               "LUFS-LOW", "CLEAR\nON PLAY", "RESET CLICK", "PEAK/RMS", "LOUDNESS", "OTHERS" };
    const Captions scopOrder { "TIME|TIME", "TIME-BASE", "SLOPE", "NORM\nALL", "OVERALL\nFULL", "CLEAR", "OVERALL\nMONITOR",
                               "XOVERS", "SPLIT-1", "SPLIT-2", "SPLIT-3", "SPLIT-4", "SPLIT-5", "EQUAL-HEIGHT", "L TO R",
                               "STYLE", "OPACITY", "ZOOM-HORIZ", "ZOOM-VERT", "READOUT\nHORIZ", "READOUT\nVERT",
                               "BAND\nMONITOR", "TOOLS" };

    for (const auto corrMode : { 0.0f, 1.0f, 2.0f })
    {
        SCOPED_TRACE (corrMode);
        LayoutRig rig (1200);
        wek::test::setPlain (rig.processor, "corr/mode", corrMode);
        rig.environment.advance (100.0);   // the mirroring tick lays the CORR row out again
        ASSERT_EQ (rig.panel.shownCorrMode, (int) corrMode);
        EXPECT_EQ (shownCaptions (rig.row (freq)), freqOrder);
        EXPECT_EQ (shownCaptions (rig.row (map)), mapOrder);
        EXPECT_EQ (shownCaptions (rig.row (corr)), corrOrder);
        EXPECT_EQ (shownCaptions (rig.row (lvls)), lvlsOrder);
        EXPECT_EQ (shownCaptions (rig.row (scop)), scopOrder);
    }
}

TEST (SettingsPanelLayout, MainRowPlacesAdoptedButtonsAndTheOscSectionAfterASeparator)
{
    LayoutRig rig (1200);
    auto& p = rig.panel;
    auto about = std::make_unique<ControlButton> ("ABOUT");
    ControlButton monitor ("MONITOR"), keepSecond ("KEEP\nSECOND"), refresh ("REFRESH");
    p.attachMainControl (monitor, 0, true);
    p.attachMainControl (keepSecond, 1, true);
    p.attachMainControl (refresh, 2, true);
    p.attachMainControl (*about, 3, false);

    auto& content = rig.row (main).content;
    EXPECT_EQ (content.separator, juce::Rectangle<int> (1315, 0, 2, 80));
    EXPECT_EQ (content.laidOutWidth, 1840);
    EXPECT_EQ (p.oscPanel.getBounds(), juce::Rectangle<int> (1320, 0, 520, 80));
    const std::vector<juce::Component*> order { &p.modeControl, &p.displayControl, &p.takeBox, &p.freezeButton,
                                                &p.compensationControl, &p.screensaverControl, &p.slotsButton,
                                                &p.snapshotsButton, &monitor, &keepSecond, &refresh,
                                                &p.windowWidthBox, &p.dockSizeControl, &p.alwaysOnTopButton, about.get() };
    for (size_t i = 0; i < order.size(); ++i)
    {
        EXPECT_EQ (order[i]->getParentComponent(), &content) << i;
        EXPECT_EQ (order[i]->getBounds(), juce::Rectangle<int> (88 * (int) i, 0, 80, 80)) << i;
    }
    EXPECT_FALSE ((bool) about->getProperties().getWithDefault ("dockAllowed", true));
    EXPECT_FALSE (about->getProperties().contains ("dockSelectionKey"));
    EXPECT_TRUE ((bool) monitor.onToggleMark);

    about.reset();
    p.resized();
    EXPECT_EQ (content.separator, juce::Rectangle<int> (1227, 0, 2, 80));
    EXPECT_EQ (content.laidOutWidth, 1752);
}

TEST (SettingsPanelLayout, AnimationRowIsSizedToItsShownTiles)
{
    LayoutRig rig (1200);
    AnimationSettingsPanel animation (rig.processor.parameters);
    const auto& tiles = animation.getControls();
    ASSERT_EQ (tiles.size(), 7u);
    tiles[3]->setVisible (false);
    std::vector<juce::String> choices;
    rig.panel.onChoiceRequest = [&] (ParameterControl& c) { choices.push_back (c.getCaption()); };

    rig.panel.attachAnimationContent (animation);
    EXPECT_EQ (animation.getParentComponent(), &rig.row (anim).content);
    EXPECT_EQ (animation.getBounds(), juce::Rectangle<int> (0, 0, 5 * 88 + 80, 80));
    EXPECT_EQ (rig.row (anim).content.laidOutWidth, 5 * 88 + 80);
    animation.onChoiceRequested (*tiles[2]);
    EXPECT_EQ (choices, std::vector<juce::String> { tiles[2]->getCaption() });
}

// Switching the correlation mode brings the tiles of that mode's section into the CORR row on
// the next mirroring tick and parks the others.
TEST (SettingsPanelLayout, CorrelationModeSwitchSwapsTheSectionInTheRow)
{
    LayoutRig rig (1200);
    auto& p = rig.panel;
    EXPECT_FALSE (p.corrPhaseSection.fftSize.getBounds().isEmpty());
    wek::test::setPlain (rig.processor, "corr/mode", 2.0f);
    rig.environment.advance (100.0);
    EXPECT_EQ (p.shownCorrMode, 2);
    EXPECT_TRUE (p.corrPhaseSection.fftSize.getBounds().isEmpty());
    EXPECT_EQ (p.corrSignedSection.frequencyScale.getBounds(), juce::Rectangle<int> (88, 0, 80, 80));
    EXPECT_EQ (p.corrSignedSection.fftSize.getParentComponent(), &rig.row (corr).content);
    EXPECT_EQ (p.corrModeControl.getX(), 0);
    EXPECT_EQ (shownSlots (rig.row (corr)), pitchSlots (corrSlots));
}

TEST (SettingsPanelLayout, TallPanelGrowsTheHolderAndKeepsTheTop)
{
    LayoutRig rig (1200, 1400);
    EXPECT_EQ (rig.panel.panelViewport.getHeight(), 1400 - 56);
    EXPECT_EQ (rig.panel.rowsHolder.getHeight(), 1400 - 56);
    EXPECT_EQ (rig.panel.panelViewport.getViewPositionY(), 0);

    // A short panel keeps its scroll position across a relayout as far as it can.
    LayoutRig shortRig (1200, 400);
    EXPECT_EQ (shortRig.panel.rowsHolder.getHeight(), 608);
    shortRig.panel.panelViewport.setViewPosition (0, 200);
    shortRig.panel.setSize (1100, 400);
    EXPECT_EQ (shortRig.panel.panelViewport.getViewPositionY(), 200);
    shortRig.panel.setSize (1100, 700);
    EXPECT_EQ (shortRig.panel.panelViewport.getViewPositionY(), 608 - 644 < 0 ? 0 : 608 - 644);
}

// The scroll tile moves the strip; the strip position comes back into the tile.
TEST (SettingsPanelLayout, ScrollTileAndRowPositionFollowEachOther)
{
    LayoutRig rig (600);
    auto& row = rig.row (lvls);
    const auto room = row.content.getWidth() - row.viewport.getWidth();
    ASSERT_EQ (room, 1048 - (600 - 16 - 88));
    row.scrollSlider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (row.viewport.getViewPositionX(), (int) wek::settings::nearestEven (0.5 * room));
    row.viewport.setViewPosition (room, 0);
    EXPECT_DOUBLE_EQ (row.scrollSlider.getValue(), 1.0);
    EXPECT_EQ (row.scrollSlider.getTextFromValue (1.0), "99");
    EXPECT_EQ (row.scrollSlider.getTextFromValue (0.0), "00");
    EXPECT_EQ (row.scrollBox.getName(), "LVLS scroll");

    // Holding the tile's caption scrolls back to the start.
    row.scrollBox.onReset();
    EXPECT_EQ (row.viewport.getViewPositionX(), 0);

    // A wider panel keeps the position as far as the new strip allows.
    row.viewport.setViewPosition (room, 0);
    rig.panel.setSize (1000, 900);
    const auto newRoom = row.content.getWidth() - row.viewport.getWidth();
    EXPECT_EQ (row.viewport.getViewPositionX(), newRoom);
}

// The wheel over the scroll tile moves the row; with the 80 px tile a notch of 1 is 80/976.
// Narrow tiles, whose rail has no travel, do not scroll (and divide by nothing).
TEST (SettingsPanelLayout, WheelStepsScaleWithTheTileAndStopOnNarrowTiles)
{
    struct Case
    {
        float delta;
        int width;
        bool fine;
        double expected;
    };
    const Case cases[] = {
        { 1.0f, 80, false, -80.0 / 976.0 }, { -0.5f, 80, false, 40.0 / 976.0 }, { 1.0f, 80, true, -8.0 / 976.0 },
        { 1.0f, 20, false, -80.0 / 16.0 },  { 1.0f, 19, false, 0.0 },          { 1.0f, 10, false, 0.0 },
        { 1.0f, 0, false, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        const auto step = Row::wheelStep (c.delta, c.width, c.fine);
        EXPECT_TRUE (std::isfinite (step));
        EXPECT_NEAR (step, c.expected, 1e-12);
    }

    LayoutRig rig (600);
    auto& row = rig.row (freq);
    row.scrollSlider.setValue (0.5, juce::sendNotificationSync);
    // The strip stands on whole pixels; the tile reads the position back from there.
    const auto start = row.scrollSlider.getValue();
    EXPECT_NEAR (start, 0.5, 1e-3);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    // Over the tiles: nothing.
    row.mouseWheelMove (wek::test::mouseEventAt (row, { 300.0f, 40.0f }), wheel);
    EXPECT_DOUBLE_EQ (row.scrollSlider.getValue(), start);
    // Over the scroll tile: one notch back, to the pixel.
    const auto room = row.content.getWidth() - row.viewport.getWidth();
    row.mouseWheelMove (wek::test::mouseEventAt (row, { 40.0f, 40.0f }), wheel);
    EXPECT_NEAR (row.scrollSlider.getValue(), start - 80.0 / 976.0, 1.0 / room);
}

// Empty slots are framed only where a whole tile fits; the separator is white.
TEST (SettingsPanelLayout, StripFramesFreeSlotsThatFitWhole)
{
    Row::Content content;
    content.setSize (600, 80);
    content.laidOutWidth = 256;
    content.separator = { 100, 0, 2, 80 };
    juce::Image image (juce::Image::ARGB, 600, 80, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        content.paint (g);
    }
    const auto light = wek::ui::light.getARGB() & 0xffffffu;
    for (int x : { 264, 352, 440 })
        EXPECT_EQ (wek::test::rgbAt (image, x, 40), light) << x;
    EXPECT_EQ (image.getPixelAt (528, 40).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (176, 40).getAlpha(), 0);
    EXPECT_EQ (wek::test::rgbAt (image, 101, 40), 0xffffffu);
}
} // namespace
