#pragma once

#include "ui/PausedWhileHidden.h"
#include "processor/PluginProcessor.h"
#include "remote/OscPanel.h"
#include "settings/CorrSettingsSection.h"
#include "settings/LvlsSettingsSection.h"
#include "settings/ScopSettingsSection.h"
#include "settings/ScopeSwitchTiles.h"
#include "settings/SpecSettingsSection.h"
#include "ui/ControlButton.h"
#include "ui/NumericValueBox.h"
#include "ui/ParameterControl.h"
#include "settings/SettingsSearch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AnimationSettingsPanel;

namespace wek::settings_detail
{
/** Module names of the five section rows FREQ, MAP, CORR, LVLS, SCOP. */
inline constexpr std::array<const char*, 5> sectionKeys { "spec.freq", "spec.map", "corr", "lvls", "scop" };
} // namespace wek::settings_detail

namespace wek::settings
{
/** Every setting of the program as a square tile, in seven horizontally scrolling rows (MAIN,
    ANIM, FREQ, MAP, CORR, LVLS, SCOP) under a search box, inside a vertical viewport. Built once
    by the editor and shown by the settings window. Tiles that belong to another view, mode or page
    are never destroyed: the layout parks them at zero size. Message thread only. */
class SettingsPanel : public juce::Component, private juce::Timer, private juce::ComponentListener
{
public:
    class SettingsRow;

    /** [message thread] Builds every tile and wires it; starts the 15 Hz mirroring. */
    explicit SettingsPanel (PluginProcessor& processor);
    ~SettingsPanel() override;

    //==============================================================================
    // Owner callbacks: all empty after construction; each is raised only when set.

    /** The panel viewport's visible area changed, and at the end of every layout. */
    std::function<void()> onViewChanged;
    /** ALWAYS ON TOP wrote "wek.settings.alwaysOnTop". */
    std::function<void()> onAlwaysOnTopChanged;
    /** SLOTS was clicked. */
    std::function<void()> onShowSlots;
    /** SNAP SHOTS was clicked. */
    std::function<void()> onShowSnapshots;
    /** TAKE switched the kept offline take. */
    std::function<void()> onOfflineTakeChanged;
    /** The search asks for candidates beyond the panel's own. */
    std::function<void (std::vector<wek::ui::SettingsSearch::Result>&)> extraSearchResults;
    /** A search result was chosen. */
    std::function<void (wek::ui::SettingsSearch::Result)> onSearchResult;
    /** FREEZE was clicked; the argument is its new toggle state. */
    std::function<void (bool)> onFreezeChanged;
    /** A display setting of the views changed. */
    std::function<void()> onViewSettingsChanged;
    /** The scope band count or the equal-height setting changed. */
    std::function<void()> onBandLayoutChanged;
    /** NORM ALL was clicked; the argument is its new toggle state. */
    std::function<void (bool)> onNormalizeAllChanged;
    /** A display chosen on DISPLAY (0 SPEC FREQ, 1 SPEC MAP, 2 CORR, 3 LVLS, 4 SCOP), delivered
        through the message queue. */
    std::function<void (int)> onDisplayChosen;
    /** The "mode" parameter changed. */
    std::function<void()> onModeChanged;
    /** The scope SLOPE changed. */
    std::function<void()> onScopeSlopeChanged;
    /** A choice tile was tapped: the owner opens its list. */
    std::function<void (ParameterControl&)> onChoiceRequest;
    /** A value tile's caption was held: the owner offers the reset. */
    std::function<void (ParameterControl&)> onResetRequest;
    /** A text editor of the panel gained (true) or lost (false) the keyboard focus. */
    std::function<void (bool)> onTextEditorFocus;

    /** The same callbacks under the names the editor's side uses; each refers to the one above. */
    std::function<void()>& onScopeLayoutChanged = onBandLayoutChanged;
    std::function<void (bool)>& onNormalizeLinkChanged = onNormalizeAllChanged;
    std::function<void()>& onOfflineScopeRefresh = onScopeSlopeChanged;
    std::function<void (ParameterControl&)>& onChoiceRequested = onChoiceRequest;
    std::function<void (ParameterControl&)>& onResetRequested = onResetRequest;
    std::function<void (bool)>& onTextEditingChanged = onTextEditorFocus;

    //==============================================================================
    /** Editor buttons adopted into the MAIN row: MONITOR, KEEP SECOND, REFRESH, ABOUT. */
    std::array<juce::Component::SafePointer<ControlButton>, 4> mainSlots;

private:
    PluginProcessor& processor;

public:
    /** The search box; its field is "settings-search-input", its idle text the track info. */
    wek::ui::SettingsSearch searchBox;

