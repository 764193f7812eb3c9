// The value box in its plain and tile forms, and the slot strip, in each state a user meets.
#include "Gallery.h"

#include "../ui/ParameterRig.h"
#include "ui/NumericValueBox.h"
#include "ui/Palette.h"

namespace
{
using namespace wek;

/** A press, drag or release event on a component at a local position. */
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, int mods, bool dragged, juce::Point<float> down)
{
    // The component is both the event and originating component, with default pressure and one
    // click. down is the press position, which drag events keep fixed while at moves.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (mods),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, dragged);
}

WEK_GALLERY_PAGE ("ui-value-box-states")
{
    // The rig provides the slots that every box's strip binds to, and that the "slot mapped" tile
    // assigns.
    test::ParameterRig rig;
    juce::Component window;
    window.setBounds (0, 0, 1000, 200);
    window.setVisible (true);
    environment.addScreen (window);

    struct Tile
    {
        const char* label;
        std::function<void (ui::NumericValueBox&, juce::Slider&)> setUp;
    };
    const Tile tiles[] = {
        { "tile at rest", [] (auto&, auto&) {} },
        { "tile hovered", [&] (auto& box, auto&) {
              environment.moveMouse (box.localPointToGlobal (juce::Point<float> (40, 40)));
              ui::HoverAnimation& h = box.hoverAnimation;
              h.amount (true);
              gallery::snapshot (box);   // the caption's hover debounce starts at a paint
              environment.advance (60);
          } },
        { "tile dragging", [&] (auto& box, auto&) {
              // The press stays at (10, 10) while the drags move 3 px and then 30 px from it, so
              // the box sees a small first step before the large one.
              box.mouseDown (eventAt (box, { 10, 10 }, juce::ModifierKeys::leftButtonModifier, false, { 10, 10 }));
              box.mouseDrag (eventAt (box, { 13, 10 }, juce::ModifierKeys::leftButtonModifier, true, { 10, 10 }));
              box.mouseDrag (eventAt (box, { 40, 10 }, juce::ModifierKeys::leftButtonModifier, true, { 10, 10 }));
          } },
        { "reset armed", [&] (auto& box, auto&) {
              // A reset action is installed before the press. The 500 ms advance then holds the
              // press on the simulated clock, since no release follows.
              box.onReset = [] {};
              box.mouseDown (eventAt (box, { 40, 40 }, juce::ModifierKeys::leftButtonModifier, false, { 40, 40 }));
              environment.advance (500);
          } },
        { "stepped 11", [] (auto& box, auto& slider) {
              // With a range of 0 to 10 in steps of 1, there are 11 distinct values, matching
              // setStepCount (11). The value 7 sits seven tenths along.
              slider.setRange (0.0, 10.0, 1.0);
              slider.setValue (7.0);
              box.setStepCount (11);
          } },
        { "switch tile", [] (auto& box, auto&) { box.setDiscreteAction ("CLEAR", [] {}); } },
        { "marked", [] (auto& box, auto&) { box.isMarked = [] { return true; }; } },
        { "disabled", [] (auto& box, auto&) { box.setInteractionEnabled (false); } },
        { "slot mapped", [&] (auto& box, auto&) { rig.slots.assign (0, "gain"); (void) box; } },
    };

    const int count = static_cast<int> (std::size (tiles));
    // There are count + 2 cells: one per tile state plus the two plain readouts drawn after the
    // loop.
    gallery::Sheet sheet (5, { 80, 80 }, count + 2);
    for (int i = 0; i < count; ++i)
    {
        juce::Slider slider;
        slider.setRange (-60.0, 12.0, 0.1);
        // Each box gets a fresh slider at -12 dB, so a state set up by one entry cannot leak into
        // the next.
        slider.setValue (-12.0);
        slider.textFromValueFunction = [] (double v) { return juce::String (v, 1) + " dB"; };
        ui::NumericValueBox box (slider);
        box.setSquareStyle ([] { return juce::String ("OUTPUT GAIN"); });
        box.slotIndicator.bind (&rig.slots, [] { return juce::String ("gain"); });
        // Boxes step 88 px across the 1000 px window: the ninth starts at 704 and ends at 784,
        // still inside.
        box.setBounds (i * 88, 0, 80, 80);
        window.addAndMakeVisible (box);
        tiles[i].setUp (box, slider);
        const auto picture = gallery::snapshot (box);
        {
            juce::Graphics g (sheet.image);
            g.drawImageAt (picture, sheet.cell (i).getX(), sheet.cell (i).getY());
        }
        sheet.label (i, tiles[i].label);
        // Teardown cancels any gesture left by the drag or press entries, lets 100 ms pass, then
        // removes the box, clears slot 0 and parks the pointer.
        box.cancelGesture();
        environment.advance (100);
        window.removeChildComponent (&box);
        rig.slots.clear (0);
        environment.moveMouse ({ -1000, -1000 });
    }

    // Plain readouts: at rest and disabled.
    for (int k = 0; k < 2; ++k)
    {
        juce::Slider slider;
        slider.setRange (0.0, 1.0);
        slider.setNumDecimalPlacesToDisplay (2);
        slider.setValue (0.25);
        ui::NumericValueBox plain (slider);
        plain.setBounds (0, 120, 80, 30);
        window.addAndMakeVisible (plain);
        // The first readout is enabled and the second is disabled.
        plain.setInteractionEnabled (k == 0);
        const auto picture = gallery::snapshot (plain);
        juce::Graphics g (sheet.image);
        const auto cell = sheet.cell (count + k);
        // The 30 px readout is moved down 25 px to centre it in the 80 px cell: (80 - 30) / 2 =
        // 25.
        g.drawImageAt (picture, cell.getX(), cell.getY() + 25);
        window.removeChildComponent (&plain);
    }
    sheet.label (count, "plain");
    sheet.label (count + 1, "plain disabled");
    environment.removeScreen (window);
    return sheet.image;
}

