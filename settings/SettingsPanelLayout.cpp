/*
 * Lays out the settings panel: the search box on top and, below it in panelViewport, a stack of
 * seven horizontally scrolling rows. resized places MAIN and ANIM, then calls layOutSectionRow for
 * the five section rows. Every control from settingsControls starts in a remaining list. RowPlacer
 * puts tiles left to right on tilePitch into a row's content and strikes each one off the list,
 * and whatever is left at the end gets empty bounds. Each SettingsRow pairs a Viewport with a
 * scroll tile whose hidden slider holds the position as a 0–1 fraction of the overflow, kept in
 * step both ways by syncPosition and onValueChange.
 */
#include "settings/SettingsPanel.h"

#include "editor/Animation.h"
#include "settings/SettingsValueFormats.h"
#include "ui/Palette.h"

namespace wek::settings
{
namespace
{
// Two fixed rows (MAIN, ANIM) plus the five section rows; resized reads rows[0] to rows[6].
constexpr int rowCount = 7;
// The stack never gets shorter than this, so on a short panel panelViewport scrolls and all seven
// rows stay reachable.
constexpr int minimumStackHeight = (rowCount - 1) * tilePitch + tileSize; // 608

/** One slot of a row: a tile, or two tiles stacked in one place (only one of them shows). */
struct Slot
{
    // When stackedWith is set, both tiles are placed at the same x and share one pitch;
    // refreshExternalState decides which of the two shows.
    juce::Component* tile = nullptr;
    juce::Component* stackedWith = nullptr;
};

/** Places tiles left to right on the tile pitch into one row's strip. */
struct RowPlacer
{
    // remaining is the caller's list of unplaced controls. module, when set, tags each placed
    // single tile with a settingsModule property that pinPropertyName reads later. visibleOnly
    // skips hidden single tiles so they take no space. x is the next free position and ends as the
    // total advanced width.
    SettingsPanel::SettingsRow& row;
    juce::Array<juce::Component*>& remaining;
    const char* module = nullptr;
    bool visibleOnly = false;
    int x = 0;

    // Adopts the tile without touching its visibility, so a hidden tile stays hidden after moving,
    // then sizes it to one square at x and strikes it off so it is not zeroed later.
    void put (juce::Component& tile)
    {
        if (tile.getParentComponent() != &row.content)
            row.content.addChildComponent (tile);
        tile.setBounds (x, 0, tileSize, tileSize);
        remaining.removeFirstMatchingValue (&tile);
    }

