// The editor row of the selected snapshot slot.

#include "views/SnapshotRow.h"

#include "processor/PluginProcessor.h"
#include "ui/Palette.h"
#include "views/SnapshotCapture.h"
#include "views/SpecView.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace wek::spec
{
namespace
{
// Gain range in dB; the literal ±48 clamps in gainText, gainChanged and bindGainAttachment use the
// same bound.
constexpr double gainLimit = 48.0;
// 80 px tiles on an 88 px grid leave an 8 px gap between them.
constexpr int cell = 88, tileSize = 80;

/** A scope that sets a flag and restores its old value. */
struct FlagScope
{
    // Restoring the old value keeps an outer scope's flag set when scopes are nested.
    explicit FlagScope (bool& f) : flag (f), old (f) { flag = true; }
    ~FlagScope() { flag = old; }
    bool& flag;
    bool old;
};

// Slot 0 maps to "snapshot_gain_1".
juce::String gainParameterId (std::uint64_t slot) { return "snapshot_gain_" + juce::String ((juce::uint64) slot + 1); }
} // namespace

SnapshotRow::SnapshotRow (SpecView& page, std::uint64_t slotToEdit, int initialColourIndex)
    : specView (page), slot (slotToEdit), colourIndex (std::clamp (initialColourIndex, 0, 10))
{
    getProperties().set ("emptyEditorBackground", true);

    // The 0.01 step matches the two decimals the gain is rounded and shown with.
    gainSlider.setRange (-gainLimit, gainLimit, 0.01);
    gainSlider.setValue (0.0, juce::dontSendNotification);
    installGainText();
    // Runs on every slider change, host automation through the attachment included; gainChanged
    // itself ignores changes made while syncing is set.
    gainSlider.onValueChange = [this] { gainChanged(); };
    gainTile.setSquareStyle ([] { return juce::String ("GAIN"); });
    gainTile.setRangeVisible (true);
    gainTile.valueText = [this] { return gainText (gainSlider.getValue()); };
    gainTile.onReset = [this] { resetGain(); };
    gainTile.onEditorVisibilityChanged = [this] (bool open)
    {
        if (onGainEditingChanged)
            onGainEditingChanged (open);
    };

    makeSnapTile.setDiscreteAction ("MAKE\nSNAP", [this] { captureSnapshot(); });
    makeSnapTile.setName ("snapshots.shot");

    colourSlider.setRange (0.0, 10.0, 1.0);
    colourSlider.setValue (colourIndex, juce::dontSendNotification);
    colourTile.setSquareStyle ([] { return juce::String ("COLOUR"); });
    colourTile.setRangeVisible (false);
    colourTile.setStepCount (11);
    colourTile.valueText = [this] { return juce::String (ui::graphColourOptions[(size_t) std::clamp (colourIndex, 0, 10)].name); };
    colourTile.onStep = [this] (int direction)
    {
        if (slotExists())
            setColourIndex (direction >= 0 ? (colourIndex + 1) % 11 : (colourIndex + 10) % 11);
    };
    colourTile.onStepDragEnd = [this]
    {
        if (slotExists())
            setColourIndex ((int) std::lround (colourSlider.getValue()));
    };

    visibilitySlider.setRange (0.0, 1.0, 1.0);
    visibilitySlider.onValueChange = [this] { storeVisibility(); };
    visibilityTile.setSquareStyle ([] { return juce::String ("VISI\nBILITY"); });
    visibilityTile.setRangeVisible (false);
    visibilityTile.setStepCount (2);
    visibilityTile.valueText = [this] { return juce::String (visibilitySlider.getValue() >= 0.5 ? "VISIBLE" : "HIDDEN"); };
    visibilityTile.onStep = [this] (int)
    {
        if (slotExists())
            visibilitySlider.setValue (1.0 - visibilitySlider.getValue(), juce::sendNotificationSync);
    };
    visibilityTile.setName ("snapshots.hide");

    importOneTile.setDiscreteAction ("IMPORT\nONE", [this]
    {
        if (slotExists() && onImportRequested)
            onImportRequested (*this);
    });
    exportOneTile.setDiscreteAction ("EXPORT\nONE", [this]
    {
        if (slotExists() && onExportRequested)
            onExportRequested (*this);
    });

    for (auto* tile : { &gainTile, &makeSnapTile, &colourTile, &exportOneTile, &importOneTile, &visibilityTile })
    {
        tile->setSlotIndicatorVisible (false);
        addAndMakeVisible (tile);
    }

    // Binding first writes the stored gain into the host parameter; syncing afterwards moves every
    // tile to the stored values.
    bindGainAttachment();
    syncFromSnapshot();
}

// The attachment is dropped in the body, before any member is destroyed.
SnapshotRow::~SnapshotRow() { gainAttachment.reset(); }

void SnapshotRow::installGainText()
{
    // These conversions are installed again after each attach, because the attachment replaces
    // them with the parameter's own.
    gainSlider.textFromValueFunction = [] (double v) { return gainText (v); };
    // Text that is not a number parses as 0.
    gainSlider.valueFromTextFunction = [] (const juce::String& text) { return text.trim().getDoubleValue(); };
}

juce::String SnapshotRow::gainText (double value)
{
    const auto g = std::clamp ((float) value, -48.0f, 48.0f);
    const auto digits = juce::String (std::abs (g), 2);
    // Pads the digits to five characters: 3.5 gives "+03.50", -12.25 gives "-12.25", and values
    // beyond ±48 show as ±48.00.
    return (g >= 0.0f ? "+" : "-") + juce::String::repeatedString ("0", std::max (0, 5 - digits.length())) + digits;
}

void SnapshotRow::setTileEnabled (ui::NumericValueBox& tile, bool enabled)
{
    // An unchanged state is a no-op, so no gesture is cancelled and no repaint is made needlessly.
    if (tile.interactionEnabled == enabled)
        return;
    if (! enabled)
    {
        // Any running drag and any open type-in are ended before interaction is switched off.
        tile.cancelGesture();
        tile.hideEditor (true);
    }
    tile.setInteractionEnabled (enabled);
    tile.repaint();
}

// Checked against the live slot count, which can change between calls, so callers check again
// after synchronising.
bool SnapshotRow::slotExists() const { return slot < specView.snapshotStore.snapshots.size(); }

void SnapshotRow::repaintViews()
{
    // Both views are repainted, since either may be drawing the snapshot.
    specView.realtimeView.repaint();
    specView.offlineView.repaint();
}

void SnapshotRow::gainChanged()
{
    // With syncing set, the change came from the row itself and must not be written back.
    if (syncing || ! slotExists())
        return;
    const auto clamped = std::clamp ((float) gainSlider.getValue(), -48.0f, 48.0f);
    // Rounds to 0.01 dB, e.g. 3.14159 becomes 3.14.
    const auto d = (float) (std::round ((double) clamped * 100.0) * 0.01);

    auto& store = specView.snapshotStore;
    store.synchroniseState();
    // The 1e-4 threshold skips persisting a gain that did not really change.
    if (std::isfinite (d) && slotExists() && std::abs (store.snapshots[(size_t) slot].gainDb - d) >= 1.0e-4f)
    {
        store.snapshots[(size_t) slot].gainDb = d;
        store.persistState();
    }
    repaintViews();

    FlagScope scope (syncing);
    // Writes the rounded value back with syncing set, so the slider and any host parameter show it
    // without running gainChanged again.
    gainSlider.setValue (d, juce::sendNotificationSync);
    gainTile.repaint();
}

void SnapshotRow::resetGain()
{
    if (! slotExists())
        return;
    auto& store = specView.snapshotStore;
    store.synchroniseState();
    if (slotExists() && std::abs (store.snapshots[(size_t) slot].gainDb) >= 1.0e-4f)
    {
        store.snapshots[(size_t) slot].gainDb = 0.0f;
        store.persistState();
    }
    repaintViews();
    FlagScope scope (syncing);
    // Going through setGainSlider gives the host a complete gesture for the reset.
    setGainSlider (0.0);
    gainTile.repaint();
}

void SnapshotRow::setGainSlider (double gainDb)
{
    // Through the attachment the value reaches the host: as one complete gesture of its own.
    std::optional<juce::Slider::ScopedDragNotification> gesture;
    // A gesture is opened only when attached and the value really changes, so the host sees begin,
    // value and end together.
    if (gainAttachment != nullptr && gainSlider.getValue() != gainDb)
        gesture.emplace (gainSlider);
    gainSlider.setValue (gainDb, juce::sendNotificationSync);
}

void SnapshotRow::bindGainAttachment()
{
    auto& store = specView.snapshotStore;
    const auto stored = slotExists() ? store.snapshots[(size_t) slot].gainDb : 0.0f;
    // The old attachment is dropped first, so the slider is never attached twice.
    gainAttachment.reset();
    {
        FlagScope scope (syncing);
        // Slots above 63 are never attached; their gain lives only in the store.
        if (slot <= 63)
        {
            auto& parameters = specView.getProcessor().parameters;
            if (parameters.getParameter (gainParameterId (slot)) != nullptr)
                gainAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                    parameters, gainParameterId (slot), gainSlider);
            installGainText(); // the attachment installs the parameter's own text conversions
        }
        // A non-finite stored gain shows as 0, and any other is clamped to ±48 dB.
        setGainSlider (std::isfinite (stored) ? std::clamp ((double) stored, -gainLimit, gainLimit) : 0.0);
    }
    if (slotExists())
    {
        store.synchroniseState();
        if (std::isfinite (stored) && slotExists())
        {
            const auto c = std::clamp (stored, -48.0f, 48.0f);
            // A stored gain outside the range is saved back clamped, e.g. 60 dB becomes 48 dB.
            if (std::abs (store.snapshots[(size_t) slot].gainDb - c) >= 1.0e-4f)
            {
                store.snapshots[(size_t) slot].gainDb = c;
                store.persistState();
            }
        }
        repaintViews();
    }
    gainTile.repaint();
}

