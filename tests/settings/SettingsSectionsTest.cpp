/*
 * Checks each settings section built by SectionRig against tables of tiles, then drives single
 * tiles. Every table gives the expected caption, base parameter ID and wiring flags of each tile,
 * in the order of the section's tile list. copyOf turns a base ID into the copy for a map view or
 * a correlation mode. checkViewSections uses it to work out which copy each tile must be bound to
 * for the view and mode in force. checkTile compares a value tile with its APVTS parameter, or
 * checks a button's toggling and bound ID. The later tests click, type, drag and long-press tiles,
 * and check the parameter values and owner callbacks that follow.
 */
#include "SectionRig.h"

#include "controls/ControlsTestSupport.h"
#include "ui/GestureTestSupport.h"
#include "processor/SubmoduleParameters.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::SectionRig;

// Bit flags, ORed together in the tables below; a tile with none of them, like XOVERS, neither
// asks for a list nor offers a reset.
enum Wiring
{
    none = 0,
    choice = 1,   ///< a tap asks the owner for the choice list
    hold = 2,     ///< holding the caption asks the owner for the reset
    toggles = 4,  ///< a button that flips on click
};

/** One tile as the section lists it: its caption and the base ID it stands for ("" unbound). */
struct Expected
{
    // May hold a line break, as on the tile itself. A leading "*" marks a caption that differs
    // between the two spectrum sections; captionOf in checkViewSections resolves it.
    const char* caption;
    const char* baseId;
    // A combination of Wiring flags.
    int wiring;
};

// Shared by the frequency and map sections. The two TIME entries are the time tile and the
// note-length tile, in that order.
const Expected spectrumTiles[] = {
    { "*MONITOR", "spec/freq/monitor-mode", choice | hold },
    { "SPLIT", "spec/freq/split-view", toggles },
    { "FFT-SIZE", "spec/freq/fft-size", choice | hold },
    { "FFT-OVERLAP", "spec/freq/fft-overlap", hold },
    { "TIME-OVERLAP", "spec/map/time-overlap", choice | hold },
    { "TIME", "spec/map/time", hold },
    { "TIME", "spec/map/note-length", choice | hold },
    { "*TIME-BASE", "spec/map/time-base", toggles },
    { "AVG-TIME", "spec/freq/avg-time", hold },
    { "SMOO\nTHING", "spec/freq/smoothing", hold },
    { "FREQ-SCALE", "spec/freq/freq-scale", choice | hold },
    { "COLOUR-MAP", "spec/map/palette", choice | hold },
    { "FILLED-DISPLAY", "spec/freq/filled", toggles },
    { "2ND-GRAPH", "spec/freq/graph-2", toggles },
    { "1ST-TYPE", "spec/freq/graph-1-type", choice | hold },
    { "1ST-COLOUR", "spec/freq/graph-1-color", choice | hold },
    { "2ND-TYPE", "spec/freq/graph-2-type", choice | hold },
    { "2ND-COLOUR", "spec/freq/graph-2-color", choice | hold },
    { "GRAPH-OPACITY", "spec/freq/graph-opacity", hold },
    { "ANTI-ALIAS", "spec/freq/anti-alias", toggles },
    { "HQR", "spec/map/hi-quality", toggles },
    { "L TO R", "spec/map/left-to-right", toggles },
    { "SLOPE", "spec/freq/slope", hold },
    { "AMP-LOW", "spec/freq/range-low", hold },
    { "AMP-HIGH", "spec/freq/range-high", hold },
    { "CLEAR\nON PLAY", "spec/freq/clear-on-play", toggles },
    { "RESET CLICK", "spec/freq/reset-click", toggles },
    { "READOUT\nHORIZ", "spec/freq/ro-horiz", toggles },
    { "READOUT\nVERT", "spec/freq/ro-vert", toggles },
    { "CURSOR\nHORIZ", "spec/freq/cur-hzr", toggles },
    { "CURSOR\nNOTE", "spec/freq/cur-note", toggles },
    { "CURSOR\nVERT", "spec/freq/cur-vert", toggles },
    { "ZOOM-HORIZ", "spec/freq/zoom-horiz", toggles },
    { "ZOOM-VERT", "spec/freq/zoom-vert", toggles },
};

