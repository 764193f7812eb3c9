// The snapshots window: slot list, selection, reorder, rename and the file actions.

#include "views/SnapshotsWindowContent.h"

#include "ui/Font.h"
#include "ui/Marquee.h"
#include "ui/Palette.h"
#include "ui/SquareDrawing.h"
#include "views/SnapshotFiles.h"
#include "views/SpecView.h"

#include <algorithm>
#include <cmath>

namespace wek::spec
{
namespace
{
// Tiles are 80 px squares on an 88 px pitch, so neighbours leave an 8 px gap; columns() and
// resized() derive every position from these two values.
constexpr int cell = 88, tileSize = 80;

const juce::File documentsFolder() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }

// The area inside a 3 px border on each side, never negative: a 4 px wide component gives width 0,
// not -2. Both the label and the painted caption use it.
juce::Rectangle<int> innerArea (const juce::Component& c)
{
    return { 3, 3, std::max (0, c.getWidth() - 6), std::max (0, c.getHeight() - 6) };
}
} // namespace

//==============================================================================
SnapshotNameTile::SnapshotNameTile (SpecView& page, std::uint64_t slotToShow) : specView (page), slot (slotToShow)
{
    // Added hidden: the label becomes visible only while its editor is open, through
    // onEditingChanged below.
    addChildComponent (nameLabel);
    getProperties().set ("controlHelp", "SNAPSHOT. Click to select it or drag to change its position.");
    nameLabel.setFont (ui::makeFont());
    nameLabel.setJustificationType (juce::Justification::centred);
    // The label shows only while the name is typed: the tile's white inner area is its background
    // then, so that the name reads as on any active tile.
    nameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    nameLabel.setColour (juce::Label::textWhenEditingColourId, ui::background);
    nameLabel.setColour (juce::TextEditor::highlightColourId, ui::background);
    nameLabel.setColour (juce::TextEditor::highlightedTextColourId, ui::white);
    nameLabel.setColour (juce::CaretComponent::caretColourId, ui::background);
    // Neither a click nor a double-click opens the editor; only renameSelected does, through
    // showEditor.
    nameLabel.setEditable (false, false, false);
    // Fires when an edit is committed, so the typed name reaches the store through commitName.
    nameLabel.onTextChange = [this] { commitName(); };
    // Keeps editing in step with the editor, hides the label again when it closes, and passes the
    // state on so the window's host knows that text is being typed.
    nameLabel.onEditingChanged = [this] (bool open)
    {
        editing = open;
        nameLabel.setVisible (open);
        if (onEditingChanged)
            onEditingChanged (open);
        repaint();
    };
    refresh();
}

// A slot past the store's end reads as an empty name and shows the default name for its number. No
// notification is sent, so setting the text does not trigger commitName.
void SnapshotNameTile::refresh()
{
    const auto& slots = specView.snapshotStore.snapshots;
    const auto name = slot < slots.size() ? slots[(size_t) slot].name : juce::String();
    nameLabel.setText (name.isEmpty() ? snapshot_files::defaultSlotName (slot) : name, juce::dontSendNotification);
    getProperties().set ("searchTitle", nameLabel.getText());
    repaint();
}

void SnapshotNameTile::commitName()
{
    // Example: "  Kick  " becomes "Kick", and an entry of only spaces becomes the default slot
    // name.
    auto text = nameLabel.getText().trim();
    if (text.length() > snapshot_files::maximumNameLength)
        text = text.substring (0, snapshot_files::maximumNameLength);
    if (text.isEmpty())
        text = snapshot_files::defaultSlotName (slot);

    auto& store = specView.snapshotStore;
    // Synchronised before the comparison so the name is compared against the current state; the
    // store is persisted only when the name really differs.
    store.synchroniseState();
    if (slot < store.snapshots.size() && store.snapshots[(size_t) slot].name != text)
    {
        store.snapshots[(size_t) slot].name = text;
        store.persistState();
    }
    getProperties().set ("searchTitle", text);
    // The label is rewritten only when trimming, cutting or the default changed what was typed.
    if (nameLabel.getText() != text)
        nameLabel.setText (text, juce::dontSendNotification);
    repaint();
}