    void place (const Slot& slot)
    {
        // A null tile, such as an absent adopted button, takes no slot.
        if (slot.tile == nullptr)
            return;
        // A stacked pair always takes its slot, even with visibleOnly, so the row width does not
        // change when the pair swaps which tile shows; neither tile gets a module tag.
        if (slot.stackedWith != nullptr)
        {
            put (*slot.tile);
            put (*slot.stackedWith);
            x += tilePitch;
            return;
        }
        if (visibleOnly && ! slot.tile->isVisible())
            return;
        put (*slot.tile);
        if (module != nullptr)
            slot.tile->getProperties().set ("settingsModule", module);
        x += tilePitch;
    }
};

// Cursor, zoom, readout and reset tiles shared by both spectrum sections, appended after each
// section's own tiles.
template <typename Section>
std::vector<Slot> spectrumTail (Section& s)
{
    return { { &s.clearOnPlay }, { &s.resetClick }, { &s.cursorHoriz }, { &s.cursorVert }, { &s.zoomHoriz },
             { &s.zoomVert },    { &s.readoutHoriz }, { &s.readoutVert }, { &s.cursorNote } };
}
} // namespace

//==============================================================================
SettingsPanel::SettingsRow::Content::Content()
{
    // SettingsSearch::outsideMouseDown treats a press on a component with this property as a press
    // on empty space and ends search editing.
    getProperties().set ("emptyEditorBackground", true);
}

void SettingsPanel::SettingsRow::Content::paint (juce::Graphics& g)
{
    g.setColour (wek::ui::light);
    // Outlines empty squares on the pitch grid from just past the tiles to the right edge. Adding
    // 8 undoes the 8 trimmed in layOutSectionRow: three tiles give laidOutWidth = 3·tilePitch − 8,
    // so the first outline lands at 3·tilePitch.
    for (int x = ((laidOutWidth + 8) / tilePitch) * tilePitch; x + tileSize <= getWidth(); x += tilePitch)
        g.drawRect (x, 0, tileSize, tileSize, 1);
    g.setColour (wek::ui::white);
    g.fillRect (separator);
}

SettingsPanel::SettingsRow::SettingsRow (const juce::String& title)
{
    setName (title);
    // false because the row holds content as a member, so the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);
    // Any change of the view, whatever caused it, is pushed back into the slider.
    viewport.onVisibleAreaChanged = [this] { syncPosition(); };

    scrollSlider.setRange (0.0, 1.0, 0.0);
    scrollSlider.textFromValueFunction = [] (double value) { return formatRowScroll (value); };
    // Typed text is read on a 0–99 scale and clamped: "50" gives 50 / 99 ≈ 0.505, and "150" gives
    // 1.0.
    scrollSlider.valueFromTextFunction = [] (const juce::String& text)
    { return juce::jlimit (0.0, 1.0, text.trim().getDoubleValue() / 99.0); };
    scrollSlider.onValueChange = [this]
    {
        // room is how far the content overflows the viewport. For example, 0.25 of 400 px of room
        // moves the view to 100 px, and with no overflow every value lands at 0.
        const auto room = juce::jmax (content.getWidth() - viewport.getWidth(), 0);
        viewport.setViewPosition ((int) nearestEven (scrollSlider.getValue() * room), 0);
    };

    scrollBox.setName (title + " scroll");
    scrollBox.setSquareStyle ([title] { return title + "\nSCROLL"; });
    scrollBox.setSlotIndicatorVisible (false);
    // Dragging right lowers the value, so the tiles follow the pointer, at half the usual speed.
    scrollBox.setDragScale (-0.5);
    scrollBox.valueText = [this] { return formatRowScroll (scrollSlider.getValue()); };
    // Notifies so that onValueChange moves the viewport back to the start.
    scrollBox.onReset = [this] { scrollSlider.setValue (0.0, juce::sendNotificationSync); };
    addAndMakeVisible (scrollBox);
}

SettingsPanel::SettingsRow::~SettingsRow()
{
    // Detaches content before the members are destroyed, so the viewport never refers to a deleted
    // component.
    viewport.setViewedComponent (nullptr, false);
}

void SettingsPanel::SettingsRow::layoutRow (juce::Rectangle<int> bounds, int contentWidth)
{
    // Read before resizing, because changing the viewport's bounds can move its view; this offset
    // is what gets restored below.
    const auto x0 = viewport.getViewPositionX();
    setBounds (bounds);
    scrollBox.setBounds (0, 0, tileSize, tileSize);
    viewport.setBounds (tilePitch, 0, juce::jmax (bounds.getWidth() - tilePitch, 0), bounds.getHeight());
    content.laidOutWidth = contentWidth;
    // Content is at least as wide as the viewport so the outlines in paint cover the whole visible
    // strip; laidOutWidth keeps the real tile width for where they start.
    content.setSize (juce::jmax (contentWidth, viewport.getWidth()), tileSize);
    // Keeps the old offset, clamped into the new room: an offset of 300 with only 200 px of room
    // becomes 200.
    viewport.setViewPosition (juce::jlimit (0, juce::jmax (content.getWidth() - viewport.getWidth(), 0), x0), 0);
    content.repaint();
    // Updates the slider and enables or disables the scroll tile for the new room.
    syncPosition();
}

void SettingsPanel::SettingsRow::syncPosition()
{
    const auto room = content.getWidth() - viewport.getWidth();
    // A view at 100 with 400 px of room gives 0.25, and no room gives 0. There is no notification,
    // so the slider does not move the viewport again.
    const auto value = room > 0 ? juce::jlimit (0.0, 1.0, viewport.getViewPositionX() / (double) room) : 0.0;
    scrollSlider.setValue (value, juce::dontSendNotification);
    // Disabling cancels a running gesture on the tile and drops an open editor.
    scrollBox.setEnabled (room > 0);
    scrollBox.repaint();
}

double SettingsPanel::SettingsRow::wheelStep (float delta, int tileWidth, bool fine) noexcept
{
    // For a 64-px tile, travel is 58 − 13 = 45. A wheel delta of 0.1 then gives 0.1 × −80 / (45 ×
    // 16) ≈ −0.011, and the fine step is a tenth of that. The minus sign makes wheeling up scroll
    // toward the start.
    const auto travel = juce::jmax (tileWidth - 6, 0) - 13;
    // A tile too narrow to have a rail has nothing to scroll by (and no divisor to divide by).
    if (travel <= 0)
        return 0.0;
    return (fine ? 0.1 : 1.0) * delta * -80.0 / (travel * 16.0);
}

void SettingsPanel::SettingsRow::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // No wheel scrolling while there is nothing to scroll or while the tile's text editor is open.
    if (! scrollBox.isEnabled() || scrollBox.getEditor() != nullptr)
        return;
    if (! scrollBox.getBounds().contains (event.getEventRelativeTo (this).getPosition()))
        return;
    // Takes whichever axis moved more, so both vertical wheels and horizontal swipes scroll the
    // row.
    const auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    const auto step = wheelStep (delta, scrollBox.getWidth(), event.mods.isShiftDown());
    if (step != 0.0)
        scrollSlider.setValue (scrollSlider.getValue() + step, juce::sendNotificationSync);
}