// IDs of the phase copies; the other correlation sections reach their own copies through copyOf
// with their mode.
const Expected correlationTiles[] = {
    { "FFT-SIZE", "corr/phase/fft-size", choice | hold },
    { "FFT-OVERLAP", "corr/phase/fft-overlap", hold },
    { "AVG-TIME", "corr/phase/avg-time", hold },
    { "SMOO\nTHING", "corr/phase/smoothing", hold },
    { "FREQ-SCALE", "corr/phase/freq-scale", choice | hold },
    { "1ST-TYPE", "corr/phase/graph-1-type", choice | hold },
    { "1ST-COLOUR", "corr/phase/graph-1-color", choice | hold },
    { "2ND-TYPE", "corr/phase/graph-2-type", choice | hold },
    { "2ND-COLOUR", "corr/phase/graph-2-color", choice | hold },
    { "GRAPH-OPACITY", "corr/phase/graph-opacity", hold },
    { "FILLED-DISPLAY", "corr/phase/filled", toggles },
    { "2ND-GRAPH", "corr/phase/graph-2", toggles },
    { "CLEAR\nON PLAY", "corr/phase/clear-on-play", toggles },
    { "RESET CLICK", "corr/phase/reset-click", toggles },
    { "READOUT\nHORIZ", "corr/phase/ro-horiz", toggles },
    { "READOUT\nVERT", "corr/phase/ro-vert", toggles },
    { "CURSOR\nHORIZ", "corr/phase/cur-hzr", toggles },
    { "CURSOR\nNOTE", "corr/phase/cur-note", toggles },
    { "CURSOR\nVERT", "corr/phase/cur-vert", toggles },
    { "ZOOM-HORIZ", "corr/phase/zoom-horiz", toggles },
    { "ZOOM-VERT", "corr/phase/zoom-vert", toggles },
};

// XOVERS is the one tile that is stepped without being a choice or a bool; checkTile makes an
// exception for its ID.
const Expected scopeTiles[] = {
    { "EQUAL-HEIGHT", "scop/equal-height", toggles },
    { "XOVERS", "scop/cross-count", none },
    { "STYLE", "scop/style", choice | hold },
    { "OPACITY", "scop/opacity", hold },
    { "SLOPE", "scop/slope", hold },
    { "NORM\nALL", "scop/normalize-all", toggles },
    { "ZOOM-HORIZ", "scop/zoom-horiz", toggles },
    { "ZOOM-VERT", "scop/zoom-vert", toggles },
    { "READOUT\nHORIZ", "scop/ro-horiz", toggles },
    { "READOUT\nVERT", "scop/ro-vert", toggles },
    { "OVERALL\nMONITOR", "scop/overall-monitor", choice | hold },
    { "BAND\nMONITOR", "scop/monitor", toggles },
    { "TOOLS", "scop/tools", toggles },
    { "TIME", "scop/time", hold },
    { "TIME", "scop/note-length", choice | hold },
    { "TIME-BASE", "scop/time-base", toggles },
    { "L TO R", "scop/left-to-right", toggles },
};

const Expected crossoverTiles[] = {
    { "SPLIT-1", "scop/cross-1", hold }, { "SPLIT-2", "scop/cross-2", hold }, { "SPLIT-3", "scop/cross-3", hold },
    { "SPLIT-4", "scop/cross-4", hold }, { "SPLIT-5", "scop/cross-5", hold },
};