void SnapshotNameTile::mouseDown (const juce::MouseEvent& event)
{
    // Only a left press without the right button selects. Any other press leaves pressed false, so
    // the drag and release that follow do nothing.
    if (! event.mods.isLeftButtonDown() || event.mods.isRightButtonDown())
        return;
    pressed = true;
    if (onSelect)
        onSelect ((size_t) slot);
    repaint();
}

void SnapshotNameTile::mouseDrag (const juce::MouseEvent& event)
{
    if (! pressed)
        return;
    if (! dragging)
    {
        // Movement under 4 px counts as a click: no drag starts and onDrag is not called.
        if (juce::roundToInt (event.getDistanceFromDragStart()) < 4)
            return;
        dragging = true;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        // Repeats drag events every 40 ms while the button is held, so the viewport's auto-scroll
        // in dragTileTo keeps running while the pointer rests near an edge.
        beginDragAutoRepeat (40);
        repaint();
    }
    if (onDrag)
        onDrag (*this, event, false);
}

void SnapshotNameTile::mouseUp (const juce::MouseEvent& event)
{
    // Read before the flags are cleared, because the drop callback must follow only a real drag.
    const auto wasDragging = dragging;
    if (wasDragging)
        beginDragAutoRepeat (0);
    pressed = dragging = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
    // Called last, after this tile's own state is reset, with drop set to true so the content
    // commits the new position.
    if (wasDragging && onDrag)
        onDrag (*this, event, true);
}

void SnapshotNameTile::resized() { nameLabel.setBounds (innerArea (*this)); }

void SnapshotNameTile::paint (juce::Graphics& g)
{
    const auto inner = innerArea (*this);
    g.fillAll (ui::dark);
    g.setColour (ui::light);
    g.drawRect (getLocalBounds(), 1);

    // Hover is suspended while editing or dragging; update() refreshes hovered for the current
    // pointer over the inner area.
    hover.area = inner;
    hover.active = ! editing && ! dragging;
    hover.update();

    // Active tiles get a white fill with background-coloured text, hovered ones the panel
    // background with white text, and all others a light fill.
    const auto active = dragging || pressed || selected || editing;
    const auto hovered = hover.hovered && ! active;
    g.setColour (active ? ui::white : hovered ? ui::square::panelBackground : ui::light);
    g.fillRect (inner);
    g.setColour (active ? ui::background : hovered ? ui::white : ui::background);
    // The open editor draws the name itself over the white area, so the caption is skipped.
    if (editing)
        return;

    const auto caption = nameLabel.getText();
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // The marquee clock restarts whenever the caption changes, so a new name scrolls from its
    // start.
    if (caption != captionText)
    {
        captionText = caption;
        captionSince = now;
    }
    // drawCaption gets the seconds since the caption changed; when it returns true, another
    // repaint is scheduled through marqueePending.
    if (ui::square::drawCaption (g, caption, inner, (now - captionSince) * 0.001))
        ui::scheduleMarqueeRepaint (*this, marqueePending);
}

//==============================================================================
SnapshotsWindowContent::SnapshotsWindowContent (SpecView& page, std::unique_ptr<SnapshotFileDialogs> dialogsToUse)
    : specView (page), row (page, 0, 8),
      dialogs (dialogsToUse != nullptr ? std::move (dialogsToUse) : SnapshotFileDialogs::createNative())
{
    setName ("unit.snapshots");
    getProperties().set ("emptyEditorBackground", true);
    setOpaque (false);

    addTile.setDiscreteAction ("ADD", [this] { addSnapshotRow(); });
    importAllTile.setDiscreteAction ("IMPORT\nALL", [this] { beginBulkSnapshotImport(); });
    exportAllTile.setDiscreteAction ("EXPORT\nALL", [this] { beginBulkSnapshotExport(); });
    // DELETE checks the selection itself, because selectedSlot may be none or lie past the store's
    // end.
    deleteTile.setDiscreteAction ("DELETE", [this]
    {
        if (selectedSlot < specView.snapshotStore.snapshots.size())
            deleteSnapshotRow (selectedSlot);
    });
    renameTile.setDiscreteAction ("RENAME", [this] { renameSelected(); });
    for (auto* tile : { &addTile, &importAllTile, &exportAllTile, &deleteTile, &renameTile })
        addAndMakeVisible (tile);

    // Import and export from the row always act on selectedSlot; the row argument is ignored.
    row.onImportRequested = [this] (SnapshotRow&) { beginSnapshotImport(); };
    row.onExportRequested = [this] (SnapshotRow&) { beginSnapshotExport(); };
    // A capture may give the store its first slot with data, which enables EXPORT ALL.
    row.onSnapshotCaptured = [this] { refreshBulkExport(); };
    row.onGainEditingChanged = [this] (bool open)
    {
        if (onTextEditingChanged)
            onTextEditingChanged (open);
    };
    addAndMakeVisible (row);

    // Any change to the store from outside rebuilds every tile; the destructor clears this
    // callback again.
    specView.onSnapshotsChanged = [this] { restoreSnapshotRows(); };
    restoreSnapshotRows();
}

