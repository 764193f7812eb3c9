#pragma once

#include "ui/PausedWhileHidden.h"
#include "editor/ControlHelp.h"
#include "settings/ControlDock.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsSearch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AboutPanel;
class ChoicePopup;
class InlineResetPrompt;
class ParameterControl;
class PluginProcessor;
namespace wek::settings
{
class SettingsPanel;
class SlotsPanel;
}
namespace wek::spec
{
class SnapshotsWindowContent;
}

/** The content of the settings window: the editor's settings panel above the dock of pinned tiles,
    at most one open sub-page (slots, snapshots, about) over both, and the choice pop-up and inline
    reset prompt of the tiles inside the window. Draws the window's overlays (range markers, the
    blinking frame of the last search hit, hover help, a 2 px frame) and spreads INVERT SHOW.
    [message thread] */
class SettingsWindowContent : public juce::Component, private juce::Timer
{
public:
    /** Height of the dock row in expanded mode, in px. */
    static constexpr int dockRowHeight = 88;
    /** How long a search hit stays highlighted, and the length of one blink phase, in ms. */
    static constexpr juce::uint32 highlightMs = 1100, blinkPhaseMs = 140;

    SettingsWindowContent (PluginProcessor& processor, wek::settings::SettingsPanel& panel,
                           wek::spec::SnapshotsWindowContent& snapshots);
    ~SettingsWindowContent() override;

    /** The window refits itself (set by the window). */
    std::function<void()> requestFit;
    /** Leaves dock-only mode before a page opens (set by the window). */
    std::function<void()> expandForPage;

    wek::settings::ControlDock dock;

    /** [message thread] Makes a page the open page. */
    void showPage (SettingsPage& page);
    /** [message thread] Closes the open page, if any: its onHide runs, it hides and the window refits. */
    void closeShownPage();
    /** [message thread] The slots panel, built on first call. */
    wek::settings::SlotsPanel& searchableSlots();

    /** [message thread] Opens the choice pop-up over the content (closing an open pop-up and the
        reset prompt); chosen runs with the index while the content exists. */
    void showPopup (juce::Rectangle<int> anchor, const juce::StringArray& items, int currentIndex,
                    std::function<void (int)> chosen);
    /** [message thread] Opens the choice list of a choice tile and applies the chosen index. */
    void showChoicePrompt (ParameterControl& tile);
    /** [message thread] Applies an index chosen from a tile's choice list: re-binds the tile, then
        sets the value and reports it as the user's only for 0 <= index < the bound choice count. */
    static void applyChosenIndex (ParameterControl& tile, int index);
    /** [message thread] Opens the inline reset prompt over a held tile's caption. */
    void showResetPrompt (ParameterControl& tile);
    /** [message thread] Closes the choice pop-up and the reset prompt. */
    void closePopups();
    /** [message thread] Ends the search and closes every open value editor of the panel and of
        the dock's clones without committing. */
    void dismissParameterEditors();

    /** [message thread] Opens the slots page (building it on first use). */
    void showSlotsPopup();
    /** [message thread] Opens the snapshots page around the snapshots content. */
    void showSnapshotsPopup (juce::Component& content, std::function<void()> onHide);
    /** [message thread] Builds the about panel and its page on first use and opens it. */
    void showAboutPage();
    bool isAboutPageShown() const noexcept { return aboutPage != nullptr && currentPage == aboutPage.get(); }

    /** [message thread] Appends the hits of the slots and snapshots pages to a search. */
    void appendPageResults (std::vector<wek::ui::SettingsSearch::Result>& results);
    /** [message thread] Opens a search hit's page, scrolls it into view and highlights it. */
    void navigateTo (const wek::ui::SettingsSearch::Result& result);

    /** [message thread] The INVERT SHOW state reached the panel and the dock. */
    void invertShowChanged (bool state);

    PluginProcessor& getProcessor() const noexcept { return processor; }
    SettingsPage* getCurrentPage() const noexcept { return currentPage; }
    SettingsPage* getSlotsPage() const noexcept { return slotsPage.get(); }
    SettingsPage* getSnapshotsPage() const noexcept { return snapshotsPage.get(); }
    SettingsPage* getAboutPage() const noexcept { return aboutPage.get(); }
    ChoicePopup* getChoicePopup() const noexcept { return choicePopup.get(); }
    InlineResetPrompt* getResetPrompt() const noexcept { return resetPrompt.get(); }
    juce::Component* getHighlightTarget() const { return highlightTarget.get(); }
    /** Whether the highlight frame shows at a time since its start, in ms. */
    static bool highlightFrameShown (juce::uint32 elapsedMs) noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void closeResetPrompt();
    void revealTopGapCursor (const juce::MouseEvent&);

    PluginProcessor& processor;
    wek::settings::SettingsPanel& panel;
    wek::spec::SnapshotsWindowContent& snapshots;
    wek::ui::ControlHelp help;
    std::unique_ptr<AboutPanel> aboutPanel;
    std::unique_ptr<wek::settings::SlotsPanel> slotsPanel;
    std::unique_ptr<SettingsPage> slotsPage, snapshotsPage, aboutPage;
    SettingsPage* currentPage = nullptr;
    juce::WeakReference<juce::Component> highlightTarget;
    juce::uint32 highlightStartMs = 0;
    std::unique_ptr<ChoicePopup> choicePopup;
    std::unique_ptr<InlineResetPrompt> resetPrompt;

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE (SettingsWindowContent)
};