const Expected levelsTiles[] = {
    { "PEAK/RMS-HIGH", "lvls/peak-rms/range-high", hold },
    { "PEAK/RMS-LOW", "lvls/peak-rms/range-low", hold },
    { "RMS-WINDOW", "lvls/peak-rms/rms-window", hold },
    { "PEAK-HOLD", "lvls/peak-rms/peak-hold", hold },
    { "READOUT-INTERVAL", "lvls/readout-interval", hold },
    { "LUFS-HIGH", "lvls/loudness/range-high", hold },
    { "LUFS-LOW", "lvls/loudness/range-low", hold },
    { "CLEAR\nON PLAY", "lvls/clear-on-play", toggles },
    { "RESET CLICK", "lvls/reset-click", toggles },
    { "PEAK/RMS", "lvls/peak-rms/visible", toggles },
    { "LOUDNESS", "lvls/loudness/visible", toggles },
    { "OTHERS", "lvls/metrics/visible", toggles },
};

/** The copy of a base ID in a view and mode, looked up in the processor's tables of copies. */
juce::String copyOf (const juce::String& baseId, bool mapView, int mode)
{
    // specIds pairs a base ID with its map copy, and corrIds rows hold one ID per mode. Mode 0 and
    // an ID absent from the tables return unchanged, as spec/freq/fft-overlap does in the view
    // test. A map match returns before the mode is looked at.
    if (mapView)
        for (const auto& pair : wek::submodules::specIds)
            if (baseId == pair[0])
                return pair[1];
    if (mode != 0)
        for (const auto& triple : wek::submodules::corrIds)
            if (baseId == triple[0])
                return triple[mode];
    return baseId;
}

/** Compares one tile with the parameter table: the parameter it is bound to exists, and the tile's
    value model carries that parameter's range, value and double-click default. */
void checkTile (juce::AudioProcessorValueTreeState& state, juce::Component& tile, const juce::String& caption,
                const juce::String& expectedId, int wiring)
{
    // Line breaks in captions are replaced so that the trace stays on one line.
    SCOPED_TRACE ((caption + " -> " + expectedId).replace ("\n", " ").toStdString());
    if (auto* control = dynamic_cast<ParameterControl*> (&tile))
    {
        EXPECT_EQ (control->getCaption(), caption);
        EXPECT_EQ (control->getBoundParameterId(), expectedId);
        auto* parameter = state.getParameter (expectedId);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (control->getParameter(), parameter);

        auto& slider = control->getSlider();
        const auto& range = parameter->getNormalisableRange();
        EXPECT_DOUBLE_EQ (slider.getMinimum(), range.start);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), range.end);
        EXPECT_DOUBLE_EQ (slider.getInterval(), range.interval);
        // Values are compared in real units, after converting the parameter's normalised value, to
        // within 1e-4.
        EXPECT_NEAR (slider.getValue(), parameter->convertFrom0to1 (parameter->getValue()), 1e-4);
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        EXPECT_NEAR (slider.getDoubleClickReturnValue(), parameter->convertFrom0to1 (parameter->getDefaultValue()), 1e-4);

        const bool isChoice = dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr;
        const bool isToggle = dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
        // Choice, bool and the crossover count step; every other value tile moves continuously.
        EXPECT_EQ (control->getValueBox().isStepped(), isChoice || isToggle || expectedId == "scop/cross-count");
        EXPECT_TRUE (control->getValueBox().isSquare());
        EXPECT_FALSE (control->getValueBox().valueText().isEmpty());

        // The callbacks present must follow the wiring exactly. hold installs both the long-press
        // handler and the editor-visibility handler.
        EXPECT_EQ (control->onChoiceClick != nullptr, (wiring & choice) != 0);
        EXPECT_EQ (control->onLongPress != nullptr, (wiring & hold) != 0);
        EXPECT_EQ (control->onEditorVisibilityChanged != nullptr, (wiring & hold) != 0);
        return;
    }

    // Any tile that is not a ParameterControl must be a ControlButton; ASSERT_NE stops this check
    // if it is not.
    auto* button = dynamic_cast<ControlButton*> (&tile);
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getButtonText(), caption);
    EXPECT_TRUE (button->isSquareStyle());
    EXPECT_EQ (button->getClickingTogglesState(), (wiring & toggles) != 0);
    // oscParameterId holds the bound ID; it is empty for an unbound button, which has nothing
    // further to check.
    EXPECT_EQ (button->getProperties()["oscParameterId"].toString(), expectedId);
    if (expectedId.isEmpty())
        return;
    auto* parameter = state.getParameter (expectedId);
    ASSERT_NE (parameter, nullptr);
    // Attached buttons carry their source ID and mirror the parameter.
    if (button->getProperties().contains ("sourceParameterId"))
        EXPECT_EQ (button->getToggleState(), parameter->getValue() >= 0.5f);
}

