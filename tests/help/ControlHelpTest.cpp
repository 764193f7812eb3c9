/*
 * Tests how ControlHelp picks a help text for a component and how its strip shows that text.
 * describe is checked against a table of cases in rule order, and lookup and caption are tested on
 * their own. A HelpRig window then drives update with a simulated mouse, modifier keys and clock.
 * Each update call reads the control under the mouse, so getText and getChangeTime are read after
 * it. paint is checked for what it draws, and for a long text that stands still before it scrolls.
 */
#include "editor/ControlHelp.h"

#include "processor/PluginProcessor.h"
#include "ui/ControlButton.h"
#include "ui/NumericValueBox.h"
#include "ui/Palette.h"
#include "ui/ParameterControl.h"
#include "ui/RangeSlider.h"
#include "ui/SlotIndicator.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wek::ui::ControlHelp;

// The strip only shows text while both of these keys are held, so the rig sets this chord up
// front.
const juce::ModifierKeys ctrlShift { juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier };

// The strip shows describe's text upper-cased, so the expected strip strings are built with this
// helper.
juce::String upper (const juce::String& s) { return s.toUpperCase(); }

/** A value box on a slider of its own, optionally as a square tile with a caption. */
struct ValueBox
{
    // Only a non-empty caption turns the box into a captioned square tile; plainBox keeps the
    // plain style, and its row expects no help at all.
    explicit ValueBox (juce::String caption = {})
    {
        if (caption.isNotEmpty())
            box.setSquareStyle ([caption] { return caption; });
    }
    juce::Slider slider;
    wek::ui::NumericValueBox box { slider };
};

// An empty subclass: its row expects "", which pins that the range slider's help goes to that
// exact type and not to classes derived from it.
struct DerivedRangeSlider : wek::ui::RangeSlider
{
};

TEST (ControlHelpDescribe, FollowsTheRulesInOrder)
{
    juce::Component plain;

    juce::Component withProperty ("dock-sort");
    withProperty.getProperties().set ("controlHelp", "Own words.");

    juce::Component named ("dock-sort");
    juce::Component withId;
    withId.setComponentID ("osc-status");
    juce::Component hostSlot ("host-slot-12");
    wek::ui::SlotIndicator slotIndicator;
    wek::ui::RangeSlider rangeSlider;
    DerivedRangeSlider derivedRangeSlider;

    ControlButton fftSize ("FFT SIZE");
    ControlButton twoLines ("compen\nsation");
    ControlButton hyphenated ("snap-shots");
    ControlButton tableScroll ("DOCK SCROLL");
    ControlButton rowScroll ("band scroll");
    ControlButton cursor ("cursor freq");
    ControlButton zoom ("zoom x");
    ControlButton other ("go");
    ControlButton tipped ("go");
    tipped.setTooltip ("Goes somewhere.");
    ControlButton tippedEmpty ("");
    tippedEmpty.setTooltip ("Only a tooltip.");
    ControlButton tippedTable ("FREEZE");
    tippedTable.setTooltip ("Ignored: the table comes first.");
    ControlButton empty ("");

    ValueBox gain ("GAIN"), width ("width"), plainBox;

    struct Case
    {
        const char* what;
        juce::Component& component;
        juce::String expected;
    };
    // Rows run from the rules that win to those that lose: a property, then the identity table,
    // then the control's type, the labels table, the tooltip and the fallback. For example,
    // "compen\nsation" becomes the caption "COMPEN SATION" before it is looked up.
    const Case cases[] = {
        { "plain component", plain, "" },
        { "property beats the identity table", withProperty, "Own words." },
        { "identity by name", named, "S. Enables drag sorting for the pinned controls in the expanded dock." },
        { "identity by component ID", withId, "OSC STATUS. Shows whether the input port is available." },
        { "slot indicator", slotIndicator, "SL. Assigns or removes this parameter from the host automation and OSC slots." },
        { "host slot", hostSlot, "SLOT. Drag to move the assignment. Ctrl-click copies its OSC address. Ctrl+Shift-click clears it." },
        { "range slider", rangeSlider, "ZOOM. Drag an end to change the visible range or drag between the ends to pan." },
        { "class derived from the range slider", derivedRangeSlider, "" },
        { "labels table", fftSize, "FFT SIZE. Sets FFT frame length. A longer frame improves frequency resolution." },
        { "caption on two lines", twoLines, "COMPEN SATION. Offsets the signal level used by the realtime analyzer in dB. The audio output is unchanged." },
        { "hyphen in the caption", hyphenated, "SNAP SHOTS. Opens the spectrum snapshot editor." },
        { "table beats the scroll ending", tableScroll, "DOCK SCROLL. Scrolls the pinned controls. Drag or use the wheel over this tile." },
        { "scroll ending", rowScroll, "BAND SCROLL. Drag or use the wheel here to scroll this row horizontally." },
        { "cursor prefix", cursor, "CURSOR FREQ. Controls this part of the graph cursor and its readout." },
        { "zoom prefix", zoom, "ZOOM X. Shows or hides this axis's zoom control." },
        { "tooltip", tipped, "Goes somewhere." },
        { "tooltip without caption", tippedEmpty, "Only a tooltip." },
        { "table beats the tooltip", tippedTable, "FREEZE. Pauses the live display on the current analysis frame." },
        { "other button", other, "GO. Click to activate this control." },
        { "button without caption", empty, "" },
        { "snapshot gain box", gain.box, "GAIN. Adjusts the selected snapshot's display level." },
        { "captioned value box", width.box, "WIDTH. Adjusts the setting. Where available, hold on the caption to reset." },
        { "plain value box", plainBox.box, "" },
    };
    for (const auto& c : cases)
    {
        // Names the failing row in the test output, because every row shares one assertion.
        SCOPED_TRACE (c.what);
        EXPECT_EQ (ControlHelp::describe (c.component), c.expected);
    }
}