SnapshotsWindowContent::~SnapshotsWindowContent()
{
    // Cleared first so that a later change to the store no longer calls into this window.
    specView.onSnapshotsChanged = nullptr;
    dialogs.reset();
    while (! nameTiles.empty())
        nameTiles.pop_back();
}

// Adding 8 allows for the last tile needing only 80 px, not 88. Example: width 360 gives 368 / 88
// = 4 columns, since 4 tiles need 4 · 88 - 8 = 344 px.
int SnapshotsWindowContent::columns() const { return std::max (1, (getWidth() + 8) / cell); }

// The ceiling of 6 / columns: 4 columns give 9 / 4 = 2 rows, 1 column gives 6 rows, and 6 or more
// columns give 1.
int SnapshotsWindowContent::actionRows() const { return (columns() + 5) / columns(); }

void SnapshotsWindowContent::repaintViews()
{
    specView.realtimeView.repaint();
    specView.offlineView.repaint();
}

void SnapshotsWindowContent::paint (juce::Graphics& g) { g.fillAll (ui::square::panelBackground); }

void SnapshotsWindowContent::resized()
{
    // Example at width 360 (4 columns, 2 action rows): ADD, DELETE and RENAME sit at x 0, 88 and
    // 176 on row 0, cell 3 stays empty, and IMPORT ALL and EXPORT ALL sit at (0, 88) and (88, 88).
    // The row spans y 176 to 344 and the name tiles start at y 352.
    const auto cols = columns(), rows = actionRows(), w = getWidth();
    const auto place = [cols] (juce::Component& c, int index, int top)
    { c.setBounds ((index % cols) * cell, top + (index / cols) * cell, tileSize, tileSize); };
    place (addTile, 0, 0);
    place (deleteTile, 1, 0);
    place (renameTile, 2, 0);
    place (importAllTile, 4, 0);
    place (exportAllTile, 5, 0);
    row.setBounds (0, rows * cell, w, rows * cell - 8);
    for (size_t i = 0; i < nameTiles.size(); ++i)
        place (*nameTiles[i], (int) i, 2 * rows * cell);

    const auto n = (int) nameTiles.size();
    // The height grows to fit every tile: 5 tiles in 4 columns make 2 rows, giving (4 + 2) · 88 -
    // 8 = 520. setBounds calls resized again, which then finds the height unchanged and stops.
    const auto tileRows = n == 0 ? 0 : (n - 1 + cols) / cols;
    const auto height = (2 * rows + tileRows) * cell - 8;
    if (height != getHeight())
        setBounds (getX(), getY(), w, height);
}

void SnapshotsWindowContent::restoreSnapshotRows()
{
    // A running drag is cancelled first because its tile is about to be destroyed.
    cancelSnapshotDrag();
    const auto old = selectedSlot;
    while (! nameTiles.empty())
        nameTiles.pop_back();
    for (std::uint64_t i = 0; i < specView.snapshotStore.snapshots.size(); ++i)
        addNameTile (i);

    // The previous selection is kept where it still exists and is clamped to the new last tile;
    // slot 0 is chosen when nothing was selected.
    selectAfterChange (old == none ? 0 : old);
    resized();
    refreshBulkExport();
    revealSelected();
}