// Counts must match before any tile is checked. For each tile, idOf gives the ID it should be
// bound to.
void checkSection (juce::AudioProcessorValueTreeState& state, const wek::settings::TileList& tiles,
                   const std::vector<Expected>& expected, const std::function<juce::String (const Expected&, juce::Component&)>& idOf,
                   const std::function<juce::String (const Expected&)>& captionOf)
{
    ASSERT_EQ (tiles.size(), expected.size());
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        SCOPED_TRACE ("tile " + std::to_string (i));
        auto wiring = expected[i].wiring;
        const auto id = idOf (expected[i], *tiles[i]);
        // An unbound button is expected not to toggle on click, whatever its table entry says.
        if (id.isEmpty())
            wiring &= ~toggles;
        checkTile (state, *tiles[i], captionOf (expected[i]), id, wiring);
    }
}

// Copies a C array into a vector, with N deduced from the array.
template <size_t N>
std::vector<Expected> list (const Expected (&table)[N])
{
    return { table, table + N };
}

/** Checks the five copies of the spectrum and correlation sections with the given view and mode
    in force: value tiles of the frequency and phase sections follow it, buttons never do. */
void checkViewSections (SectionRig& rig, bool mapInForce, int modeInForce)
{
    auto& state = rig.processor.parameters;
    for (auto* section : { &rig.specFreq, &rig.specMap })
    {
        const auto map = section->isMapSection;
        SCOPED_TRACE (map ? "map section" : "frequency section");
        // For a value tile, the base ID is first turned into the section's own copy and then into
        // the copy for the view in force. So with the map view in force, the frequency section's
        // FFT-SIZE is bound to spec/map/fft-size.
        checkSection (state, section->tiles(), list (spectrumTiles),
                      [&] (const Expected& e, juce::Component& tile) -> juce::String
                      {
                          const juce::String base (e.baseId);
                          if (dynamic_cast<ParameterControl*> (&tile) != nullptr)
                              return copyOf (copyOf (base, map, 0), mapInForce, 0);
                          // Each of these buttons is bound in only one section: TIME-BASE in the
                          // map section, SPLIT in the frequency section. In the other section it
                          // is unbound. All other buttons keep their section's own copy.
                          if (base == "spec/map/time-base" || base == "spec/freq/split-view")
                              return (base == "spec/map/time-base") == map ? base : juce::String();
                          return copyOf (base, map, 0);
                      },
                      [&] (const Expected& e) -> juce::String
                      {
                          const juce::String caption (e.caption);
                          // "*MONITOR" reads MAP or FREQ MONITOR. "*TIME-BASE" reads TIME-BASE in
                          // the map section and N in the frequency section.
                          if (caption == "*MONITOR")
                              return map ? "MAP\nMONITOR" : "FREQ\nMONITOR";
                          if (caption == "*TIME-BASE")
                              return map ? "TIME-BASE" : "N";
                          return caption;
                      });
    }
    for (auto* section : { &rig.corrPhase, &rig.corrSigned, &rig.corrFreq })
    {
        SCOPED_TRACE ("correlation mode " + std::to_string (section->mode));
        checkSection (state, section->tiles(), list (correlationTiles),
                      [&] (const Expected& e, juce::Component& tile) -> juce::String
                      {
                          // Each correlation section owns the copy for its own mode. Its value
                          // tiles then move to the mode in force, while its buttons stay on the
                          // section's own copy.
                          const auto own = copyOf (e.baseId, false, section->mode);
                          return dynamic_cast<ParameterControl*> (&tile) != nullptr ? copyOf (own, false, modeInForce) : own;
                      },
                      [] (const Expected& e) { return juce::String (e.caption); });
    }
}