void SnapshotRow::syncFromSnapshot()
{
    const auto& slots = specView.snapshotStore.snapshots;
    // Null when the slot no longer exists; the tiles then show defaults.
    const auto* current = slotExists() ? &slots[(size_t) slot] : nullptr;

    // No notification, so storeVisibility does not write the value straight back.
    visibilitySlider.setValue (current != nullptr && current->visible ? 1.0 : 0.0, juce::dontSendNotification);
    visibilityTile.repaint();
    {
        FlagScope scope (syncing);
        setGainSlider (current != nullptr ? current->gainDb : 0.0f);
    }
    gainTile.repaint();

    // A missing slot looks up opaque white; a colour with no match in the options leaves
    // colourIndex as it was.
    const auto colour = current != nullptr ? current->colour : 0xffffffffu;
    for (size_t i = 0; i < ui::graphColourOptions.size(); ++i)
        if (ui::graphColourOptions[i].argb == colour)
        {
            colourIndex = (int) i;
            colourSlider.setValue ((double) i, juce::dontSendNotification);
            break;
        }
    colourTile.repaint();
    syncAvailability();
}

void SnapshotRow::syncAvailability()
{
    const auto exists = slotExists();
    for (auto* tile : { &makeSnapTile, &gainTile, &colourTile, &visibilityTile, &importOneTile })
        setTileEnabled (*tile, exists);
    // The && keeps the slot index from being used when the slot does not exist.
    setTileEnabled (exportOneTile, exists && specView.snapshotStore.snapshots[(size_t) slot].hasData);
}