void SnapshotsWindowContent::addNameTile (std::uint64_t slot)
{
    auto tile = std::make_unique<SnapshotNameTile> (specView, slot);
    tile->onSelect = [this] (size_t s) { selectSnapshot (s); };
    tile->onDrag = [this] (SnapshotNameTile& t, const juce::MouseEvent& e, bool drop) { handleTileDrag (t, e, drop); };
    tile->onEditingChanged = [this] (bool open)
    {
        if (onTextEditingChanged)
            onTextEditingChanged (open);
    };
    addAndMakeVisible (*tile);
    // nameTiles owns the tile, and its index in this vector decides its cell in the grid.
    nameTiles.push_back (std::move (tile));
}

void SnapshotsWindowContent::selectAfterChange (std::uint64_t wanted)
{
    if (! nameTiles.empty())
    {
        // Example: wanted 7 with 3 tiles selects slot 2. With no tiles, the row updates its
        // availability and DELETE and RENAME are disabled.
        selectSnapshot (std::min<std::uint64_t> (wanted, nameTiles.size() - 1));
        return;
    }
    selectedSlot = none;
    row.syncAvailability();
    setTileEnabled (deleteTile, false);
    setTileEnabled (renameTile, false);
}

void SnapshotsWindowContent::selectSnapshot (std::uint64_t slot)
{
    if (slot >= nameTiles.size())
        return;
    selectedSlot = slot;
    for (size_t i = 0; i < nameTiles.size(); ++i)
    {
        nameTiles[i]->selected = i == slot;
        nameTiles[i]->repaint();
    }
    // The gain attachment is rebound only when the row moves to a different slot, but the row
    // re-reads the snapshot's values on every call.
    if (slot != row.slot)
    {
        row.slot = slot;
        row.bindGainAttachment();
    }
    row.syncFromSnapshot();
    setTileEnabled (deleteTile, true);
    setTileEnabled (renameTile, true);
}

void SnapshotsWindowContent::revealSelected()
{
    if (selectedSlot >= specView.snapshotStore.snapshots.size() || selectedSlot >= nameTiles.size())
        return;
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    if (viewport == nullptr || viewport->getViewedComponent() == nullptr)
        return;
    auto* viewed = viewport->getViewedComponent();
    // The tile's bounds are converted into the viewed component's coordinates, then the view
    // scrolls as little as needed. Example: a view at y 400 and 300 px high scrolls to 500 for a
    // tile spanning 720 to 800, to 350 for a tile starting at 350, and stays put for a tile
    // between 400 and 700.
    const auto r = viewed->getLocalArea (this, nameTiles[(size_t) selectedSlot]->getBounds());
    const auto top = viewport->getViewPositionY(), h = viewport->getHeight();
    int y;
    if (r.getY() < top)
        y = r.getY();
    else if (r.getBottom() <= top + h)
        return;
    else
        y = r.getBottom() - h;
    viewport->setViewPosition (0, y);
}

std::uint64_t SnapshotsWindowContent::addSnapshotRow()
{
    cancelSnapshotDrag();
    auto& store = specView.snapshotStore;
    // Appends an empty snapshot and persists it, then re-synchronises before each further edit.
    // That gives the new slot its default name and the colour 0xffffffffu, each persisted only
    // when the stored value differs.
    store.synchroniseState();
    store.snapshots.emplace_back();
    store.persistState();

    const auto index = (std::uint64_t) store.snapshots.size() - 1;
    store.synchroniseState();
    if (index < store.snapshots.size() && store.snapshots[(size_t) index].name != snapshot_files::defaultSlotName (index))
    {
        store.snapshots[(size_t) index].name = snapshot_files::defaultSlotName (index);
        store.persistState();
    }
    store.synchroniseState();
    if (index < store.snapshots.size() && store.snapshots[(size_t) index].colour != 0xffffffffu)
    {
        store.snapshots[(size_t) index].colour = 0xffffffffu;
        store.persistState();
    }
    repaintViews();
    // The new tile is selected and scrolled into view; the returned index is used by bulk import.
    addNameTile (index);
    selectSnapshot (index);
    resized();
    revealSelected();
    return index;
}