void checkFixedSections (SectionRig& rig)
{
    auto& state = rig.processor.parameters;
    // Scope and levels tiles are bound straight to the table's IDs, whatever the view or mode.
    const auto own = [] (const Expected& e, juce::Component&) { return juce::String (e.baseId); };
    const auto caption = [] (const Expected& e) { return juce::String (e.caption); };
    {
        SCOPED_TRACE ("scope");
        checkSection (state, rig.scop.tiles(), list (scopeTiles), own, caption);
        checkSection (state, rig.scop.crossoverTiles(), list (crossoverTiles), own, caption);
    }
    {
        SCOPED_TRACE ("levels");
        checkSection (state, rig.lvls.tiles(), list (levelsTiles), own, caption);
    }
}

TEST (SettingsSections, EveryTileMatchesTheParameterTableInTheCurveViewAndPhaseMode)
{
    // A new processor starts in the curve view and correlation mode 0.
    SectionRig rig;
    checkViewSections (rig, false, 0);
    checkFixedSections (rig);
}

// In map view the frequency section's value tiles show and set the map copies, while its buttons
// stay on the frequency copies; the correlation value tiles follow the mode; the scope and levels
// tiles never move.
TEST (SettingsSections, ValueTilesFollowTheViewAndModeInForceButtonsDoNot)
{
    SectionRig rig;
    // Different FFT sizes on the two copies let the frequency tile's text show which copy it
    // reads.
    wek::test::setReal (rig.processor, "spec/freq/fft-size", 1.0f);
    wek::test::setReal (rig.processor, "spec/map/fft-size", 4.0f);
    rig.processor.setSpecMapView (true);
    rig.processor.setCorrMode (2);
    // View and mode changes reach the tiles later, so time is advanced before checking.
    rig.environment.advance (150.0);

    checkViewSections (rig, true, 2);
    checkFixedSections (rig);
    // The frequency section's FFT-SIZE shows the value written to the map copy, while the map
    // section's FFT-OVERLAP keeps the frequency copy, which has no map twin.
    EXPECT_EQ (rig.specFreq.fftSize.getValueBox().valueText(), "8192");
    EXPECT_EQ (rig.specMap.fftSize.getBoundParameterId(), "spec/map/fft-size");
    EXPECT_EQ (rig.specMap.fftOverlap.getBoundParameterId(), "spec/freq/fft-overlap");
    EXPECT_EQ (rig.corrSigned.fftSize.getBoundParameterId(), "corr/signed/fft-size");

    rig.processor.setSpecMapView (false);
    rig.processor.setCorrMode (1);
    rig.environment.advance (150.0);
    checkViewSections (rig, false, 1);
    // Back in the curve view, the same tile shows the frequency copy's value again.
    EXPECT_EQ (rig.specFreq.fftSize.getValueBox().valueText(), "1024");
}