    ControlButton freezeButton { "FREEZE" };
    ControlButton alwaysOnTopButton { "ALWAYS\nON TOP" };
    ControlButton slotsButton { "SLOTS" };
    ControlButton snapshotsButton { "SNAP\nSHOTS" };

    /** OVERALL FULL and CLEAR of the SCOP row, with their sliders and attachments. */
    ScopeSwitchTiles scopeSwitches;
    juce::Slider& overallFullSlider = scopeSwitches.overallFullSlider;
    juce::Slider& clearSlider = scopeSwitches.clearSlider;
    wek::ui::NumericValueBox& overallFullBox = scopeSwitches.overallFullBox;
    wek::ui::NumericValueBox& clearBox = scopeSwitches.clearBox;

    ParameterControl compensationControl;
    ParameterControl modeControl;
    ParameterControl displayControl;
    /** "corr/mode", the first tile of the CORR row. */
    ParameterControl corrModeControl;
    /** Correlation mode of the last layout. */
    int shownCorrMode = 0;
    ParameterControl screensaverControl;
    ParameterControl dockSizeControl;

    /** TAKE: the first (1) or second (2) offline take. */
    juce::Slider takeSlider;
    wek::ui::NumericValueBox takeBox { takeSlider };
    /** Take 1 (index 0) and take 2 (index 1) can be chosen; written by the owner. */
    std::array<bool, 2> takeAvailable { false, false };

    /** WINDOW WIDTH: the settings width in tile columns, 2..12. */
    juce::Slider windowWidthSlider;
    wek::ui::NumericValueBox windowWidthBox { windowWidthSlider };

    /** Content of the ANIM row, not owned; null until attached, and again once its owner has
        deleted it. */
    juce::Component::SafePointer<AnimationSettingsPanel> animationContent;

    OscPanel oscPanel;

    /** Controls outside the panel that the dock offers for pinning; not owned. Set them with
        setExtraControls: a control deleted before the panel then leaves the list by itself. */
    juce::Array<juce::Component*> extraControls;

    /** Set while the mirroring writes "unit/display". */
    bool displayMirrorGuard = false;
    /** Display chosen on DISPLAY and not yet delivered; -1 when none. */
    int pendingDisplayChoice = -1;

    ScopSettingsSection scopSection;
    SpecSettingsSection specFreqSection, specMapSection;
    CorrSettingsSection corrPhaseSection, corrSignedSection, corrFreqSection;
    LvlsSettingsSection lvlsSection;

    /** MAIN, ANIM, FREQ, MAP, CORR, LVLS, SCOP. */
    std::array<std::unique_ptr<SettingsRow>, 7> rows;
    /** Parent of every tile until the layout moves it into a row, and of the rows. */
    juce::Component rowsHolder;

    /** A viewport that scrolls only from code: no scroll bars, no wheel, no keyboard focus; it
        reports every change of its visible area. */
    class CodeScrolledViewport : public juce::Viewport
    {
    public:
        CodeScrolledViewport();
        std::function<void()> onVisibleAreaChanged;
        void visibleAreaChanged (const juce::Rectangle<int>&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    };

    /** The panel's vertical viewport. */
    class PanelViewport : public CodeScrolledViewport
    {
    };

    PanelViewport panelViewport;

    //==============================================================================
    /** [message thread] Replaces extraControls and configures each non-null entry. */
    void setExtraControls (const juce::Array<juce::Component*>& controls);

    /** [message thread] Square style, host-slot strip and pinning for one control; null is ignored. */
    void configureControl (juce::Component* control);
    /** [message thread] Mirrors outside state into the tiles; lays out when tile visibility changed. */
    void refreshExternalState();
    /** [message thread] Stores the page and the trimmed, upper-cased title; true (and a refresh
        and a layout) when either changed. */
    bool setAnalyzerContext (wek::AnalyzerPage page, const juce::String& title);
    /** [message thread] Adopts an editor button into MAIN slot 0..3. */
    void attachMainControl (ControlButton& button, int slot, bool mayBePinned);
    /** [message thread] Shows the animation settings as the ANIM row. */
    void attachAnimationContent (AnimationSettingsPanel& content);
    /** [message thread] Ends the search and closes every open value editor without committing. */
    void dismissParameterEditors();
    /** [message thread] Closes every open value editor of the value tiles and boxes anywhere below
        root without committing, and cancels their running gestures. */
    static void dismissParameterEditorsIn (juce::Component& root);
    /** [message thread] "007: Bass"; the name alone for numbers below 1. */
    void setTrackInfo (int trackNumber, const juce::String& name);
    /** [message thread] "wek.settings.alwaysOnTop" (false when absent). */
    bool isAlwaysOnTopRequested() const;
    /** [message thread] Keeps crossover index (0..4) between its active neighbours, 1 apart. */
    void constrainFrequency (unsigned int index);

