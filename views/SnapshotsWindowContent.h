#pragma once

#include "ui/EllipsisLabel.h"
#include "ui/NumericValueBox.h"
#include "ui/SquareHover.h"
#include "views/SnapshotFileDialogs.h"
#include "views/SnapshotRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SpecView;

namespace wek::spec
{
/** One draggable, renameable tile per snapshot slot. A press selects it; a drag of 4 px or more
    moves it through the grid (the content decides where); the name editor opens from RENAME.
    Message thread only. */
class SnapshotNameTile : public juce::Component
{
public:
    std::function<void (size_t)> onSelect;
    std::function<void (bool)> onEditingChanged;
    std::function<void (SnapshotNameTile&, const juce::MouseEvent&, bool)> onDrag;

    SpecView& specView;
    std::uint64_t slot;
    ui::EllipsisLabel nameLabel;
    ui::square::Hover hover { *this, false };
    juce::String captionText;
    double captionSince = 0.0;
    bool selected = false, pressed = false, dragging = false, marqueePending = false;
    /** Whether the name editor is open. */
    bool editing = false;

    SnapshotNameTile (SpecView& page, std::uint64_t slotToShow);

    /** Re-reads the slot's name ("SNAPS " + number when it has none). */
    void refresh();
    /** Stores the label's text as the slot's name: trimmed, cut to 256 code points, "SNAPS " +
        number when empty; an unchanged name writes nothing. */
    void commitName();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    JUCE_DECLARE_NON_COPYABLE (SnapshotNameTile)
};

/** The snapshots window: action tiles (ADD, DELETE, RENAME, IMPORT ALL, EXPORT ALL), the row of the
    selected slot and one name tile per slot of the page's snapshot store, in a grid of 80 px cells
    on an 88 px pitch. Every edit synchronises the store with the state first and persists after a
    change. Sits in a viewport for reveal and drag auto-scroll. Message thread only. */
class SnapshotsWindowContent : public juce::Component
{
public:
    static constexpr std::uint64_t none = ~std::uint64_t { 0 };

    std::function<void (bool)> onTextEditingChanged;
    SpecView& specView;
    juce::Slider addSlider, importAllSlider, exportAllSlider, deleteSlider, renameSlider;
    ui::NumericValueBox addTile { addSlider }, importAllTile { importAllSlider }, exportAllTile { exportAllSlider };
    SnapshotRow row;
    ui::NumericValueBox deleteTile { deleteSlider }, renameTile { renameSlider };
    std::vector<std::unique_ptr<SnapshotNameTile>> nameTiles;
    std::uint64_t selectedSlot = none;
    std::uint64_t dragIndex = none;
    /** The dialogs (native unless replaced, e.g. by a test). */
    std::unique_ptr<SnapshotFileDialogs> dialogs;

    explicit SnapshotsWindowContent (SpecView& page, std::unique_ptr<SnapshotFileDialogs> dialogsToUse = {});
    ~SnapshotsWindowContent() override;

    void restoreSnapshotRows();
    void addNameTile (std::uint64_t slot);
    void selectSnapshot (std::uint64_t slot);
    void revealSelected();
    std::uint64_t addSnapshotRow();
    void deleteSnapshotRow (std::uint64_t slot);
    void refreshBulkExport();
    void cancelSnapshotDrag();
    void moveTile (std::uint64_t from, std::uint64_t to);
    void handleTileDrag (SnapshotNameTile& tile, const juce::MouseEvent& event, bool isDrop);
    /** Same as handleTileDrag with the pointer at a screen position (the drag's core). */
    void dragTileTo (SnapshotNameTile& tile, juce::Point<float> screenPosition, bool isDrop);
    /** RENAME: opens the selected tile's name editor. */
    void renameSelected();

    void beginSnapshotExport();
    void beginSnapshotImport();
    void beginBulkSnapshotExport();
    void beginBulkSnapshotImport();
    bool exportSnapshotToFile (std::uint64_t slot, const juce::File& file);
    bool importSnapshotFromFile (std::uint64_t slot, const juce::File& file);
    juce::String snapshotFileStem (std::uint64_t slot) const;

    /** Columns of the grid for the current width (at least 1). */
    int columns() const;
    /** Rows of the action section: enough for six cells. */
    int actionRows() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void repaintViews();
    /** Selects the wanted slot clamped to the last tile, or clears the selection without tiles. */
    void selectAfterChange (std::uint64_t wanted);
    void setTileEnabled (ui::NumericValueBox& tile, bool enabled) { SnapshotRow::setTileEnabled (tile, enabled); }
    void writeExport (std::uint64_t slot, const juce::File& chosen);

    JUCE_DECLARE_NON_COPYABLE (SnapshotsWindowContent)
};
} // namespace wek::spec