// Whatever a typeable tile shows reads back as the same text, at both ends of its range and at
// its default: the percent and crossover tiles parse their own forms.
TEST (SettingsSections, TypedTextOfEveryValueTileReadsBackAsShown)
{
    SectionRig rig;
    std::vector<ParameterControl*> tiles;
    // Choice tiles are left out: their text is picked from a list, not typed.
    for (const auto& list : { rig.scop.tiles(), rig.scop.crossoverTiles(), rig.specFreq.tiles(), rig.specMap.tiles(),
                              rig.corrPhase.tiles(), rig.corrSigned.tiles(), rig.corrFreq.tiles(), rig.lvls.tiles() })
        for (auto* tile : list)
            if (auto* control = dynamic_cast<ParameterControl*> (tile))
                if (control->onChoiceClick == nullptr && dynamic_cast<juce::AudioParameterChoice*> (control->getParameter()) == nullptr)
                    tiles.push_back (control);
    // The lower bound guards against a filter that silently collects too few tiles.
    ASSERT_GT (tiles.size(), 30u);

    for (auto* control : tiles)
    {
        auto& slider = control->getSlider();
        for (const auto value : { slider.getMinimum(), slider.getMaximum(), slider.getDoubleClickReturnValue(),
                                  slider.getMinimum() + 0.37 * (slider.getMaximum() - slider.getMinimum()) })
        {
            // Each test value is first snapped to a legal value, so that the text shown is one the
            // tile can actually display. Parsing that text, clamping it to the slider range and
            // formatting again must give the same text.
            const auto snapped = (double) control->getParameter()->getNormalisableRange().snapToLegalValue ((float) value);
            const auto text = slider.getTextFromValue (snapped);
            SCOPED_TRACE ((control->getBoundParameterId() + " shows " + text).toStdString());
            const auto back = juce::jlimit (slider.getMinimum(), slider.getMaximum(), slider.getValueFromText (text));
            EXPECT_EQ (slider.getTextFromValue (back), text);
        }
    }

    // Crossover tiles read "k" in either case as thousands, and the overlap tile reads "60" as
    // 0.6.
    EXPECT_DOUBLE_EQ (rig.scop.crossovers[2]->getSlider().getValueFromText ("2.2K"), 2200.0);
    EXPECT_DOUBLE_EQ (rig.scop.crossovers[2]->getSlider().getValueFromText ("0.5k"), 500.0);
    EXPECT_NEAR (rig.corrFreq.fftOverlap.getSlider().getValueFromText ("60"), 0.6, 1e-12);
}
} // namespace