/** Square tiles on the real processor's parameters. */
struct Tiles
{
    // All three tiles get the square style, so each value box carries a caption that describe can
    // read.
    Tiles()
    {
        for (auto* tile : { &corrMode, &fftMode, &gainTile })
            tile->setSquareStyle (true);
    }
    // A plain number formatter; the shown text plays no part in the help.
    static std::function<juce::String (double)> text() { return [] (double v) { return juce::String (v); }; }

    // Members are built in the order they are declared, so the environment exists before the
    // processor and the controls and is destroyed after them.
    wek::ui::SimulatedUiEnvironment environment;
    PluginProcessor processor;
    ParameterControl corrMode { processor.parameters, "corr/mode", "MODE", text() };
    // fftMode and gainTile share a parameter but differ in caption. corrMode and fftMode share the
    // caption MODE but differ in parameter, and the expected texts show that the parameter ID
    // refines a MODE box.
    ParameterControl fftMode { processor.parameters, "spec/freq/fft-size", "MODE", text() };
    ParameterControl gainTile { processor.parameters, "spec/freq/fft-size", "GAIN", text() };
};

TEST (ControlHelpDescribe, ParameterControlsRefineModeAndGain)
{
    Tiles tiles;
    EXPECT_EQ (ControlHelp::describe (tiles.corrMode.getValueBox()), "MODE. Selects phase, frequency-domain or signed correlation.");
    EXPECT_EQ (ControlHelp::describe (tiles.fftMode.getValueBox()),
               "MODE. Switches analysis between realtime input and offline audio when the host supports it.");
    // Inside a parameter control a GAIN box is an ordinary setting.
    EXPECT_EQ (ControlHelp::describe (tiles.gainTile.getValueBox()),
               "GAIN. Adjusts the setting. Where available, hold on the caption to reset.");
    // The tile itself has no caption of its own kind.
    EXPECT_EQ (ControlHelp::describe (tiles.corrMode), "");
}

// Lookup matches the key exactly: a different case, a trailing space or a doubled space all miss.
// An identity key misses in the labels table and hits only in the identities table.
TEST (ControlHelpDescribe, LookupIsExactAndCaptionNormalises)
{
    EXPECT_EQ (ControlHelp::lookup ("FFT SIZE", ControlHelp::labels), "Sets FFT frame length. A longer frame improves frequency resolution.");
    for (const char* miss : { "fft size", "FFT SIZE ", "FFT  SIZE", "", "dock-sort" })
    {
        SCOPED_TRACE (miss);
        EXPECT_EQ (ControlHelp::lookup (miss, ControlHelp::labels), "");
    }
    EXPECT_EQ (ControlHelp::lookup ("dock-sort", ControlHelp::identities), "S. Enables drag sorting for the pinned controls in the expanded dock.");

    // Outer whitespace is trimmed, each line-break character becomes a space and the result is
    // upper-cased: "  smoo\nthing \r" gives "SMOO THING", while "a\r\nb" gives "A  B" because both
    // \r and \n turn into spaces.
    EXPECT_EQ (ControlHelp::caption ("  smoo\nthing \r"), "SMOO THING");
    EXPECT_EQ (ControlHelp::caption ("a\r\nb"), "A  B");
    // A multi-byte UTF-8 caption must come out as the given UTF-8 result, not as bytes.
    EXPECT_EQ (ControlHelp::caption (juce::String::fromUTF8 ("\xd0\xb7\xd1\x83\xd0\xbc")), juce::String::fromUTF8 ("\xd0\x97\xd0\xa3\xd0\x9c"));
}

