#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace wek::ui
{
/** The search box at the top of the settings panel (reduced form: the text field, the idle text
    and the owner's callbacks; matching and the result list come with the full search). While not
    edited the field shows the idle text. Message thread only. */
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
        juce::String matchText;
        juce::String displayText;
        juce::WeakReference<juce::Component> component;
        Page page = Page::panel;
        bool scrollToTop = false;
    };

    SettingsSearch();
    ~SettingsSearch() override;

    /** The full candidate list (set by the owner). */
    std::function<std::vector<Result>()> resultsProvider;
    /** A hit was chosen. */
    std::function<void (Result)> onChoose;
    /** The result list changed size; the owner lays out again. */
    std::function<void()> onLayoutChanged;
    /** Editing began (true) or ended (false). */
    std::function<void (bool)> onEditingChanged;

    /** Text shown in the field while it is not edited. */
    juce::String idleText;

    /** [message thread] Number of hits listed now. */
    int getNumResults() const noexcept { return (int) results.size(); }
    /** [message thread] Whether the field is being edited. */
    bool isEditing() const noexcept { return editing; }
    /** [message thread] Ends an edit without choosing: empties the query and the hits. */
    void finishEdit();
    /** [message thread] Enters editing; does nothing while already editing. */
    void beginEdit();

    /** [message thread] Appends the hits of one component tree: every visible component with a
        title (its "searchTitle" property, a square tile's caption or a button's text) under
        prefix + " / " + title; the children of a titled component are not searched. */
    static void appendControls (std::vector<Result>& results, juce::Component& root, const juce::String& prefix, Page page);

    void paint (juce::Graphics&) override;
    /** The idle text over the empty field. */
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    juce::TextEditor input;
    std::vector<Result> results;
    bool editing = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsSearch)
};
} // namespace wek::ui
