/*
 * Helpers that give the settings tiles and buttons their square look, route their taps, holds,
 * editor focus and value changes to the optional callbacks of the owning section, lay tiles out on
 * a fixed grid and write parameters as single host gestures. The wiring lambdas capture the
 * SectionCallbacks by reference, so that object must outlive every tile wired to it.
 * makeTimeBaseButton puts these together: its click writes the parameter through writeInGesture
 * and then reports through the same callbacks.
 */
#include "settings/SettingsTiles.h"

#include "processor/PluginProcessor.h"

namespace wek::settings
{
void makeSquare (ParameterControl& tile)
{
    tile.setSquareStyle (true);
}

void makeSquare (ControlButton& button, bool togglesOnClick)
{
    button.setSquareStyle (true);
    button.setClickingTogglesState (togglesOnClick);
}

void wireChoice (ParameterControl& tile, SectionCallbacks& callbacks)
{
    // The callback is looked up at tap time, so a callback set after wiring still takes effect;
    // while it is empty a tap does nothing.
    tile.onChoiceClick = [&callbacks] (ParameterControl& control)
    {
        if (callbacks.onChoiceRequest)
            callbacks.onChoiceRequest (control);
    };

    // A choice tile is stepped, and the value box runs a stepped tile's tap as a step: the tile
    // turns that tap into the list request, so does a dock copy that takes the flag over.
    tile.tapOpensChoiceList = true;
}

void wireHoldAndFocus (ParameterControl& tile, SectionCallbacks& callbacks)
{
    tile.onLongPress = [&callbacks] (ParameterControl& control)
    {
        if (callbacks.onResetRequest)
            callbacks.onResetRequest (control);
    };
    // Forwards the editor's shown/hidden state unchanged, so the owner gets true when typing
    // starts and false when it ends.
    tile.onEditorVisibilityChanged = [&callbacks] (bool focused)
    {
        if (callbacks.onTextEditorFocus)
            callbacks.onTextEditorFocus (focused);
    };
}

void wireViewsRefresh (ParameterControl& tile, SectionCallbacks& callbacks)
{
    // Plain assignment replaces any onValueChange the tile had before.
    tile.onValueChange = [&callbacks]
    {
        if (callbacks.onViewSettingsChanged)
            callbacks.onViewSettingsChanged();
    };
}

void wireViewsRefresh (ControlButton& button, SectionCallbacks& callbacks)
{
    // This replaces onClick, so calling it on a button set up by makeTimeBaseButton would drop
    // that button's parameter write.
    button.onClick = [&callbacks]
    {
        if (callbacks.onViewSettingsChanged)
            callbacks.onViewSettingsChanged();
    };
}

void setTextParser (ParameterControl& tile, std::function<double (const juce::String&)> parser)
{
    // The control installs its parser when it binds; it is bound already, so the slider gets it too.
    tile.textToValue = parser;
    // The copy into textToValue has to come before this move; the other way round would copy an
    // already moved-from function.
    tile.getSlider().valueFromTextFunction = std::move (parser);
}

juce::Rectangle<int> placeOnGrid (const TileList& tiles, juce::Component& parent, int columns)
{
    // margin is 8 px, so with three columns tile 4 lands at column 1, row 1, that is at (96, 96),
    // 80 by 80 px.
    constexpr int margin = tilePitch - tileSize;
    // A zero or negative column count becomes one column, so the modulo and division below never
    // divide by zero.
    columns = juce::jmax (1, columns);
    juce::Rectangle<int> covered;
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const auto column = (int) i % columns;
        const auto row = (int) i / columns;
        const juce::Rectangle<int> bounds (margin + column * tilePitch, margin + row * tilePitch, tileSize, tileSize);
        tiles[i]->setBounds (bounds);
        parent.addAndMakeVisible (tiles[i]);
        // The first tile's bounds seed the area; with no tiles the result stays an empty
        // rectangle.
        covered = covered.isEmpty() ? bounds : covered.getUnion (bounds);
    }
    return covered;
}

void writeInGesture (juce::RangedAudioParameter* parameter, float realValue)
{
    if (parameter == nullptr)
        return;
    const auto normalised = parameter->convertTo0to1 (realValue);
    // The comparison is done on the normalised values, so writing the value already held sends the
    // host no gesture at all.
    if (juce::approximatelyEqual (parameter->getValue(), normalised))
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void makeTimeBaseButton (ControlButton& button, PluginProcessor& processor, const char* timeBaseId,
                         SectionCallbacks& callbacks, std::function<void()> afterChange)
{
    const juce::String id (timeBaseId);
    // The raw value is read on every call, so the label and the click follow the current state,
    // also after host automation.
    const auto isNote = [&processor, id]
    {
        const auto* raw = processor.parameters.getRawParameterValue (id);
        return raw != nullptr && raw->load() >= 0.5f;
    };

    button.setTooltip ("TIME BASE: TIME / NOTE");
    button.getProperties().set ("oscParameterId", id);
    button.valueText = [isNote] { return juce::String (isNote() ? "NOTE" : "TIME"); };
    if (button.getButtonText() != "TIME-BASE")
        button.setButtonText ("TIME-BASE");
    button.setClickingTogglesState (true);
    button.onClick = [&processor, id, isNote, &callbacks, afterChange = std::move (afterChange)]
    {
        // The new value comes from the current state: NOTE writes 0 and TIME writes 1. The
        // parameter is written before afterChange and the refresh run, so both see the new value.
        writeInGesture (processor.parameters.getParameter (id), isNote() ? 0.0f : 1.0f);
        if (afterChange)
            afterChange();
        if (callbacks.onViewSettingsChanged)
            callbacks.onViewSettingsChanged();
    };
}
} // namespace wek::settings
