/*
 * Provides a search field that finds settings by caption and reports the chosen one. Clicking the
 * idle Input calls beginEdit, and each text change runs refreshMatches. That cleans the query,
 * matches it and its keyboard-layout twin against candidates from resultsProvider, sorts them and
 * shows them as rows in a Canvas inside a Viewport. A row clicked, or picked with the arrows and
 * Return, goes to choose, which ends editing and hands the result to onChoose. A left press on
 * empty space elsewhere in the window ends editing through a queued finishEdit, which
 * editGeneration voids if a newer edit has begun.
 */
#include "settings/SettingsSearch.h"

#include "ui/Font.h"
#include "ui/NumericValueBox.h"
#include "ui/Palette.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"

#include <algorithm>
#include <typeinfo>

namespace wek::ui
{
namespace
{
    constexpr int fieldHeight = 24;
    constexpr int rowHeight = 24;
    // Rows are 24 px tall on a 32-px pitch, leaving an 8-px gap that rowAt treats as no row.
    constexpr int rowPitch = 32;
    // The hover highlight waits this long after the pointer settles on a row.
    constexpr int hoverDelayMs = 50;
    const juce::Colour idleSelection { 0xffdddddd };

    /** The two keyboard layouts, key by key. */
    const juce::String& latinRow()
    {
        static const juce::String row ("`QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.");
        return row;
    }

    // Holds the other layout in latinRow's key order, so twinQuery can swap a character for the
    // one at the same index.
    const juce::String& russianRow()
    {
        static const juce::String row (juce::CharPointer_UTF8 ("\xd0\x81\xd0\x99\xd0\xa6\xd0\xa3\xd0\x9a\xd0\x95\xd0\x9d\xd0\x93"
                                                               "\xd0\xa8\xd0\xa9\xd0\x97\xd0\xa5\xd0\xaa\xd0\xa4\xd0\xab\xd0\x92"
                                                               "\xd0\x90\xd0\x9f\xd0\xa0\xd0\x9e\xd0\x9b\xd0\x94\xd0\x96\xd0\xad"
                                                               "\xd0\xaf\xd0\xa7\xd0\xa1\xd0\x9c\xd0\x98\xd0\xa2\xd0\xac\xd0\x91"
                                                               "\xd0\xae"));
        return row;
    }

    bool isPrefixOfAction (const juce::String& text)
    {
        // True for U, UP, T, TO and TOP, so the scroll-to-top action appears from the first
        // letter.
        return text.isNotEmpty() && (juce::String ("UP").startsWith (text) || juce::String ("TOP").startsWith (text));
    }

    bool noModifiers (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        return ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown();
    }
} // namespace

//==============================================================================
void SettingsSearch::OutsideClick::mouseDown (const juce::MouseEvent& e)
{
    // Receives presses anywhere in the window while editing, as registered in beginEdit.
    box->outsideMouseDown (e);
}

//==============================================================================
SettingsSearch::Input::Input (SettingsSearch& owner) : box (&owner)
{
    setName ("settings-search-input");
    setMultiLine (false);
    setJustification (juce::Justification::centred);
    setFont (makeFont().withHeight (18.0f));
    // The field refuses focus while idle; beginEdit turns focus on and finishEdit turns it off
    // again.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setColour (juce::TextEditor::backgroundColourId, white);
    // The editor's own text and selected text are transparent, because paintOverChildren draws the
    // query itself.
    setColour (juce::TextEditor::textColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::highlightColourId, idleSelection);
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::transparentBlack);
    setColour (juce::CaretComponent::caretColourId, background);
    // Every edit refilters the results.
    onTextChange = [this] { box->refreshMatches(); };
}

bool SettingsSearch::Input::keyPressed (const juce::KeyPress& key)
{
    // handleKey sees each key first, and keys it claims never reach the editor.
    return box->handleKey (key) || CopyPasteTextEditor::keyPressed (key);
}

