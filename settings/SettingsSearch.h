#pragma once

#include "ui/CopyPasteTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace wek::ui
{
/** The search box at the top of the settings panel. While the user types it lists every tile, row
    and page control whose title contains the typed text, also when the text was typed on the other
    keyboard layout (Latin QWERTY or Russian ЙЦУКЕН), and hands the chosen entry to the owner, which
    brings the control into view. While not edited the field shows the idle text. The owner lays the
    box out (24 px without results, 32 + 32 per shown row otherwise) and supplies the candidates.
    Message thread only. */
class SettingsSearch : public juce::Component
{
public:
    /** Where a hit lives: the settings panel, the slots page or the snapshots page. */
    enum class Page : std::int32_t
    {
        panel = 0,
        slots = 1,
        snapshots = 2
    };

    /** One search hit. */
    struct Result
    {
        /** The cleaned, upper-cased title; the query is matched against it alone. */
        juce::String matchText;
        /** Listed and sorted by: prefix + " / " + cleaned title (a row entry: the row title). */
        juce::String displayText;
        /** The found component; empty for the scroll-to-top action or once deleted. */
        juce::WeakReference<juce::Component> component;
        Page page = Page::panel;
        /** Only the "ACTION / SCROLL TO TOP" entry. */
        bool scrollToTop = false;
    };

    /** Listens to presses anywhere in the top-level component while editing. */
    class OutsideClick : public juce::MouseListener
    {
    public:
        explicit OutsideClick (SettingsSearch& box) : box (&box) {}
        void mouseDown (const juce::MouseEvent&) override;

    private:
        SettingsSearch* box;
    };

    /** The text field: the box paints its text itself. */
    class Input : public CopyPasteTextEditor
    {
    public:
        explicit Input (SettingsSearch& box);
        bool keyPressed (const juce::KeyPress&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;
        void paintOverChildren (juce::Graphics&) override;

    private:
        SettingsSearch* box;
        bool selectAllOnRelease = false;
    };

    /** The result list: rows 24 px high on a 32 px pitch. */
    class Canvas : public juce::Component, private juce::Timer
    {
    public:
        explicit Canvas (SettingsSearch& box);
        /** The row at a local point, -1 in the gaps between rows or outside. */
        int rowAt (juce::Point<int> position) const noexcept;
        /** Drops the hover at once. */
        void clearHover();
        int getShownHoverRow() const noexcept { return shownHoverRow; }

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        void timerCallback() override;
        void trackHover (juce::Point<int> position);

        SettingsSearch* box;
        int hoverCandidateRow = -1;
        int shownHoverRow = -1;
    };

    SettingsSearch();
    ~SettingsSearch() override;

    /** The full candidate list (set by the owner). */
    std::function<std::vector<Result>()> resultsProvider;
    /** A hit was chosen; editing has already ended. */
    std::function<void (Result)> onChoose;
    /** The result list changed size; the owner lays out again. */
    std::function<void()> onLayoutChanged;
    /** Editing began (true) or ended (false). */
    std::function<void (bool)> onEditingChanged;

    /** [message thread] Appends one result for each titled component of a tree: the "searchTitle"
        property, else a value tile's caption or a button's text. A titled component stands for its
        subtree; hidden subtrees are skipped. */
    static void appendControls (std::vector<Result>& results, juce::Component& root, const juce::String& prefix, Page page);
    /** [message thread] A title as it is matched: line feed, carriage return and hyphen become
        spaces, then trimmed and upper-cased. Typed queries are cleaned the same way. */
    static juce::String cleanTitle (const juce::String& title);
    /** [message thread] The query as typed on the other keyboard layout, character by character;
        characters on neither layout stay as they are. The query is upper case. */
    static juce::String twinQuery (const juce::String& query);

    /** [message thread] Enters editing: the field takes keys, presses outside may end it, results
        follow the text. Nothing when already editing. */
    void beginEdit();
    /** [message thread] Leaves editing; the text stays for the next edit. */
    void finishEdit();
    /** [message thread] Rebuilds the result list from the field's text. */
    void refreshMatches();
    /** [message thread] Ends editing and hands result i to onChoose; nothing outside the list. */
    void choose (int index);
    /** [message thread] Escape, Return, Up and Down while the field has the focus; true when used. */
    bool handleKey (const juce::KeyPress& key);

    /** [message thread] Number of hits listed now. */
    int getNumResults() const noexcept { return (int) results.size(); }
    /** [message thread] The hits listed now, in list order. */
    const std::vector<Result>& getResults() const noexcept { return results; }
    /** [message thread] The keyboard-selected row, -1 for none. */
    int getSelectedIndex() const noexcept { return selectedIndex; }
    /** [message thread] Whether the field is being edited. */
    bool isEditing() const noexcept { return editing; }
    /** The text field ("settings-search-input"). */
    Input& getInput() noexcept { return input; }
    /** The viewport over the result list. */
    juce::Viewport& getViewport() noexcept { return viewport; }
    /** The result list. */
    Canvas& getCanvas() noexcept { return canvas; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** A press the outside listener let through: ends editing once the press is processed. */
    void outsideMouseDown (const juce::MouseEvent&);
    void layOut();
    void scrollSelectedIntoView();

public:
    /** Text shown in the field while it is not edited. */
    juce::String idleText;

private:
    OutsideClick outsideClick { *this };
    Input input { *this };
    Canvas canvas { *this };
    juce::Viewport viewport;
    juce::WeakReference<juce::Component> listenedComponent;
    std::vector<Result> results;
    int selectedIndex = -1;
    int editGeneration = 0;
    bool editing = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsSearch)
};
} // namespace wek::ui
