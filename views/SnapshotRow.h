#pragma once

#include "ui/NumericValueBox.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class SpecView;

namespace wek::spec
{
/** The six tiles that edit the selected snapshot slot: MAKE SNAP, GAIN, COLOUR, VISIBILITY,
    IMPORT ONE and EXPORT ONE. Gain, colour and visibility go into the page's snapshot store; the gain
    of slots 0..63 is tied to the host parameter "snapshot_gain_" + (slot + 1), and binding a slot
    writes its stored gain into that parameter. Message thread only. */
class SnapshotRow : public juce::Component
{
public:
    /** Runs with the row on IMPORT ONE / EXPORT ONE while the slot exists. */
    std::function<void (SnapshotRow&)> onImportRequested, onExportRequested;
    /** Runs after a capture stored new curves. */
    std::function<void()> onSnapshotCaptured;
    /** Runs with true when the GAIN type-in editor opens, false when it closes. */
    std::function<void (bool)> onGainEditingChanged;

    SpecView& specView;
    /** The slot the row edits. */
    std::uint64_t slot;
    /** Index into ui::graphColourOptions of the colour as last seen. */
    int colourIndex;
    /** Set while the row writes its own gain slider. */
    bool syncing = false;

    juce::Slider gainSlider, makeSnapSlider, colourSlider, exportOneSlider, importOneSlider, visibilitySlider;
    ui::NumericValueBox gainTile { gainSlider }, makeSnapTile { makeSnapSlider }, colourTile { colourSlider },
        exportOneTile { exportOneSlider }, importOneTile { importOneSlider }, visibilityTile { visibilitySlider };
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gainAttachment;

    SnapshotRow (SpecView& page, std::uint64_t slotToEdit, int initialColourIndex);
    ~SnapshotRow() override;

    /** Ties the gain to the slot's host parameter and writes the stored gain into it. */
    void bindGainAttachment();
    /** Releases the gain's host parameter (during a reorder). */
    void releaseGainAttachment() { gainAttachment.reset(); }
    /** Moves every tile to the slot's stored values, then syncAvailability. */
    void syncFromSnapshot();
    /** Enables the tiles the slot allows: all but EXPORT ONE while it exists, EXPORT ONE with data. */
    void syncAvailability();
    /** Stores graph colour i (clamped to 0..10) as the slot's colour. */
    void setColourIndex (int index);
    /** After slots from..to changed places: writes their stored gains into their host parameters,
        then binds again. */
    void finishReorder (std::uint64_t from, std::uint64_t to);
    /** MAKE SNAP: captures the shown spectrum into the slot. */
    void captureSnapshot();

    /** The gain as the GAIN tile shows it: sign, two decimals, at least five characters. */
    static juce::String gainText (double value);
    /** Enables or disables a tile; disabling cancels its gesture and drops its open editor. */
    static void setTileEnabled (ui::NumericValueBox& tile, bool enabled);

    void resized() override;

private:
    bool slotExists() const;
    void installGainText();
    /** Sets the gain slider from code; while it is attached, the write is one host gesture. */
    void setGainSlider (double gainDb);
    void gainChanged();
    void resetGain();
    /** VISIBILITY: stores the tile's value as the slot's visibility. */
    void storeVisibility();
    void repaintViews();

    JUCE_DECLARE_NON_COPYABLE (SnapshotRow)
};
} // namespace wek::spec