void SettingsSearch::Input::mouseDown (const juce::MouseEvent& e)
{
    // A right click, or a click in a field that already has focus, acts as a plain editor click
    // and cancels any pending select-all.
    if (hasKeyboardFocus (true) || e.mods.isRightButtonDown())
    {
        selectAllOnRelease = false;
        CopyPasteTextEditor::mouseDown (e);
        return;
    }
    // A first click starts editing before the editor handles it, then takes focus and arms
    // select-all for the release.
    box->beginEdit();
    CopyPasteTextEditor::mouseDown (e);
    grabKeyboardFocus();
    selectAllOnRelease = true;
}

void SettingsSearch::Input::mouseUp (const juce::MouseEvent& e)
{
    CopyPasteTextEditor::mouseUp (e);
    // Selects the whole query only for a click without a drag, so dragging still selects a range.
    if (selectAllOnRelease && ! e.mouseWasDraggedSinceMouseDown())
        selectAll();
    selectAllOnRelease = false;
}

void SettingsSearch::Input::focusGained (FocusChangeType cause)
{
    CopyPasteTextEditor::focusGained (cause);
    // Focus during editing selects the old query with the panel colour as highlight; focusLost
    // restores the idle colour.
    if (box->isEditing())
    {
        setColour (juce::TextEditor::highlightColourId, square::panelBackground);
        selectAll();
    }
}

void SettingsSearch::Input::focusLost (FocusChangeType cause)
{
    setColour (juce::TextEditor::highlightColourId, idleSelection);
    CopyPasteTextEditor::focusLost (cause);
}

void SettingsSearch::Input::paintOverChildren (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto font = getFont();
    // While idle, covers the editor completely and shows idleText in capitals instead.
    if (! box->isEditing())
    {
        g.fillAll (white);
        g.setColour (background);
        g.setFont (font);
        g.drawFittedText (uppercaseText (box->idleText), { 8, 0, juce::jmax (w - 16, 0), h },
                          juce::Justification::centred, 1, 0.8f);
        return;
    }

    const auto text = getText();
    if (text.isEmpty())
        return;

    // The text becomes a glyph path, centred horizontally on where the editor places its invisible
    // text and vertically on the middle of the field.
    const auto textBounds = getTextBounds ({ 0, text.length() }).getBounds();
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    const auto pathBounds = path.getBounds();
    path.applyTransform (juce::AffineTransform::translation ((float) textBounds.getCentreX() - pathBounds.getCentreX(),
                                                             (float) h * 0.5f - pathBounds.getCentreY()));

    juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (getLocalBounds());
    g.setColour (background);
    g.fillPath (path);
    // With focus, each selected range is clipped and the path refilled in white, so selected
    // characters show inverted.
    if (hasKeyboardFocus (false))
    {
        for (const auto& selected : getTextBounds (getHighlightedRegion()))
        {
            juce::Graphics::ScopedSaveState selectionState (g);
            g.reduceClipRegion (selected);
            g.setColour (white);
            g.fillPath (path);
        }
    }
}

//==============================================================================
SettingsSearch::Canvas::Canvas (SettingsSearch& owner) : box (&owner)
{
    setMouseClickGrabsKeyboardFocus (false);
}

int SettingsSearch::Canvas::rowAt (juce::Point<int> p) const noexcept
{
    // Points in the gaps give −1: y = 40 is 8 px into row 1 and hits it, while y = 28 lies in row
    // 0's trailing gap.
    if (p.x < 0 || p.x >= getWidth() || p.y < 0 || p.y >= getHeight() || p.y % rowPitch > rowHeight - 1)
        return -1;
    return p.y / rowPitch;
}

void SettingsSearch::Canvas::clearHover()
{
    hoverCandidateRow = -1;
    uiEnvironment().stopTimer (*this);
    if (shownHoverRow >= 0)
    {
        shownHoverRow = -1;
        repaint();
    }
}

