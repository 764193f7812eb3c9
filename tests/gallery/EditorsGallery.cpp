// The text fields, the marquee label and the value box's type-in and looks, in the states a user
// meets. Each cell is a small window with its range markers painted over it, as windows do.
#include "Gallery.h"

#include "../ui/UiTestSupport.h"

#include "ui/CopyPasteTextEditor.h"
#include "ui/EllipsisLabel.h"
#include "ui/ExplicitCommitTextEditor.h"
#include "ui/Font.h"
#include "ui/NumericValueBox.h"
#include "ui/Palette.h"
#include "ui/ValueEditor.h"

namespace
{
using namespace wek;

/** One cell: a window of the cell's size on the simulated screen holding one widget. */
struct Cell : test::SimulatedWindow
{
    // Renders the text fields, marquee label and value box in the states a user meets, one small
    // simulated window per state. renderSheet gives each state a fresh Cell of the cell size and
    // runs the state's function to get its image. It copies that image into the sheet and labels
    // it, then parks the mouse off-screen and advances 100 ms so hover and timers do not carry
    // into the next cell. fieldCell and labelCell build a styled widget, let an optional setup
    // callback drive it, render, and then clear the selection or close the editor. The value-box
    // states are built on the PlainBox and Tile fixtures.
    Cell (ui::SimulatedUiEnvironment& env, juce::Point<int> size) : test::SimulatedWindow (env, { 0, 0, size.x, size.y }) {}

    /** The window with its children and the range markers of its plain boxes. */
    juce::Image render()
    {
        // Range markers are painted after the snapshot, so they sit over the window's children.
        auto image = gallery::snapshot (window);
        juce::Graphics g (image);
        ui::NumericValueBox::paintRangeIndicators (g, window);
        return image;
    }

    // Moves the mouse to the global position of a point local to c, then renders and lets 60 ms
    // pass.
    void hover (juce::Component& c, juce::Point<float> local)
    {
        environment.moveMouse (c.localPointToGlobal (local));
        render();   // hover debounces start at a paint
        environment.advance (60);
    }

};

/** Draws the states into one sheet. */
struct States
{
    const char* label;
    // Receives a fresh cell and returns the image to place in the sheet.
    std::function<juce::Image (Cell&)> render;
};

juce::Image renderSheet (ui::SimulatedUiEnvironment& environment, juce::Point<int> cellSize, int columns,
                         const std::vector<States>& states)
{
    // Rows follow from the count: 9 text states in 3 columns give 3 rows; 12 value-box states in 6
    // columns give 2.
    gallery::Sheet sheet (columns, cellSize, static_cast<int> (states.size()));
    for (size_t i = 0; i < states.size(); ++i)
    {
        // Each state gets its own window, destroyed at the end of the iteration after its image is
        // copied.
        Cell cell (environment, cellSize);
        const auto picture = states[i].render (cell);
        {
            juce::Graphics g (sheet.image);
            g.drawImageAt (picture, sheet.cell (static_cast<int> (i)).getX(), sheet.cell (static_cast<int> (i)).getY());
        }
        sheet.label (static_cast<int> (i), states[i].label);
        // (-1000, -1000) lies outside every cell window, so no widget keeps a hover into the next
        // state.
        environment.moveMouse ({ -1000, -1000 });
        environment.advance (100);
    }
    return sheet.image;
}

// Takes raw modifier flags, a drag flag and a separate mouse-down position, with the source's
// default pressure.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, int mods, bool dragged, juce::Point<float> down)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (mods),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, dragged);
}

void styleField (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, ui::dark);
    editor.setColour (juce::TextEditor::outlineColourId, ui::light);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, ui::white);
    editor.setColour (juce::TextEditor::textColourId, ui::white);
    // Passing true also sets the current font, so text set afterwards uses it.
    editor.applyFontToAllText (ui::makeFont(), true);
}

/** A field of the cell in the program's colours, holding a text, set up further by the caller. */
template <typename Field>
juce::Image fieldCell (Cell& cell, const juce::String& text, const std::function<void (Field&)>& setUp = {})
{
    Field field;
    // Styling comes before setText, so the text is laid out in the UI font.
    styleField (field);
    field.setText (text);
    // At (10, 18), 200x28, inside the 220x64 cell.
    cell.add (field, { 10, 18, 200, 28 });
    if (setUp)
        setUp (field);
    auto image = cell.render();
    // The selection is cleared only after the image is taken.
    field.setHighlightedRegion ({});
    return image;
}