void SnapshotsWindowContent::deleteSnapshotRow (std::uint64_t slot)
{
    cancelSnapshotDrag();
    // The tile count and the store size are checked separately: without a stored slot the views
    // repaint but no tile is removed.
    if (slot >= nameTiles.size())
        return;
    auto& store = specView.snapshotStore;
    store.synchroniseState();
    const auto valid = slot < store.snapshots.size();
    if (valid)
    {
        store.snapshots.erase (store.snapshots.begin() + (std::ptrdiff_t) slot);
        store.persistState();
    }
    repaintViews();
    if (! valid)
        return;

    // Later tiles are renumbered and the tile that moved into the gap is selected. Example:
    // deleting slot 1 of 4 renumbers tiles 2 and 3 to 1 and 2, and slot 1 stays selected.
    nameTiles.erase (nameTiles.begin() + (std::ptrdiff_t) slot);
    for (auto i = (size_t) slot; i < nameTiles.size(); ++i)
    {
        nameTiles[i]->slot = i;
        nameTiles[i]->refresh();
    }
    selectAfterChange (slot);
    resized();
    refreshBulkExport();
}

void SnapshotsWindowContent::refreshBulkExport()
{
    const auto& slots = specView.snapshotStore.snapshots;
    // EXPORT ALL is enabled only while at least one slot holds data.
    const auto any = std::any_of (slots.begin(), slots.end(), [] (const SpectrumSnapshot& s) { return s.hasData; });
    setTileEnabled (exportAllTile, any);
}

void SnapshotsWindowContent::cancelSnapshotDrag()
{
    if (dragIndex == none)
        return;
    // During a drag the tile has moved inside nameTiles while its slot still names its starting
    // cell, so moving it from dragIndex to tile.slot restores the original order.
    if (dragIndex < nameTiles.size())
    {
        auto& tile = *nameTiles[(size_t) dragIndex];
        if (tile.dragging)
            tile.beginDragAutoRepeat (0);
        tile.pressed = tile.dragging = false;
        tile.setMouseCursor (juce::MouseCursor::NormalCursor);
        tile.repaint();
        moveTile (dragIndex, tile.slot);
    }
    dragIndex = none;
}

void SnapshotsWindowContent::moveTile (std::uint64_t from, std::uint64_t to)
{
    // Reorders only the vector and the layout; slot numbers and the store stay untouched until a
    // drop.
    if (from == to || from >= nameTiles.size() || to >= nameTiles.size())
        return;
    auto tile = std::move (nameTiles[(size_t) from]);
    nameTiles.erase (nameTiles.begin() + (std::ptrdiff_t) from);
    nameTiles.insert (nameTiles.begin() + (std::ptrdiff_t) to, std::move (tile));
    resized();
}

void SnapshotsWindowContent::handleTileDrag (SnapshotNameTile& tile, const juce::MouseEvent& event, bool isDrop)
{
    dragTileTo (tile, event.source.getScreenPosition(), isDrop);
}