//==============================================================================
juce::Array<juce::Component*> SettingsPanel::settingsControls() const
{
    // Flattens the controls in a fixed order: each row adds its content's children, and any other
    // child of rowsHolder is added itself. refreshExternalState relies on this order staying the
    // same between calls.
    juce::Array<juce::Component*> controls;
    for (auto* child : rowsHolder.getChildren())
    {
        if (auto* row = dynamic_cast<SettingsRow*> (child))
            controls.addArray (row->content.getChildren());
        else
            controls.add (child);
    }
    return controls;
}

void SettingsPanel::resized()
{
    // Nothing to lay out until the panel has a size and all seven rows exist.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    for (auto& row : rows)
        if (row == nullptr)
            return;

    auto inner = getLocalBounds().reduced (8);
    inner.setSize (juce::jmax (inner.getWidth(), 0), juce::jmax (inner.getHeight(), 0));
    inner.removeFromTop (juce::jmin (8, inner.getHeight()));
    const auto results = searchBox.getNumResults();
    // Grows the search box to fit up to four result rows: none gives 24, two give 32 + 64 = 96,
    // and ten stop at 160, with the rest scrolled.
    const auto searchHeight = juce::jmin (results == 0 ? 24 : 32 + 32 * juce::jmin (results, 4), inner.getHeight());
    searchBox.setBounds (inner.removeFromTop (searchHeight));
    inner.removeFromTop (juce::jmin (8, inner.getHeight()));
    panelViewport.setBounds (inner);
    const auto innerWidth = inner.getWidth();

    // Every control starts here; each placement strikes it off, and what remains is shrunk to
    // nothing at the end.
    auto remaining = settingsControls();

    // MAIN: every tile, shown or not; adopted buttons only while they exist.
    {
        auto& main = *rows[0];
        // MAIN uses no module tag and visibleOnly false, so hidden tiles keep their slot.
        RowPlacer placer { main, remaining };
        // Adopted buttons are looked up on each layout, and a null one takes no slot.
        const auto slot = [this] (size_t i) -> juce::Component* { return mainSlots[i].getComponent(); };
        for (auto* tile : std::initializer_list<juce::Component*> {
                 &modeControl, &displayControl, &takeBox, &freezeButton, &compensationControl, &screensaverControl,
                 &slotsButton, &snapshotsButton, slot (0), slot (1), slot (2), &windowWidthBox, &dockSizeControl,
                 &alwaysOnTopButton, slot (3) })
            placer.place ({ tile });
        const auto end = placer.x;
        // A 2-px line in the gap before the OSC panel, which follows the last tile directly.
        main.content.separator = { end - 5, 0, 2, tileSize };
        if (oscPanel.getParentComponent() != &main.content)
            main.content.addChildComponent (oscPanel);
        oscPanel.setBounds (end, 0, OscPanel::sectionWidth, tileSize);
        remaining.removeFirstMatchingValue (&oscPanel);
        main.layoutRow ({ 0, 0, innerWidth, tileSize }, end + OscPanel::sectionWidth);
    }

    // ANIM: the animation settings sized to their visible tiles.
    {
        auto& anim = *rows[1];
        int width = 0;
        if (animationContent != nullptr)
        {
            int visibleTiles = 0;
            for (const auto& tile : animationContent->getControls())
                if (tile->isVisible())
                    ++visibleTiles;
            // Visible tiles on the pitch minus the trailing gap: three tiles give 2·tilePitch +
            // tileSize.
            width = visibleTiles > 0 ? visibleTiles * tilePitch - (tilePitch - tileSize) : 0;
            if (animationContent->getParentComponent() != &anim.content)
                anim.content.addAndMakeVisible (*animationContent);
            animationContent->setBounds (0, 0, width, tileSize);
            remaining.removeFirstMatchingValue (animationContent);
        }
        anim.layoutRow ({ 0, tilePitch, innerWidth, tileSize }, width);
    }

    const auto* corrMode = processor.parameters.getRawParameterValue ("corr/mode");
    // Cached before the section loop so layOutSectionRow picks the correlation section for the
    // current corr/mode value; a missing parameter reads as 0.
    shownCorrMode = corrMode != nullptr ? (int) nearestEven (corrMode->load()) : 0;

    // Sections 0–4 go to rows 2–6.
    for (int i = 0; i < 5; ++i)
        layOutSectionRow (i, remaining, innerWidth);

    // Controls not placed in this pass, such as tiles left in a row from an earlier pass, get
    // empty bounds so they can't be seen or clicked at a stale spot.
    for (auto* control : remaining)
        if (control != nullptr)
            control->setBounds ({});

    // The old vertical offset is kept, clamped to the new scroll range.
    const auto holderHeight = juce::jmax (panelViewport.getHeight(), minimumStackHeight);
    rowsHolder.setSize (innerWidth, holderHeight);
    const auto y = juce::jlimit (0, juce::jmax (holderHeight - panelViewport.getHeight(), 0), panelViewport.getViewPositionY());
    panelViewport.setViewPosition (0, y);

    if (onViewChanged)
        onViewChanged();
}

