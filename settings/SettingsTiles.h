#pragma once

#include "ui/ControlButton.h"
#include "ui/ParameterControl.h"

#include <functional>
#include <vector>

class PluginProcessor;

namespace wek::settings
{
/** The tiles of a section in the order the settings panel registers them. */
using TileList = std::vector<juce::Component*>;

/** The components of several lists of tiles, one list after the other. */
template <typename... Lists>
TileList concatenated (const Lists&... lists)
{
    TileList result;
    const auto append = [&result] (const auto& list)
    {
        for (auto* tile : list)
            result.push_back (tile);
    };
    (append (lists), ...);
    return result;
}

/** What every settings section reports to its owner. All are optional: a section calls a callback
    only when it is set. Message thread only. */
struct SectionCallbacks
{
    /** A choice tile was tapped: the owner opens its list. */
    std::function<void (ParameterControl&)> onChoiceRequest;
    /** A value tile's caption was held: the owner offers the reset. */
    std::function<void (ParameterControl&)> onResetRequest;
    /** A tile's type-in editor gained (true) or lost (false) the keyboard focus. */
    std::function<void (bool)> onTextEditorFocus;
    /** A display setting of the views changed. */
    std::function<void()> onViewSettingsChanged;
};

/** [message thread] The square look of a settings value tile. */
void makeSquare (ParameterControl& tile);
/** [message thread] The square look of a settings button; toggling ones flip on click. */
void makeSquare (ControlButton& button, bool togglesOnClick);

/** [message thread] A tap on the tile asks the owner for the choice list instead of stepping. */
void wireChoice (ParameterControl& tile, SectionCallbacks& callbacks);
/** [message thread] Holding the caption asks for the reset; the editor focus is passed on. */
void wireHoldAndFocus (ParameterControl& tile, SectionCallbacks& callbacks);
/** [message thread] Every value change refreshes the views. */
void wireViewsRefresh (ParameterControl& tile, SectionCallbacks& callbacks);
/** [message thread] Every click refreshes the views. */
void wireViewsRefresh (ControlButton& button, SectionCallbacks& callbacks);
/** [message thread] Installs a typed-text parser, also on the binding already in place. */
void setTextParser (ParameterControl& tile, std::function<double (const juce::String&)> parser);

/** [message thread] Turns a button built as "N" into the TIME-BASE toggle of the state parameter
    timeBaseId (no attachment; "oscParameterId" names the parameter). A click flips the parameter
    between time (0) and note (1) in one gesture, then runs afterChange and the views refresh. Its
    value text reads "NOTE" while the parameter is at 0.5 or more, else (also when missing) "TIME". */
void makeTimeBaseButton (ControlButton& button, PluginProcessor& processor, const char* timeBaseId,
                         SectionCallbacks& callbacks, std::function<void()> afterChange);

/** Square tiles are 80 px on an 88 px pitch. */
inline constexpr int tileSize = 80;
inline constexpr int tilePitch = 88;

/** [message thread] Adds the tiles to the parent, visible, in rows of the given column count on
    the tile pitch, starting 8 px from its top-left corner; returns the area they cover. The plain
    grid of a section shown on its own. */
juce::Rectangle<int> placeOnGrid (const TileList& tiles, juce::Component& parent, int columns);

/** [message thread] Writes a parameter's real value as one user gesture (begin, set notifying the
    host, end); does nothing when the parameter is missing or already there. */
void writeInGesture (juce::RangedAudioParameter* parameter, float realValue);
} // namespace wek::settings
