/*
 * Tests how the animation's plugin parameters reach the AnimationSettings record through
 * loadAnimationSettings: the defaults, copied values, rounding and clamping of values outside the
 * accepted ranges, and defaults for parameters the state lacks. They also check the text
 * animationValueText shows for each kind of row, and that writeScreensaverParameter writes only a
 * real change, wrapped in one host gesture. LayoutRig builds a parameter state with only chosen
 * parameters, and setPlain drives a parameter by its plain value.
 */
#include "editor/Animation.h"
#include "processor/PluginProcessor.h"
#include "settings/SettingsTiles.h"
#include "ui/ParameterControl.h"
#include "settings/SectionRig.h"
#include "ui/SimulatedUiEnvironment.h"
#include "window/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A parameter state holding only the given parameters. */
struct LayoutRig
{
    // The state is built on the processor member, so processor must stay declared before state;
    // members are constructed in declaration order, and swapping them would hand the state an
    // unconstructed processor.
    explicit LayoutRig (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (processor, nullptr, "WEK_PARAMETERS", std::move (layout)) {}

    wek::test::BareProcessor processor;
    juce::AudioProcessorValueTreeState state;
};

// setPlain maps the plain value into the parameter's 0..1 range before setting it. A failed ASSERT
// here only leaves this helper, and the test then carries on, with the failure reported against
// the id.
void setPlain (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    auto* parameter = state.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The preset colour 3 and delay 7 show that the first load overwrites every field with the
// parameter defaults rather than keeping what the record held.
TEST (LoadAnimationSettings, CopiesThePluginParametersIntoTheRecord)
{
    PluginProcessor processor;
    auto& state = processor.parameters;
    AnimationSettings settings;
    settings.colourIndex = 3;
    settings.pauseDelayMs = 7;
    loadAnimationSettings (settings, state);
    EXPECT_FALSE (settings.playOnPause.load());
    EXPECT_EQ (settings.pauseDelayMs.load(), 1000);
    EXPECT_EQ (settings.colourIndex.load(), 9);
    EXPECT_FLOAT_EQ (settings.speed.load(), 2.0f);
    EXPECT_FLOAT_EQ (settings.glow.load(), 1.0f);
    EXPECT_FLOAT_EQ (settings.scaleFactor.load(), 0.1f);
    EXPECT_FLOAT_EQ (settings.cropY.load(), 0.0f);

    setPlain (state, "animation-play-on-pause", 1.0f);
    setPlain (state, "animation-pause-delay", 2500.0f);
    setPlain (state, "animation-burning-film-color", 4.0f);
    setPlain (state, "animation-burning-film-speed", 7.5f);
    setPlain (state, "animation-burning-film-glow", 0.0f);
    setPlain (state, "animation-burning-film-scale-factor", 2.0f);
    setPlain (state, "animation-burning-film-crop-y", 0.75f);
    loadAnimationSettings (settings, state);
    EXPECT_TRUE (settings.playOnPause.load());
    EXPECT_EQ (settings.pauseDelayMs.load(), 2500);
    EXPECT_EQ (settings.colourIndex.load(), 4);
    EXPECT_NEAR (settings.speed.load(), 7.5f, 1e-4f);
    EXPECT_EQ (settings.glow.load(), 0.0f);
    EXPECT_NEAR (settings.scaleFactor.load(), 2.0f, 1e-4f);
    EXPECT_NEAR (settings.cropY.load(), 0.75f, 1e-4f);
}

// Each parameter here spans a wider range than the animation accepts, so the loader's own rounding
// and clamping is what the cases see.
TEST (LoadAnimationSettings, RoundsAndClampsValuesOutsideTheRanges)
{
    // A state whose parameters reach further than the animation accepts.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const auto wide = [&layout] (const char* id, float low, float high)
    { layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, low, high, low)); };
    wide ("animation-play-on-pause", 0.0f, 1.0f);
    wide ("animation-pause-delay", 0.0f, 100000.0f);
    wide ("animation-burning-film-color", -5.0f, 20.0f);
    wide ("animation-burning-film-speed", -5.0f, 20.0f);
    wide ("animation-burning-film-glow", -5.0f, 20.0f);
    wide ("animation-burning-film-scale-factor", -5.0f, 20.0f);
    wide ("animation-burning-film-crop-y", -5.0f, 20.0f);
    LayoutRig rig (std::move (layout));