/** A label of the cell in the UI font, set up further by the caller. */
juce::Image labelCell (Cell& cell, const juce::String& text, const std::function<void (ui::EllipsisLabel&)>& setUp = {})
{
    ui::EllipsisLabel label;
    label.setFont (ui::makeFont());
    label.setText (text, juce::dontSendNotification);
    cell.add (label, { 10, 18, 200, 28 });
    if (setUp)
        setUp (label);
    auto image = cell.render();
    // true discards any editor contents once the image is taken.
    label.hideEditor (true);
    return image;
}

using Field = ui::CopyPasteTextEditor;

WEK_GALLERY_PAGE ("ui-text-editors")
{
    const std::vector<States> states {
        { "field idle", [] (Cell& cell) { return fieldCell<Field> (cell, "snapshot name"); } },
        { "field, selection unfocused", [] (Cell& cell) {
              return fieldCell<Field> (cell, "snapshot name", [] (Field& f) { f.setHighlightedRegion ({ 0, 8 }); });
          } },
        { "field, library highlight", [] (Cell& cell) {
              return fieldCell<Field> (cell, "snapshot name", [] (Field& f) {
                  // Overrides the highlight colour, unlike the previous row, which uses the
                  // field's own.
                  f.setColour (juce::TextEditor::highlightColourId, juce::Colours::orange);
                  f.setHighlightedRegion ({ 0, 8 });
              });
          } },
        { "inline commit field", [] (Cell& cell) { return fieldCell<ui::ExplicitCommitTextEditor> (cell, "127.0.0.1"); } },
        { "copy/paste pop-up", [] (Cell& cell) {
              return fieldCell<Field> (cell, "9000", [&cell] (Field& f) {
                  f.setHighlightedRegion ({ 0, 4 });
                  // Right-button press at (60, 14) with the first four characters selected.
                  f.mouseDown (eventAt (f, { 60, 14 }, juce::ModifierKeys::rightButtonModifier, false, { 60, 14 }));
                  cell.environment.advance (200);   // the pop-up's fade-in
              });
          } },
        { "label", [] (Cell& cell) { return labelCell (cell, "Band 3"); } },
        { "label hovered (editable)", [] (Cell& cell) {
              return labelCell (cell, "Band 3", [&cell] (ui::EllipsisLabel& l) {
                  l.setEditable (true);
                  cell.hover (l, { 50, 14 });
              });
          } },
        { "label marquee", [] (Cell& cell) {
              // The text is wider than the 200 px label; after one render, 1500 ms pass before
              // labelCell takes the image.
              return labelCell (cell, "a snapshot name much wider than the label", [&cell] (ui::EllipsisLabel&) {
                  cell.render();
                  cell.environment.advance (1500);
              });
          } },
        { "label editing", [] (Cell& cell) {
              return labelCell (cell, "Band 3", [] (ui::EllipsisLabel& l) {
                  l.setEditable (true);
                  // The editor opened here is closed by labelCell's hideEditor (true) after
                  // rendering.
                  l.showEditor();
              });
          } },
    };
    // 220x64 cells in 3 columns.
    return renderSheet (environment, { 220, 64 }, 3, states);
}

/** A plain box over a 0..1 slider reading "0.25". */
struct PlainBox
{
    PlainBox()
    {
        // Range first, then value; two decimals make the text read "0.25".
        slider.setRange (0.0, 1.0);
        slider.setNumDecimalPlacesToDisplay (2);
        slider.setValue (0.25);
    }
    juce::Slider slider;
    // Declared after the slider, so the box is built after it and destroyed before it.
    ui::NumericValueBox box { slider };
};

/** A square tile over a -60..12 dB slider. */
struct Tile
{
    Tile()
    {
        // Step 0.1 from -60 to 12; -12 reads "-12.0 dB" through the formatter below.
        slider.setRange (-60.0, 12.0, 0.1);
        slider.setValue (-12.0);
        slider.textFromValueFunction = [] (double v) { return juce::String (v, 1) + " dB"; };
        slider.valueFromTextFunction = [] (const juce::String& t) { return t.getDoubleValue(); };
        box.setSquareStyle ([] { return juce::String ("OUTPUT GAIN"); });
        box.setSlotIndicatorVisible (false);
        // Reset puts the slider at 0.0, shown as "0.0 dB".
        box.onReset = [this] { slider.setValue (0.0); };
    }
    juce::Slider slider;
    ui::NumericValueBox box { slider };
};