WEK_GALLERY_PAGE ("ui-slot-strip-states")
{
    test::ParameterRig rig;
    juce::Component window;
    window.setBounds (0, 0, 600, 100);
    window.setVisible (true);
    environment.addScreen (window);
    const char* labels[] = { "unbound", "unmapped", "mapped", "hovered", "pressed" };
    // Each strip on the dark body of a tile, as it sits 3 px inside the tile's bottom edge: its
    // hovered grey would vanish into the sheet's own.
    gallery::Sheet sheet (5, { 80, 19 }, 5);
    for (int i = 0; i < 5; ++i)
    {
        ui::SlotIndicator strip;
        strip.setBounds (i * 100, 0, 74, 13);
        window.addAndMakeVisible (strip);
        // States build up by index. Every strip after the first is bound, only index 2 gets slot 0
        // assigned, and slot 0 is cleared each pass, so the hovered and pressed strips are bound
        // but unmapped.
        if (i > 0)
            strip.bind (&rig.slots, [] { return juce::String ("gain"); });
        if (i == 2)
            rig.slots.assign (0, "gain");
        if (i == 3)
        {
            environment.moveMouse (strip.localPointToGlobal (juce::Point<float> (20, 6)));
            gallery::snapshot (strip);
            environment.advance (60);
        }
        if (i == 4)
            strip.mouseDown (eventAt (strip, { 20, 6 }, juce::ModifierKeys::leftButtonModifier, false, { 20, 6 }));
        const auto picture = gallery::snapshot (strip);
        {
            juce::Graphics g (sheet.image);
            g.setColour (ui::dark);
            g.fillRect (sheet.cell (i));
            // The 74 by 13 strip in an 80 by 19 cell leaves 3 px on each side: (80 - 74) / 2 = 3
            // and (19 - 13) / 2 = 3.
            g.drawImageAt (picture, sheet.cell (i).getX() + 3, sheet.cell (i).getY() + 3);
        }
        sheet.label (i, labels[i]);
        rig.slots.clear (0);
        environment.moveMouse ({ -1000, -1000 });
        window.removeChildComponent (&strip);
    }
    environment.removeScreen (window);
    return sheet.image;
}
} // namespace