// Lays out one of the five section rows at y = 2·tilePitch + sectionIndex·tilePitch. The placer
// skips hidden single tiles and tags each placed tile with the section's key from sectionKeys,
// which pinPropertyName uses for buttons with no parameter. The row width is the placed width
// minus the trailing 8 px: four slots give 4·tilePitch − 8, and no slots give 0.
void SettingsPanel::layOutSectionRow (int sectionIndex, juce::Array<juce::Component*>& remaining, int innerWidth)
{
    auto& row = *rows[(size_t) sectionIndex + 2];
    RowPlacer placer { row, remaining, wek::settings_detail::sectionKeys[(size_t) sectionIndex], true };

    std::vector<Slot> slots;
    switch (sectionIndex)
    {
        case 0:
        {
            auto& s = specFreqSection;
            slots = { { &s.monitor },      { &s.split },       { &s.frequencyScale }, { &s.fftSize },
                      { &s.fftOverlap },   { &s.avgTime },     { &s.smoothing },      { &s.slope },
                      { &s.filledDisplay }, { &s.secondGraph }, { &s.firstType },      { &s.firstColour },
                      { &s.secondType },   { &s.secondColour }, { &s.graphOpacity },  { &s.antiAlias } };
            const auto tail = spectrumTail (s);
            slots.insert (slots.end(), tail.begin(), tail.end());
            break;
        }
        case 1:
        {
            auto& s = specMapSection;
            // time and noteLength share one slot; refreshExternalState shows one of them by the
            // map time-base parameter.
            slots = { { &s.monitor },   { &s.time, &s.noteLength }, { &s.timeBase }, { &s.frequencyScale },
                      { &s.colourMap }, { &s.fftSize },  { &s.timeOverlap }, { &s.slope },
                      { &s.ampHigh },   { &s.ampLow },   { &s.highQuality }, { &s.leftToRight } };
            const auto tail = spectrumTail (s);
            slots.insert (slots.end(), tail.begin(), tail.end());
            break;
        }
        case 2:
        {
            // shownCorrMode 1 and 2 pick the frequency and signed sections, and any other value
            // picks the phase section; only that section's tiles are placed, after the shared mode
            // tile.
            auto& s = shownCorrMode == 1 ? corrFreqSection : shownCorrMode == 2 ? corrSignedSection : corrPhaseSection;
            slots = { { &corrModeControl }, { &s.frequencyScale }, { &s.fftSize },      { &s.fftOverlap },
                      { &s.avgTime },       { &s.smoothing },      { &s.filledDisplay }, { &s.secondGraph },
                      { &s.firstType },     { &s.firstColour },    { &s.secondType },   { &s.secondColour },
                      { &s.graphOpacity },  { &s.clearOnPlay },    { &s.resetClick },   { &s.cursorHoriz },
                      { &s.cursorVert },    { &s.zoomHoriz },      { &s.zoomVert },     { &s.readoutHoriz },
                      { &s.readoutVert },   { &s.cursorNote } };
            break;
        }
        case 3:
        {
            auto& s = lvlsSection;
            slots = { { &s.rmsWindow }, { &s.peakHold },    { &s.readoutInterval }, { &s.peakRmsHigh },
                      { &s.peakRmsLow }, { &s.lufsHigh },   { &s.lufsLow },         { &s.clearOnPlay },
                      { &s.resetClick }, { &s.peakRms },    { &s.loudness },        { &s.others } };
            break;
        }
        default:
        {
            auto& s = scopSection;
            // time and noteLength share one slot, switched by scop/time-base in
            // refreshExternalState.
            slots = { { &s.time, &s.noteLength }, { &s.timeBase }, { &s.slope }, { &s.normalizeAll },
                      { &overallFullBox },        { &clearBox },   { &s.overallMonitor }, { &s.crossoverCount } };
            // The crossover tiles are held by pointer, and a null one takes no slot.
            for (auto& tile : s.crossovers)
                slots.push_back ({ tile.get() });
            for (auto* tile : std::initializer_list<juce::Component*> { &s.equalHeight, &s.leftToRight, &s.style,
                                                                        &s.opacity, &s.zoomHoriz, &s.zoomVert,
                                                                        &s.readoutHoriz, &s.readoutVert,
                                                                        &s.bandMonitor, &s.tools })
                slots.push_back ({ tile });
            break;
        }
    }

    for (const auto& slot : slots)
        placer.place (slot);
    row.layoutRow ({ 0, 2 * tilePitch + tilePitch * sectionIndex, innerWidth, tileSize }, juce::jmax (placer.x, 8) - 8);
}
} // namespace wek::settings