// Moving within the same row changes nothing. A new row hides the shown hover and restarts the
// delay.
void SettingsSearch::Canvas::trackHover (juce::Point<int> position)
{
    const auto row = rowAt (position);
    if (row == hoverCandidateRow)
        return;
    hoverCandidateRow = row;
    uiEnvironment().stopTimer (*this);
    if (shownHoverRow >= 0)
    {
        shownHoverRow = -1;
        repaint();
    }
    if (row >= 0)
        uiEnvironment().startTimer (*this, hoverDelayMs);
}

void SettingsSearch::Canvas::timerCallback()
{
    // Fires once: it stops itself and shows whichever row was last under the pointer.
    uiEnvironment().stopTimer (*this);
    shownHoverRow = hoverCandidateRow;
    repaint();
}

void SettingsSearch::Canvas::mouseMove (const juce::MouseEvent& e) { trackHover (e.getPosition()); }
void SettingsSearch::Canvas::mouseEnter (const juce::MouseEvent& e) { trackHover (e.getPosition()); }
void SettingsSearch::Canvas::mouseExit (const juce::MouseEvent&) { clearHover(); }

void SettingsSearch::Canvas::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || e.mouseWasDraggedSinceMouseDown())
        return;
    // Drags and right clicks never choose, and a click in a gap gives −1, which choose ignores.
    box->choose (rowAt (e.getPosition()));
}

void SettingsSearch::Canvas::paint (juce::Graphics& g)
{
    const auto& results = box->results;
    if (results.empty())
        return;
    g.setFont (makeFont().withHeight (22.0f));
    const auto clip = g.getClipBounds();
    // Only rows inside the clip are painted; a row is lit, with its colours swapped, when hovered
    // or selected by keyboard.
    for (int i = 0; i < (int) results.size(); ++i)
    {
        const juce::Rectangle<int> row { 0, rowPitch * i, getWidth(), rowHeight };
        if (! row.intersects (clip))
            continue;
        const auto lit = i == shownHoverRow || i == box->selectedIndex;
        g.setColour (lit ? background : white);
        g.fillRect (row);
        g.setColour (lit ? white : background);
        g.drawFittedText (results[(size_t) i].displayText, { 8, rowPitch * i, juce::jmax (getWidth() - 16, 0), rowHeight },
                          juce::Justification::centred, 1, 0.55f);
    }
}