/** A window with a few controls on the simulated screen, and the help of that window. */
struct HelpRig
{
    // fftSize and freeze sit one above the other; group carries its own help, and inner, at (10,
    // 10) inside it, has none. The modifiers start as Ctrl+Shift so the first tick shows text.
    HelpRig()
    {
        window.add (fftSize, { 20, 60, 120, 30 });
        window.add (freeze, { 20, 100, 120, 30 });
        window.add (group, { 200, 60, 150, 100 });
        group.getProperties().set ("controlHelp", "the group");
        group.addAndMakeVisible (inner);
        inner.setBounds (10, 10, 50, 50);
        environment.setModifiers (ctrlShift);
    }

    // Puts the pointer on the control's centre in screen coordinates, which is where the strip
    // looks.
    void hover (juce::Component& c) { environment.moveMouse (c.getScreenBounds().getCentre().toFloat()); }
    // One update followed by a read. enabled is passed straight to update, which lets a test turn
    // the help off.
    const juce::String& tick (bool enabled = true)
    {
        help.update (window.window, enabled);
        return help.getText();
    }

    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment };
    ControlButton fftSize { "FFT SIZE" };
    ControlButton freeze { "FREEZE" };
    juce::Component group, inner;
    ControlHelp help;
};

const juce::String fftSizeText = upper ("FFT SIZE. Sets FFT frame length. A longer frame improves frequency resolution.");
const juce::String freezeText = upper ("FREEZE. Pauses the live display on the current analysis frame.");

TEST (ControlHelpStrip, ShowsTheControlUnderTheMouseWhileCtrlAndShiftAreHeld)
{
    HelpRig rig;
    rig.hover (rig.fftSize);
    EXPECT_EQ (rig.tick(), fftSizeText);

    rig.hover (rig.freeze);
    EXPECT_EQ (rig.tick(), freezeText);

    // A child without help takes its parent's, upper-cased.
    rig.hover (rig.inner);
    // inner has no help of its own, so it takes the group's property "the group", upper-cased.
    EXPECT_EQ (rig.tick(), "THE GROUP");

    // Empty window background: nothing to describe.
    rig.environment.moveMouse ({ 380.0f, 280.0f });
    EXPECT_EQ (rig.tick(), "");

    // Outside every window.
    rig.hover (rig.fftSize);
    // The text is shown first, so the next check proves that leaving the window clears it.
    rig.tick();
    rig.environment.moveMouse ({ 900.0f, 900.0f });
    EXPECT_EQ (rig.tick(), "");
}

// Each case starts from a fresh rig that already shows text, then breaks one condition: a missing
// key, the help turned off or the window hidden.
TEST (ControlHelpStrip, ClearsWithoutBothKeysOrWhenDisabledOrHidden)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys keys;
        bool enabled, visible;
    };
    const Case cases[] = {
        { "ctrl alone", juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), true, true },
        { "shift alone", juce::ModifierKeys (juce::ModifierKeys::shiftModifier), true, true },
        { "no keys", juce::ModifierKeys(), true, true },
        { "help disabled", ctrlShift, false, true },
        { "owner hidden", ctrlShift, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HelpRig rig;
        rig.hover (rig.fftSize);
        ASSERT_EQ (rig.tick(), fftSizeText);
        // The clock moves 100 ms before the clearing tick, so the clearing must record a strictly
        // later change time.
        const auto shownAt = rig.help.getChangeTime();

        rig.environment.advance (100.0);
        rig.environment.setModifiers (c.keys);
        rig.window.window.setVisible (c.visible);
        EXPECT_EQ (rig.tick (c.enabled), "");
        EXPECT_GT (rig.help.getChangeTime(), shownAt);
    }
}