    /** [message thread] The registered controls with each row replaced by the tiles it holds now. */
    juce::Array<juce::Component*> settingsControls() const;

    /** [message thread] The text the search box shows while idle. */
    const juce::String& getTrackInfo() const noexcept { return trackInfo; }
    wek::AnalyzerPage getCurrentPage() const noexcept { return currentPage; }
    const juce::String& getContextTitle() const noexcept { return contextTitle; }

    /** Where the MODE tile's action reaches offline analysis. The panel fills them with the
        processor's own; tests put counting fakes in their place. */
    struct OfflineRoutes
    {
        /** Re-reads the active REAPER bridge's catalogue. */
        std::function<void (bool force)> updateCatalogue;
        /** Copies the catalogue into the processor's sources. */
        std::function<void()> syncSources;
        /** Stops every offline worker that exists. */
        std::function<void()> cancelWorkers;
    };
    OfflineRoutes offlineRoutes;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void componentBeingDeleted (juce::Component&) override;

    // Construction steps.
    void wireMainTiles();
    void wireSections();
    void registerSectionTiles();
    void wireChoiceAndHoldTiles();
    void fixBindings();

    // Tile actions.
    void alwaysOnTopClicked();
    void freezeClicked();
    void stepWindowWidth (int direction);
    void windowWidthChanged();
    void stepTake();
    void takeChanged();
    void modeChanged();
    void displayChangedByUser();
    void deliverDisplayChoice (int choice);
    void crossoverCountChanged();
    void normalizeAllClicked (bool on);
    void timeBaseChanged();
    void levelsVisibilityClicked (const juce::String& visibilityId);

    // Layout.
    void layOutSectionRow (int sectionIndex, juce::Array<juce::Component*>& remaining, int innerWidth);

    // Pinning and mirroring.
    juce::String pinPropertyName (juce::Component& control) const;
    bool isPinned (juce::Component& control) const;
    void togglePin (juce::Component& control);
    /** The parameter sync of a toggling button: its toggle state from the parameter it names. */
    void syncToggleFromParameter (ControlButton& button);

    bool isOfflineModeActive() const;
    /** Paused flag of the engine behind the current page; none for the scope, whose freeze is
        its view's. */
    std::optional<bool> isPageEnginePaused() const;
    /** The parameter's plain value read from the parameter object (current also inside its own
        change notification, when the raw atomic may still hold the old value); fallback when missing. */
    double plainValue (const char* id, double fallback) const;
    bool parameterAtLeastHalf (const char* id) const;
    int crossoverCount() const;

    /** Forwards the MAIN tiles' and the sections' reports to the owner callbacks above. */
    SectionCallbacks mainCallbacks;
    wek::AnalyzerPage currentPage = wek::AnalyzerPage::spectrum;
    juce::String contextTitle { "FREQ" };
    bool crossoverGuard = false;
    /** Bit k: crossover k is still to be ordered (it changed while the panel was ordering). */
    unsigned int crossoversToOrder = 0;
    /** [message thread] constrainFrequency's work for one crossover, with the guard set. */
    void orderCrossover (unsigned int index);
    /** Set while a level group's visibility is written back on; its button reports that write as
        a click of its own, which must not run the action again. */
    bool levelsVisibilityGuard = false;
    std::vector<bool> visibilityBits;
    juce::String trackInfo;

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE (SettingsPanel)
};

/** One titled row: a scroll tile at the left and a horizontal viewport over the tile strip. */
class SettingsPanel::SettingsRow : public juce::Component
{
public:
    explicit SettingsRow (const juce::String& title);
    ~SettingsRow() override;

    /** The tile strip. */
    class Content : public juce::Component
    {
    public:
        Content();
        /** Width of the laid-out tiles, in px. */
        int laidOutWidth = 0;
        /** Filled white: the MAIN row's separator before the OSC section. */
        juce::Rectangle<int> separator;
        void paint (juce::Graphics&) override;
    };

    /** The row's horizontal viewport. */
    class RowViewport : public CodeScrolledViewport
    {
    };

    RowViewport viewport;
    Content content;
    /** The horizontal scroll position as a fraction 0..1. */
    juce::Slider scrollSlider;
    wek::ui::NumericValueBox scrollBox { scrollSlider };

    /** [message thread] Places the row and its parts; content width in px. */
    void layoutRow (juce::Rectangle<int> bounds, int contentWidth);
    /** [message thread] Mirrors the scroll position into the scroll tile. */
    void syncPosition();

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** Wheel steps to the scroll value: the change of the slider value for a wheel delta d over
        a scroll tile w px wide (Shift: a tenth). Zero when the tile is too narrow to scroll by. */
    static double wheelStep (float delta, int tileWidth, bool fine) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE (SettingsRow)
};
} // namespace wek::settings

using wek::settings::SettingsPanel;