void SnapshotsWindowContent::dragTileTo (SnapshotNameTile& tile, juce::Point<float> p, bool isDrop)
{
    // a is the tile's slot at drag start, and dragIndex is its current index in nameTiles.
    const auto a = tile.slot;
    if (dragIndex == none)
        dragIndex = a;

    auto inside = false;
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        const auto local = viewport->getLocalPoint (nullptr, p).roundToInt();
        // The pointer counts only inside the viewport's visible area; before a drop, autoScroll
        // moves the view when the pointer nears an edge.
        if (local.x >= 0 && local.y >= 0 && local.x < viewport->getWidth() && local.y < viewport->getHeight())
        {
            inside = true;
            if (! isDrop)
                viewport->autoScroll (local.x, local.y, 16, 8);
        }
    }

    const auto q = getLocalPoint (nullptr, p).roundToInt();
    const auto sectionTop = 2 * actionRows() * cell;
    // Only points over the name-tile section count; a drop anywhere else puts the tile back
    // through cancelSnapshotDrag.
    const auto over = inside && q.x >= 0 && q.y >= 0 && q.x < getWidth() && q.y < getHeight() && q.y >= sectionTop;
    if (! over)
    {
        if (isDrop)
            cancelSnapshotDrag();
        return;
    }

    const auto cols = columns();
    // Example: 4 columns, sectionTop 352, pointer at (200, 460) gives row 1 and column min (2, 3)
    // = 2, so target 6, which is then clamped to the last tile. A pointer past the last column
    // maps to that column.
    auto target = (std::uint64_t) (cols * ((q.y - sectionTop) / cell) + std::min (q.x / cell, cols - 1));
    target = std::min<std::uint64_t> (target, nameTiles.empty() ? 0 : nameTiles.size() - 1);
    moveTile (dragIndex, target);
    dragIndex = target;
    // Before the drop only the on-screen order follows the pointer.
    if (! isDrop)
        return;

    dragIndex = none;
    if (target == a)
        return;
    // The gain editor is closed and its attachment released before the store moves slots;
    // finishReorder then lets the row rebind.
    row.gainTile.hideEditor (true);
    row.releaseGainAttachment();
    if (! specView.snapshotStore.moveSnapshotSlot (a, target))
    {
        // When the store refuses the move, the tile goes back to a and the row is finished for
        // slot a alone.
        moveTile (target, a);
        row.finishReorder (a, a);
        return;
    }
    repaintViews();
    // Only slots between the two positions shift, so only those tiles are renumbered. Example:
    // moving 1 to 3 renumbers tiles 1, 2 and 3.
    const auto lo = std::min (a, target), hi = std::max (a, target);
    for (auto i = lo; i <= hi; ++i)
    {
        nameTiles[(size_t) i]->slot = i;
        nameTiles[(size_t) i]->refresh();
    }
    row.finishReorder (lo, hi);
    selectSnapshot (target);
}

void SnapshotsWindowContent::renameSelected()
{
    if (selectedSlot >= specView.snapshotStore.snapshots.size() || selectedSlot >= nameTiles.size())
        return;
    // Scrolled into view first so the editor opens where it can be seen.
    revealSelected();
    auto& tile = *nameTiles[(size_t) selectedSlot];
    tile.nameLabel.setVisible (true);
    tile.nameLabel.showEditor();
}

//==============================================================================
juce::String SnapshotsWindowContent::snapshotFileStem (std::uint64_t slot) const
{
    return snapshot_files::snapshotFileStem (specView.snapshotStore, slot);
}

bool SnapshotsWindowContent::exportSnapshotToFile (std::uint64_t slot, const juce::File& file)
{
    return snapshot_files::exportSnapshotToFile (specView.snapshotStore, slot, file);
}

bool SnapshotsWindowContent::importSnapshotFromFile (std::uint64_t slot, const juce::File& file)
{
    auto& store = specView.snapshotStore;
    if (slot >= store.snapshots.size())
        return false;
    // The views repaint whether or not the import succeeded; the tile, the row and EXPORT ALL
    // update only on success.
    const auto ok = snapshot_files::importSnapshotFromFile (store, slot, file);
    repaintViews();
    if (! ok)
        return false;
    if (slot < nameTiles.size())
        nameTiles[(size_t) slot]->refresh();
    if (slot == selectedSlot)
        row.syncFromSnapshot();
    refreshBulkExport();
    return true;
}

void SnapshotsWindowContent::beginSnapshotExport()
{
    // Focus is given away before the dialog opens, so no text editor keeps it meanwhile.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
    const auto slot = selectedSlot;
    const auto& slots = specView.snapshotStore.snapshots;
    // Only a selected slot holding data can be exported; the chooser suggests the slot's file stem
    // plus the extension inside the documents folder.
    if (slot >= slots.size() || ! slots[(size_t) slot].hasData)
        return;
    SnapshotFileDialogs::Chooser chooser { "EXPORT ONE SNAPSHOT",
                                           documentsFolder().getChildFile (snapshotFileStem (slot) + snapshot_files::extension),
                                           "*.weksnapshot",
                                           juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                               | juce::FileBrowserComponent::warnAboutOverwriting };
    juce::Component::SafePointer<SnapshotsWindowContent> safe (this);
    // The SafePointer turns null if the window is deleted before the dialog answers; a cancelled
    // dialog delivers empty results, and both cases do nothing.
    dialogs->choose (chooser, [safe, slot] (const juce::Array<juce::File>& results)
    {
        if (safe != nullptr && ! results.isEmpty() && results[0].getFullPathName().isNotEmpty())
            safe->writeExport (slot, results[0]);
    });
}