void SnapshotRow::setColourIndex (int index)
{
    if (! slotExists())
        return;
    colourIndex = std::clamp (index, 0, 10);
    // No notification is sent, so setting the slider does not re-enter colour handling.
    colourSlider.setValue (colourIndex, juce::dontSendNotification);
    auto& store = specView.snapshotStore;
    store.synchroniseState();
    const auto argb = ui::graphColourOptions[(size_t) colourIndex].argb;
    // The state is persisted only when the colour actually changes.
    if (slotExists() && store.snapshots[(size_t) slot].colour != argb)
    {
        store.snapshots[(size_t) slot].colour = argb;
        store.persistState();
    }
    repaintViews();
    colourTile.repaint();
}

void SnapshotRow::storeVisibility()
{
    if (! slotExists())
        return;
    const auto visible = visibilitySlider.getValue() >= 0.5;
    auto& store = specView.snapshotStore;
    store.synchroniseState();
    if (slotExists() && store.snapshots[(size_t) slot].visible != visible)
    {
        store.snapshots[(size_t) slot].visible = visible;
        store.persistState();
    }
    repaintViews();
}

void SnapshotRow::finishReorder (std::uint64_t from, std::uint64_t to)
{
    // Only slots up to 63 have parameters: from 2 to 5 updates "snapshot_gain_3" to
    // "snapshot_gain_6", and a range starting above 63 updates none.
    if (from <= to && from <= 63)
    {
        auto& parameters = specView.getProcessor().parameters;
        const auto& slots = specView.snapshotStore.snapshots;
        for (auto i = from; i <= std::min<std::uint64_t> (to, 63); ++i)
            if (auto* parameter = parameters.getParameter (gainParameterId (i)))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (i < slots.size() ? slots[(size_t) i].gainDb : 0.0f));
    }
    // Rebinding ties the gain slider to the parameter of the slot the row now edits.
    bindGainAttachment();
}

void SnapshotRow::captureSnapshot()
{
    if (! slotExists())
        return;
    if (! snapshot_capture::captureSnapshot (specView.getProcessor(), specView.snapshotStore, slot))
    {
        // A refused capture leaves the store untouched; the views are still repainted.
        repaintViews();
        return;
    }
    repaintViews();
    // The capture made the slot visible, so the tile is moved to match without writing the store
    // again.
    visibilitySlider.setValue (1.0, juce::dontSendNotification);
    visibilityTile.repaint();
    // The slot now holds data, so EXPORT ONE can be enabled.
    setTileEnabled (exportOneTile, true);
    if (onSnapshotCaptured)
        onSnapshotCaptured();
}

void SnapshotRow::resized()
{
    // Adding the 8 px gap lets the last column do without one: width 264 gives (264 + 8) / 88 = 3
    // columns and two rows, and anything narrower than 80 px still gives one column.
    const auto columns = std::max (1, (getWidth() + 8) / cell);
    ui::NumericValueBox* order[] = { &makeSnapTile, &gainTile, &colourTile, &visibilityTile, &importOneTile, &exportOneTile };
    for (int i = 0; i < 6; ++i)
        order[i]->setBounds ((i % columns) * cell, (i / columns) * cell, tileSize, tileSize);
}
} // namespace wek::spec