    struct Case
    {
        float playOnPause, delay, colour, speed, glow, scale, crop;
        bool expectedPlay;
        int expectedDelay, expectedColour;
        float expectedSpeed, expectedGlow, expectedScale, expectedCrop;
    };
    // In the first case, 0.49 falls below the 0.5 threshold for off, delay 2 rises to 10, and
    // scale -5 rises to 0.1. In the second, 99999 falls to 60000, colour 20 to 9, speed to 8, glow
    // to 3, scale to 2 and crop to 1. The third stays in range and shows rounding: delay 1234.6
    // becomes 1235 and colour 3.6 becomes 4.
    const std::array<Case, 3> cases { {
        { 0.49f, 2.0f, -5.0f, -5.0f, -5.0f, -5.0f, -5.0f, false, 10, 0, 0.0f, 0.0f, 0.1f, 0.0f },
        { 0.5f, 99999.0f, 20.0f, 20.0f, 20.0f, 20.0f, 20.0f, true, 60000, 9, 8.0f, 3.0f, 2.0f, 1.0f },
        { 1.0f, 1234.6f, 3.6f, 1.5f, 2.5f, 0.5f, 0.5f, true, 1235, 4, 1.5f, 2.5f, 0.5f, 0.5f },
    } };
    for (const auto& c : cases)
    {
        setPlain (rig.state, "animation-play-on-pause", c.playOnPause);
        setPlain (rig.state, "animation-pause-delay", c.delay);
        setPlain (rig.state, "animation-burning-film-color", c.colour);
        setPlain (rig.state, "animation-burning-film-speed", c.speed);
        setPlain (rig.state, "animation-burning-film-glow", c.glow);
        setPlain (rig.state, "animation-burning-film-scale-factor", c.scale);
        setPlain (rig.state, "animation-burning-film-crop-y", c.crop);
        AnimationSettings settings;
        loadAnimationSettings (settings, rig.state);
        // The delay differs in every case, so it identifies which case failed.
        SCOPED_TRACE (c.delay);
        EXPECT_EQ (settings.playOnPause.load(), c.expectedPlay);
        EXPECT_EQ (settings.pauseDelayMs.load(), c.expectedDelay);
        EXPECT_EQ (settings.colourIndex.load(), c.expectedColour);
        EXPECT_NEAR (settings.speed.load(), c.expectedSpeed, 1e-3f);
        EXPECT_NEAR (settings.glow.load(), c.expectedGlow, 1e-3f);
        EXPECT_NEAR (settings.scaleFactor.load(), c.expectedScale, 1e-3f);
        EXPECT_NEAR (settings.cropY.load(), c.expectedCrop, 1e-3f);
    }
}

// The state holds only "gain", so every field falls back to its default, even over values already
// in the record.
TEST (LoadAnimationSettings, MissingParametersGiveTheDefaults)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "gain", 0.0f, 1.0f, 0.0f));
    LayoutRig rig (std::move (layout));
    AnimationSettings settings;
    settings.playOnPause = true;
    settings.pauseDelayMs = 5;
    settings.colourIndex = 2;
    settings.speed = 7.0f;
    settings.glow = 0.0f;
    settings.scaleFactor = 1.9f;
    settings.cropY = 0.9f;
    loadAnimationSettings (settings, rig.state);
    EXPECT_FALSE (settings.playOnPause.load());
    EXPECT_EQ (settings.pauseDelayMs.load(), 1000);
    EXPECT_EQ (settings.colourIndex.load(), 9);
    EXPECT_EQ (settings.speed.load(), 2.0f);
    EXPECT_EQ (settings.glow.load(), 1.0f);
    EXPECT_EQ (settings.scaleFactor.load(), 0.1f);
    EXPECT_EQ (settings.cropY.load(), 0.0f);
    // Nor is a missing "screensaver" written.
    EXPECT_FALSE (writeScreensaverParameter (rig.state, true));
}

// Rows are indexed as animationParameterDefinitions lists them. Row 0 switches at 0.5, row 1 shows
// whole milliseconds, and row 2 clamps its index, so 14 reads as 9 does and -2 as index 0. Rows 3
// and 6 show two decimals, so 0.126 rounds to "0.13".
TEST (AnimationValueText, ShowsEachKindOfRowAsItsTileDoes)
{
    const auto& rows = wek::animationParameterDefinitions();
    struct Case
    {
        size_t row;
        double value;
        const char* text;
    };
    const std::array<Case, 12> cases { {
        { 0, 0.0, "OFF" }, { 0, 0.49, "OFF" }, { 0, 0.5, "ON" }, { 0, 1.0, "ON" },
        { 1, 1000.0, "1000" }, { 1, 60000.0, "60000" },
        { 2, 9.0, "BBBBBB" }, { 2, 3.6, "99FFFF" }, { 2, -2.0, "FF9999" }, { 2, 14.0, "BBBBBB" },
        { 3, 2.0, "2.00" }, { 6, 0.126, "0.13" },
    } };
    for (const auto& c : cases)
        EXPECT_EQ (wek::animationValueText (rows[c.row], c.value), juce::String (c.text)) << rows[c.row].id << " at " << c.value;
}

// Writing false over the default false changes nothing and returns false. The first true is one
// gesture around exactly one value, and a second true adds nothing, so the counts stay at 1.
TEST (WriteScreensaverParameter, WritesOnlyAChangeAsOneGesture)
{
    PluginProcessor processor;
    auto* parameter = processor.parameters.getParameter ("screensaver");
    ASSERT_NE (parameter, nullptr);
    wek::test::GestureCounter counter (*parameter);

    EXPECT_FALSE (writeScreensaverParameter (processor.parameters, false));
    EXPECT_TRUE (writeScreensaverParameter (processor.parameters, true));
    EXPECT_GE (parameter->getValue(), 0.5f);
    EXPECT_FALSE (writeScreensaverParameter (processor.parameters, true));
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_EQ (counter.valuesInside, 1);
    EXPECT_EQ (counter.valuesOutside, 0);
    EXPECT_TRUE (writeScreensaverParameter (processor.parameters, false));
    EXPECT_LT (parameter->getValue(), 0.5f);
}
} // namespace