TEST (ControlHelpStrip, KeepsItsTextWhileAButtonIsHeldOrAValueDragHidesTheCursor)
{
    HelpRig rig;
    rig.hover (rig.fftSize);
    ASSERT_EQ (rig.tick(), fftSizeText);
    const auto shownAt = rig.help.getChangeTime();

    // While a mouse button is down, the text stays the same even over another control or outside
    // every window.
    rig.environment.setButtonDown (true);
    rig.hover (rig.freeze);
    rig.environment.advance (200.0);
    EXPECT_EQ (rig.tick(), fftSizeText);
    rig.environment.moveMouse ({ 900.0f, 900.0f });
    EXPECT_EQ (rig.tick(), fftSizeText);
    rig.environment.setButtonDown (false);

    rig.hover (rig.freeze);
    // hiddenValueDrags is a shared global; a nonzero count also holds the text, and it goes back
    // to 0 so later ticks and tests are unaffected.
    wek::ui::hiddenValueDrags = 1;
    EXPECT_EQ (rig.tick(), fftSizeText);
    wek::ui::hiddenValueDrags = 0;
    // None of the held ticks moved the change time.
    EXPECT_EQ (rig.help.getChangeTime(), shownAt);

    // Once nothing holds the text, the next tick takes up the control under the mouse.
    EXPECT_EQ (rig.tick(), freezeText);
    EXPECT_GT (rig.help.getChangeTime(), shownAt);

    // The same text again is no change.
    const auto changedAt = rig.help.getChangeTime();
    // The clock moves 50 ms, so a tick that counted the same text as a change would show a later
    // time.
    rig.environment.advance (50.0);
    rig.tick();
    EXPECT_EQ (rig.help.getChangeTime(), changedAt);
}

// The red fill marks every pixel the strip leaves alone as exactly 0xff0000.
juce::Image paintStrip (HelpRig& rig)
{
    auto image = wek::test::filledImage (rig.window.window.getWidth(), rig.window.window.getHeight(), juce::Colours::red);
    juce::Graphics g (image);
    rig.help.paint (g, rig.window.window);
    return image;
}

TEST (ControlHelpStrip, PaintsADarkStripWithWhiteTextAndNothingElse)
{
    HelpRig rig;
    auto empty = paintStrip (rig);
    // With no text, even a point inside the strip's area is left red.
    EXPECT_EQ (wek::test::rgbAt (empty, 20, 28), 0xff0000u);

    rig.hover (rig.freeze);
    rig.tick();
    auto shown = paintStrip (rig);
    const auto w = shown.getWidth();
    int ink = 0;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < w; ++x)
        {
            // The strip is the band 8 px in from the left and right edges and from y 16 up to but
            // not including 40 (24 px tall). Every pixel outside it must stay red.
            const auto inStrip = x >= 8 && x < w - 8 && y >= 16 && y < 40;
            const auto rgb = wek::test::rgbAt (shown, x, y);
            if (! inStrip)
                ASSERT_EQ (rgb, 0xff0000u) << x << "," << y;
            else
                ink += rgb == 0xffffffu ? 1 : 0;
            // The first and last 8 px inside the strip must be pure 0x222222, which leaves a
            // margin with no text in it.
            if (inStrip && (x < 16 || x >= w - 16))
                ASSERT_EQ (rgb, 0x222222u) << x << "," << y;
        }
    // More than 50 pure-white pixels show that text was drawn, and the check does not depend on
    // the font's shape.
    EXPECT_GT (ink, 50);
}

TEST (ControlHelpStrip, ALongTextStandsStillThenScrolls)
{
    wek::ui::SimulatedUiEnvironment environment;
    // A window only 160 px wide, so the FFT SIZE text cannot fit and has to scroll.
    wek::test::SimulatedWindow window { environment, { 0, 0, 160, 80 } };
    ControlButton fft ("FFT SIZE");
    window.add (fft, { 10, 45, 100, 30 });
    environment.setModifiers (ctrlShift);
    // The point (50, 60) lies inside the button's bounds (10 to 110, 45 to 75).
    environment.moveMouse ({ 50.0f, 60.0f });

    ControlHelp help;
    help.update (window.window, true);
    ASSERT_EQ (help.getText(), fftSizeText);

    auto render = [&]
    {
        auto image = wek::test::filledImage (160, 80, juce::Colours::black);
        juce::Graphics g (image);
        help.paint (g, window.window);
        return image;
    };
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // Frames from 790 ms after the change still match the first frame, but by 1290 ms they differ:
    // the text stands still for a while and only then moves.
    const auto atChange = render();
    environment.advance (790.0);
    EXPECT_TRUE (same (atChange, render()));
    environment.advance (500.0);
    EXPECT_FALSE (same (atChange, render()));
}
} // namespace