WEK_GALLERY_PAGE ("ui-value-box-looks")
{
    const std::vector<States> states {
        { "plain + marker", [] (Cell& cell) {
              PlainBox p;
              // 80x30 at (10, 38) in the 100x100 cell.
              cell.add (p.box, { 10, 38, 80, 30 });
              return cell.render();
          } },
        { "plain hovered", [] (Cell& cell) {
              PlainBox p;
              cell.add (p.box, { 10, 38, 80, 30 });
              cell.hover (p.box, { 40, 15 });
              return cell.render();
          } },
        { "plain disabled", [] (Cell& cell) {
              PlainBox p;
              cell.add (p.box, { 10, 38, 80, 30 });
              p.box.setInteractionEnabled (false);
              return cell.render();
          } },
        { "plain readout marquee", [] (Cell& cell) {
              PlainBox p;
              p.box.valueText = [] { return juce::String ("1234.5678 Hz"); };
              cell.add (p.box, { 10, 38, 80, 30 });
              // Render once, let 1000 ms pass, then return the second render.
              cell.render();
              cell.environment.advance (1000);
              return cell.render();
          } },
        { "plain 80x80 marker", [] (Cell& cell) {
              PlainBox p;
              cell.add (p.box, { 10, 10, 80, 80 });
              return cell.render();
          } },
        { "value editor open", [] (Cell& cell) {
              PlainBox p;
              cell.add (p.box, { 10, 38, 80, 30 });
              p.box.showEditor();
              auto image = cell.render();
              // The image is taken while the editor is open; it is closed afterwards with its
              // contents discarded.
              p.box.hideEditor (true);
              return image;
          } },
        { "tile editor open", [] (Cell& cell) {
              Tile t;
              cell.add (t.box, { 10, 10, 80, 80 });
              t.box.showEditor();
              auto image = cell.render();
              t.box.hideEditor (true);
              return image;
          } },
        { "tile editor RESET?", [] (Cell& cell) {
              Tile t;
              cell.add (t.box, { 10, 10, 80, 80 });
              t.box.showEditor();
              auto* editor = t.box.getValueEditor();
              // The centre of the editor's text area, in the editor's own coordinates.
              const auto centre = editor->textArea().getCentre().toFloat();
              editor->mouseDown (eventAt (*editor, centre, juce::ModifierKeys::leftButtonModifier, false, centre));
              // The left button stays down for 500 ms of simulated time with no release.
              cell.environment.advance (500);
              auto image = cell.render();
              // The hold timer is disarmed before the editor is hidden and the tile destroyed.
              editor->holdTimer.disarm();
              t.box.hideEditor (true);
              return image;
          } },
        { "tile inverted (value)", [] (Cell& cell) {
              Tile t;
              // Set on the window before the box is added to it.
              cell.window.getProperties().set (ui::square::invertShowProperty, true);
              cell.add (t.box, { 10, 10, 80, 80 });
              return cell.render();
          } },
        { "tile dock dragging", [] (Cell& cell) {
              Tile t;
              // This flag is set on the box itself, not on the window.
              t.box.getProperties().set ("arrangementDragging", true);
              cell.add (t.box, { 10, 10, 80, 80 });
              return cell.render();
          } },
        { "two-state pressed", [] (Cell& cell) {
              Tile t;
              // Step 1 on 0..1 leaves only 0 and 1; the formatter maps them to "OFF" and "ON".
              t.slider.setRange (0.0, 1.0, 1.0);
              t.slider.setValue (0.0);
              t.slider.textFromValueFunction = [] (double v) { return juce::String (v > 0.5 ? "ON" : "OFF"); };
              t.box.setStepCount (2);
              cell.add (t.box, { 10, 10, 80, 80 });
              // Press at (40, 50) and render; the gesture is then cancelled rather than released
              // with a mouseUp.
              t.box.mouseDown (eventAt (t.box, { 40, 50 }, juce::ModifierKeys::leftButtonModifier, false, { 40, 50 }));
              auto image = cell.render();
              t.box.cancelGesture();
              return image;
          } },
        { "marked, disabled", [] (Cell& cell) {
              Tile t;
              t.box.isMarked = [] { return true; };
              t.box.setInteractionEnabled (false);
              cell.add (t.box, { 10, 10, 80, 80 });
              return cell.render();
          } },
    };
    // 100x100 cells in 6 columns.
    return renderSheet (environment, { 100, 100 }, 6, states);
}
} // namespace