//==============================================================================
SettingsSearch::SettingsSearch()
{
    addAndMakeVisible (input);
    viewport.setViewedComponent (&canvas, false);
    // No scrollbars; vertical scrolling still works through the wheel and scrollSelectedIntoView.
    viewport.setScrollBarsShown (false, false, true, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    viewport.setMouseClickGrabsKeyboardFocus (false);
    // Hidden until there are results; layOut shows it.
    addChildComponent (viewport);
}

SettingsSearch::~SettingsSearch()
{
    // Drops the outside-press listener if the window it was added to still exists.
    if (auto* listened = listenedComponent.get())
        listened->removeMouseListener (&outsideClick);
    viewport.setViewedComponent (nullptr, false);
}

juce::String SettingsSearch::cleanTitle (const juce::String& title)
{
    // Newlines, carriage returns and hyphens become spaces before trimming, so "FFT-SIZE" and a
    // two-line caption both match as plain words.
    return uppercaseText (title.replaceCharacters ("\n\r-", "   ").trim());
}

juce::String SettingsSearch::twinQuery (const juce::String& query)
{
    const auto& latin = latinRow();
    const auto& russian = russianRow();
    juce::String twin;
    twin.preallocateBytes (query.getNumBytesAsUTF8() * 2);
    for (auto p = query.getCharPointer(); ! p.isEmpty();)
    {
        // A character found in russianRow swaps to the latinRow key at the same index, and the
        // reverse; anything else is kept. Q, at index 1 of latinRow, becomes russianRow[1].
        const auto c = p.getAndAdvance();
        if (const auto r = russian.indexOfChar (c); r >= 0)
            twin += latin[r];
        else if (const auto l = latin.indexOfChar (c); l >= 0)
            twin += russian[l];
        else
            twin += c;
    }
    return twin;
}

void SettingsSearch::appendControls (std::vector<Result>& results, juce::Component& root, const juce::String& prefix, Page page)
{
    // A hidden component hides its whole subtree from search.
    if (! root.isVisible())
        return;

    auto title = root.getProperties()["searchTitle"].toString();
    if (title.isEmpty())
    {
        if (auto* box = dynamic_cast<NumericValueBox*> (&root))
            title = box->getCaptionText();
        else if (auto* button = dynamic_cast<juce::Button*> (&root))
            title = button->getButtonText();
    }

    // A titled component becomes one result and its children are not searched; an untitled one
    // passes the search down to its children.
    if (title.isNotEmpty())
    {
        const auto cleaned = cleanTitle (title);
        results.push_back ({ cleaned, prefix + " / " + cleaned, &root, page, false });
        return;
    }

    for (auto* child : root.getChildren())
        appendControls (results, *child, prefix, page);
}

void SettingsSearch::beginEdit()
{
    // A second call while already editing does nothing.
    if (editing)
        return;
    editing = true;
    input.setWantsKeyboardFocus (true);
    if (auto* top = getTopLevelComponent(); top != nullptr)
    {
        // Listens to the whole window, nested children included, so presses outside the field
        // reach outsideMouseDown.
        top->addMouseListener (&outsideClick, true);
        listenedComponent = top;
    }
    // A new generation voids any finishEdit still queued from an earlier edit.
    ++editGeneration;
    input.repaint();
    if (onEditingChanged)
        onEditingChanged (true);
    refreshMatches();
}

void SettingsSearch::finishEdit()
{
    const auto wasEditing = editing;
    editing = false;
    // Layout and onLayoutChanged run only if results were shown, so the box can shrink back;
    // onEditingChanged fires only if an edit was open.
    const auto hadResults = ! results.empty();
    results.clear();
    selectedIndex = -1;
    canvas.clearHover();
    if (auto* listened = listenedComponent.get())
        listened->removeMouseListener (&outsideClick);
    listenedComponent = nullptr;
    input.setWantsKeyboardFocus (false);
    // Focus is given away only if the field or one of its children holds it.
    if (input.hasKeyboardFocus (true))
        input.giveAwayKeyboardFocus();
    input.repaint();
    if (wasEditing && onEditingChanged)
        onEditingChanged (false);
    if (hadResults)
    {
        layOut();
        if (onLayoutChanged)
            onLayoutChanged();
    }
}

void SettingsSearch::refreshMatches()
{
    results.clear();
    selectedIndex = -1;
    canvas.clearHover();

    // The query is cleaned like the titles, so a caption typed as shown ("FFT-SIZE") is found.
    const auto query = cleanTitle (input.getText());
    // There are no results unless editing is on, the query is not empty and a provider is set.
    if (editing && query.isNotEmpty() && resultsProvider)
    {
        const auto twin = twinQuery (query);
        for (auto& candidate : resultsProvider())
            if (candidate.matchText.contains (query) || candidate.matchText.contains (twin))
                results.push_back (std::move (candidate));

        // Stable, so results with equal text ignoring case keep the provider's order.
        std::stable_sort (results.begin(), results.end(), [] (const Result& a, const Result& b)
                          { return a.displayText.compareIgnoreCase (b.displayText) < 0; });

        if (isPrefixOfAction (query) || isPrefixOfAction (twin))
            results.insert (results.begin(), Result { "UP", "ACTION / SCROLL TO TOP", nullptr, Page::panel, true });
    }

    layOut();
    // Each new query starts at the top of the list, and onLayoutChanged lets the owner resize for
    // the new count.
    viewport.setViewPosition (0, 0);
    if (onLayoutChanged)
        onLayoutChanged();
    repaint();
    canvas.repaint();
}

void SettingsSearch::choose (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) results.size()))
        return;
    // Copied first because finishEdit clears results.
    auto chosen = results[(size_t) index];
    finishEdit();
    if (onChoose)
        onChoose (std::move (chosen));
}