namespace
{
using wek::test::Pointer;

void click (SectionRig& rig, ControlButton& button)
{
    // A left press and a release at the same point make a click without a drag. Advancing 1 ms
    // lets deferred work run.
    button.mouseDown (wek::test::mouseEventAt (button, { 40, 30 }, juce::ModifierKeys::leftButtonModifier, 1, false, { 40, 30 }));
    button.mouseUp (wek::test::mouseEventAt (button, { 40, 30 }, {}, 1, false, { 40, 30 }));
    rig.environment.advance (1.0);
}

// The TIME-BASE toggles own no attachment: a click flips their parameter in one gesture and their
// value text follows the parameter; the frequency section's "N" stays inert.
TEST (SettingsSections, TimeBaseButtonsFlipTheirParameterInOneGesture)
{
    SectionRig rig;
    struct Case
    {
        ControlButton* button;
        const char* id;
        int* afterChange;
    };
    int scopeSwaps = 0, mapSwaps = 0, viewRefreshes = 0;
    rig.scop.onTimeBaseChanged = [&] { ++scopeSwaps; };
    rig.specMap.onTimeBaseChanged = [&] { ++mapSwaps; };
    rig.scop.callbacks.onViewSettingsChanged = rig.specMap.callbacks.onViewSettingsChanged = [&] { ++viewRefreshes; };

    // Each TIME-BASE button is checked against its own parameter and its own owner callback.
    const Case cases[] = { { &rig.scop.timeBase, "scop/time-base", &scopeSwaps }, { &rig.specMap.timeBase, "spec/map/time-base", &mapSwaps } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& parameter = *rig.processor.parameters.getParameter (c.id);
        wek::test::GestureCounter gestures (parameter);
        EXPECT_EQ (c.button->getTooltip(), "TIME BASE: TIME / NOTE");
        EXPECT_EQ (c.button->valueText(), "TIME");
        click (rig, *c.button);
        EXPECT_EQ (parameter.getValue(), 1.0f);
        EXPECT_EQ (c.button->valueText(), "NOTE");
        click (rig, *c.button);
        EXPECT_EQ (parameter.getValue(), 0.0f);
        // Two clicks give two begin/end gesture pairs and no value set outside a gesture.
        EXPECT_EQ (gestures.begins, 2);
        EXPECT_EQ (gestures.ends, 2);
        EXPECT_EQ (gestures.valuesOutside, 0);
        EXPECT_EQ (*c.afterChange, 2);
    }
    // Four refreshes: both sections share one counting lambda, and each button was clicked twice.
    EXPECT_EQ (viewRefreshes, 4);

    // The frequency section's N has neither value text nor a click handler.
    EXPECT_EQ (rig.specFreq.timeBase.getButtonText(), "N");
    EXPECT_FALSE (rig.specFreq.timeBase.valueText);
    EXPECT_FALSE (rig.specFreq.timeBase.onClick);
}

// Typing into a crossover reads "k" as thousands; the tiles beyond the crossover count are
// disabled but keep showing their value.
TEST (SettingsSections, CrossoverTilesFollowTheCountAndReadKiloHertz)
{
    SectionRig rig;
    // All five crossover tiles start enabled.
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE (rig.scop.crossovers[(size_t) k - 1]->isInteractionEnabled()) << k;

    int countChanges = 0;
    rig.scop.onCrossoverCountChanged = [&] { ++countChanges; };
    wek::test::setReal (rig.processor, "scop/cross-count", 2.0f);
    // The count change arrives later, so time is advanced and the message loop is run before
    // checking.
    rig.environment.advance (50.0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_GE (countChanges, 1);
    for (int k = 1; k <= 5; ++k)
    {
        auto& tile = *rig.scop.crossovers[(size_t) k - 1];
        // With a count of 2, only crossovers 1 and 2 stay usable; the others are disabled but
        // still show a value.
        EXPECT_EQ (tile.isInteractionEnabled(), k <= 2) << k;
        EXPECT_NE (tile.getValueBox().valueText(), "OFF") << k;
    }

    std::vector<int> changed;
    rig.scop.onCrossoverChanged = [&] (int index) { changed.push_back (index); };
    auto& split3 = *rig.scop.crossovers[2];
    // "2.2K" sets scop/cross-3 to 2200, and onCrossoverChanged reports the zero-based index 2.
    split3.getSlider().setValue (split3.getSlider().getValueFromText ("2.2K"), juce::sendNotificationSync);
    EXPECT_NEAR (wek::test::real (rig.processor, "scop/cross-3"), 2200.0f, 0.01f);
    EXPECT_EQ (split3.getValueBox().valueText(), "2200");
    EXPECT_EQ (changed, std::vector<int> { 2 });
}

// A tap on a choice tile asks for the list and leaves the value alone; XOVERS steps and offers no
// reset; holding a value tile's caption asks for the reset.
TEST (SettingsSections, ChoiceTapsAndHoldsReachTheOwner)
{
    SectionRig rig;
    std::vector<ParameterControl*> choices, resets;
    // The same recording callbacks are installed on a spectrum section and on the scope section.
    for (auto* callbacks : { &rig.specFreq.callbacks, &rig.scop.callbacks })
    {
        callbacks->onChoiceRequest = [&] (ParameterControl& c) { choices.push_back (&c); };
        callbacks->onResetRequest = [&] (ParameterControl& c) { resets.push_back (&c); };
    }

    const auto before = wek::test::real (rig.processor, "spec/freq/fft-size");
    // A tap on a choice tile asks the owner for the list and leaves the parameter unchanged.
    Pointer (rig.environment, rig.specFreq.fftSize.getValueBox()).click ({ 40.0f, 40.0f });
    EXPECT_EQ (choices, std::vector<ParameterControl*> { &rig.specFreq.fftSize });
    EXPECT_EQ (wek::test::real (rig.processor, "spec/freq/fft-size"), before);

    // XOVERS steps on a tap instead of asking for a list, so choices stays at one entry.
    Pointer (rig.environment, rig.scop.crossoverCount.getValueBox()).click ({ 40.0f, 40.0f });
    EXPECT_EQ (wek::test::real (rig.processor, "scop/cross-count"), 0.0f);   // 5 wraps to 0
    EXPECT_EQ (choices.size(), 1u);

    // A long press on a value tile asks the owner for a reset; XOVERS has no long-press handler.
    rig.specFreq.slope.onLongPress (rig.specFreq.slope);
    EXPECT_EQ (resets, std::vector<ParameterControl*> { &rig.specFreq.slope });
    EXPECT_FALSE (rig.scop.crossoverCount.onLongPress);
}

// Once a drag on the spectrum SLOPE has begun, 50 px move it by 0.50.
TEST (SettingsSections, SpectrumSlopeDragsInHundredthsPerPixel)
{
    SectionRig rig;
    auto& box = rig.specFreq.slope.getValueBox();
    const auto start = wek::test::real (rig.processor, "spec/freq/slope");
    Pointer pointer (rig.environment, box);
    pointer.press ({ 40.0f, 40.0f });
    // The first 5 px only starts the drag, so the slope measured after it is the base for the 50
    // px move.
    pointer.dragTo ({ 45.0f, 40.0f });
    const auto begun = wek::test::real (rig.processor, "spec/freq/slope");
    pointer.dragTo ({ 95.0f, 40.0f });
    EXPECT_NEAR (wek::test::real (rig.processor, "spec/freq/slope") - begun, 0.5f, 1e-4f);
    pointer.release ({ 95.0f, 40.0f });
    // The start of the drag may itself move the value by up to about 0.1, which the wide tolerance
    // allows.
    EXPECT_NEAR (begun - start, 0.05f, 0.0501f);
}
} // namespace

namespace
{
// An empty string means the button has no tooltip: the map section's SPLIT and the frequency
// section's N have none.
TEST (SettingsSections, ButtonsCarryTheirTooltips)
{
    SectionRig rig;
    struct Case
    {
        ControlButton& button;
        const char* tooltip;
    };
    const Case cases[] = {
        { rig.specFreq.highQuality, "Accurate max-bilinear interpolation of a spectrogram (recommended)" },
        { rig.specMap.highQuality, "Accurate max-bilinear interpolation of a spectrogram (recommended)" },
        { rig.specFreq.leftToRight, "Draw REALTIME SPEC MAP left to right" },
        { rig.specMap.leftToRight, "Draw REALTIME SPEC MAP left to right" },
        { rig.specFreq.split, "SPLIT FREQ INTO L/R OR M/S PANES" },
        { rig.specMap.split, "" },
        { rig.scop.normalizeAll, "NORMALIZE ALL BANDS BY THE LOUDEST PEAK" },
        { rig.scop.leftToRight,
          "Draw REALTIME SCOP from left to right; clear and restart at the left edge after reaching the right edge" },
        { rig.scop.timeBase, "TIME BASE: TIME / NOTE" },
        { rig.specMap.timeBase, "TIME BASE: TIME / NOTE" },
        { rig.specFreq.timeBase, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.button.getTooltip(), c.tooltip) << c.button.getButtonText();
}

// NORM ALL has no attachment: a click flips only its toggle and tells the owner.
TEST (SettingsSections, NormaliseAllTellsTheOwnerAndWritesNothing)
{
    SectionRig rig;
    std::vector<bool> reported;
    // The parameter stays at 0 because the button only toggles itself and reports to
    // onNormalizeAllChanged.
    rig.scop.onNormalizeAllChanged = [&] (bool on) { reported.push_back (on); };
    click (rig, rig.scop.normalizeAll);
    EXPECT_EQ (reported, std::vector<bool> { true });
    EXPECT_EQ (rig.processor.parameters.getParameter ("scop/normalize-all")->getValue(), 0.0f);
}
// EQUAL-HEIGHT writes through its attachment and evens out the band heights.
TEST (SettingsSections, EqualHeightEvensTheBands)
{
    SectionRig rig;
    // Uneven weights of 1, 2, 3, 1, 1, 1 must all become 1/6 after a single click, with one layout
    // callback.
    rig.processor.setScopBandHeightWeights ({ 1.0f, 2.0f, 3.0f, 1.0f, 1.0f, 1.0f });
    int layouts = 0;
    rig.scop.onBandLayoutChanged = [&] { ++layouts; };
    click (rig, rig.scop.equalHeight);
    EXPECT_EQ (rig.processor.parameters.getParameter ("scop/equal-height")->getValue(), 1.0f);
    for (const auto weight : rig.processor.getScopBandHeightWeights())
        EXPECT_NEAR (weight, 1.0f / 6.0f, 1e-6f);
    EXPECT_EQ (layouts, 1);
}
} // namespace