void SnapshotsWindowContent::writeExport (std::uint64_t slot, const juce::File& chosen)
{
    // exportTarget may name a different file than the one chosen; when it does, replacing an
    // existing file needs a second confirmation.
    const auto target = snapshot_files::exportTarget (chosen);
    // The chooser confirmed replacing the chosen file only; a sibling it did not show is asked for.
    if (target != chosen && target.exists())
    {
        juce::Component::SafePointer<SnapshotsWindowContent> safe (this);
        dialogs->confirm ("EXPORT ONE", target.getFileName() + " already exists. Replace it?", [safe, slot, chosen] (bool yes)
        {
            if (safe != nullptr && yes)
                safe->exportSnapshotToFile (slot, chosen);
        });
        return;
    }
    exportSnapshotToFile (slot, chosen);
}

void SnapshotsWindowContent::beginSnapshotImport()
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
    const auto slot = selectedSlot;
    // The import always writes into the slot selected when the dialog opened, even if the
    // selection changes before it answers.
    if (slot >= specView.snapshotStore.snapshots.size())
        return;
    SnapshotFileDialogs::Chooser chooser { "IMPORT SNAPS", documentsFolder(), "*.weksnapshot",
                                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
    juce::Component::SafePointer<SnapshotsWindowContent> safe (this);
    dialogs->choose (chooser, [safe, slot] (const juce::Array<juce::File>& results)
    {
        if (safe != nullptr && ! results.isEmpty() && results[0].getFullPathName().isNotEmpty())
            safe->importSnapshotFromFile (slot, results[0]);
    });
}

void SnapshotsWindowContent::beginBulkSnapshotExport()
{
    const auto& slots = specView.snapshotStore.snapshots;
    // Nothing opens when no slot has data. A directory is chosen, and the files that fail to save
    // are reported by count.
    if (std::none_of (slots.begin(), slots.end(), [] (const SpectrumSnapshot& s) { return s.hasData; }))
        return;
    SnapshotFileDialogs::Chooser chooser { "EXPORT ALL SNAPSHOTS", documentsFolder(), {},
                                           juce::FileBrowserComponent::openMode
                                               | juce::FileBrowserComponent::canSelectDirectories };
    juce::Component::SafePointer<SnapshotsWindowContent> safe (this);
    dialogs->choose (chooser, [safe] (const juce::Array<juce::File>& results)
    {
        if (safe == nullptr || results.isEmpty() || ! results[0].isDirectory())
            return;
        const auto failures = snapshot_files::exportAllSnapshots (safe->specView.snapshotStore, results[0]);
        if (failures > 0)
            safe->dialogs->inform ("EXPORT ALL", juce::String (failures) + " snapshot files could not be saved.");
    });
}

void SnapshotsWindowContent::beginBulkSnapshotImport()
{
    SnapshotFileDialogs::Chooser chooser { "IMPORT SNAPS", documentsFolder(), "*.weksnapshot",
                                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                               | juce::FileBrowserComponent::canSelectMultipleItems };
    juce::Component::SafePointer<SnapshotsWindowContent> safe (this);
    dialogs->choose (chooser, [safe] (const juce::Array<juce::File>& results)
    {
        if (safe == nullptr)
            return;
        // One state write at the end instead of several per file, each of every slot.
        SnapshotStore::PersistBatch batch (safe->specView.snapshotStore);
        for (const auto& file : results)
        {
            if (file.getFullPathName().isEmpty())
                continue;
            // Each file gets a new slot of its own, and a slot whose import fails is deleted
            // again, so only successfully imported files remain.
            const auto index = safe->addSnapshotRow();
            if (! safe->importSnapshotFromFile (index, file))
                safe->deleteSnapshotRow (index);
        }
    });
}
} // namespace wek::spec