bool SettingsSearch::handleKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // Escape is claimed here, so the editor never receives it.
    if (code == juce::KeyPress::escapeKey)
        return true;
    if (! noModifiers (key))
        return false;

    const auto n = (int) results.size();
    if (code == juce::KeyPress::returnKey)
    {
        // Return with no selection takes the first result.
        if (n > 0)
            choose (juce::jmax (selectedIndex, 0));
        return true;
    }
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::upKey)
    {
        if (n > 0)
        {
            // Down from no selection goes to row 0 and Up goes to the last row; both stop at the
            // ends without wrapping. With three rows, pressing Up repeatedly gives 2, 1, 0, 0.
            if (code == juce::KeyPress::downKey)
                selectedIndex = juce::jmin (selectedIndex + 1, n - 1);
            else
                selectedIndex = selectedIndex < 0 ? n - 1 : juce::jmax (selectedIndex - 1, 0);
            scrollSelectedIntoView();
            canvas.repaint();
        }
        return true;
    }
    return false;
}

void SettingsSearch::scrollSelectedIntoView()
{
    // Scrolls just enough to show the row. Row 5 spans 160–184, so a 120-px view at 0 moves to 64.
    const auto top = rowPitch * selectedIndex;
    const auto bottom = top + rowHeight;
    const auto view = viewport.getViewArea();
    if (top < view.getY())
        viewport.setViewPosition (view.getX(), top);
    else if (bottom > view.getBottom())
        viewport.setViewPosition (view.getX(), bottom - view.getHeight());
}

void SettingsSearch::outsideMouseDown (const juce::MouseEvent& e)
{
    // Only plain left presses during editing count.
    if (! editing || ! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
        return;
    auto* pressed = e.eventComponent;
    if (pressed == nullptr || pressed == this || isParentOf (pressed))
        return;

    // Only presses on empty-looking surfaces end editing: the window itself, a plain
    // juce::Component, any Viewport, or a component marked emptyEditorBackground such as a
    // settings row's content. Presses on other controls leave editing open.
    const auto endsEditing = pressed == listenedComponent.get() || typeid (*pressed) == typeid (juce::Component)
                             || dynamic_cast<juce::Viewport*> (pressed) != nullptr
                             || static_cast<bool> (pressed->getProperties()["emptyEditorBackground"]);
    if (! endsEditing)
        return;

    juce::Component::SafePointer<SettingsSearch> self (this);
    const auto generation = editGeneration;
    // Ends editing only after the press has been delivered, and the generation check skips it if
    // editing ended or restarted in the meantime.
    juce::MessageManager::callAsync ([self, generation]
    {
        if (self != nullptr && self->editing && self->editGeneration == generation)
            self->finishEdit();
    });
}

void SettingsSearch::layOut()
{
    const auto w = getWidth(), h = getHeight();
    input.setBounds (0, 0, w, juce::jmin (h, fieldHeight));
    const auto f = input.getHeight();
    // The results sit 8 px in from the sides and below the field, with 8 px left at the bottom.
    viewport.setBounds (8, f + 8, juce::jmax (w - 16, 0), juce::jmax (h - f - 16, 0));
    viewport.setVisible (! results.empty());
    const auto n = (int) results.size();
    // Keeps the canvas position, which the viewport moves when scrolling. The height covers the
    // rows without the last gap, so three results give 88.
    canvas.setBounds (canvas.getX(), canvas.getY(), viewport.getWidth(), n > 0 ? rowPitch * n - 8 : 0);
}

void SettingsSearch::paint (juce::Graphics& g)
{
    g.fillAll (square::panelBackground);
    // Draws a 2-px white frame around the results area, only when the box is taller than the
    // field.
    if (getWidth() > 0 && getHeight() > fieldHeight)
    {
        g.setColour (white);
        g.drawRect (juce::Rectangle<int> (0, fieldHeight, getWidth(), getHeight() - fieldHeight), 2);
    }
}

void SettingsSearch::resized()
{
    layOut();
}
} // namespace wek::ui
