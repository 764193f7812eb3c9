#pragma once

#include "editor/Animation.h"
#include "editor/ControlHelp.h"
#include "editor/EditorContentScale.h"
#include "editor/EdgeResizeHandle.h"
#include "editor/PaintedFrames.h"
#include "editor/EditorRules.h"
#include "editor/EditorSizeConstrainer.h"
#include "editor/WindowDragHandle.h"
#include "platform/window/HostKeyFocus.h"
#include "platform/window/WindowGeometry.h"
#include "platform/window/WindowSystemErrorGuard.h"
#include "processor/PluginProcessor.h"
#include "settings/DockScreenset.h"
#include "settings/SettingsPanel.h"
#include "settings/SettingsWindow.h"
#include "ui/ControlButton.h"
#include "views/CorrView.h"
#include "views/LvlsView.h"
#include "views/ScopView.h"
#include "views/SnapshotsWindowContent.h"
#include "views/SpecView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

/** The plug-in's editor window: the four analyzer pages (one shown at a time), the settings/status
    button, the header buttons the settings panel adopts, the snapshots content, the animation and
    the resize handles. Built anew each time the host opens the view; follows the processor on a
    15 Hz tick; everything it built dies with it. [message thread] */
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::AudioProcessorEditorARAExtension,
                     public wek::settings::DockScreensetOwner,
                     private juce::Timer
{
public:
    /** Milliseconds of a monotonic clock. */
    using Clock = std::function<double()>;

    /** Builds, wires and sizes the editor from the processor's state. clock (tests) replaces the
        high-resolution millisecond counter for the deferred size save and the animation start. */
    explicit PluginEditor (PluginProcessor& processor, Clock clock = {});
    ~PluginEditor() override;

    /** Shows a page and shows, refreshes or hides the settings window. */
    void showAnalyzerPage (wek::AnalyzerPage page, bool settingsWindowShown);
    /** Shows or hides the settings window; remembers the choice in the state. */
    void showAnalyzerSettings (bool show) override;
    bool isAnalyzerSettingsShown() const override { return settingsShown; }
    wek::settings::DockScreensetWindow* getDockScreensetWindow() override { return settingsWindow.get(); }
    /** Shows or hides the background animation. */
    void showAnimation (bool show);

    /** Sets the constrainer's limits for the page and square mode. */
    void updateResizeLimits();
    /** The minimum editor height of the page shown, in px. */
    int minimumHeightForCurrentPage() const;
    /** Mirrors the offline take availability into the settings panel's TAKE tile. */
    void refreshOfflineSelectionButtons();
    /** Mirrors the offline state into MONITOR, KEEP SECOND, REFRESH and the track info. */
    void refreshOfflineActionControls();
    /** Registers the settings window with REAPER's screensets (cheap when registered). */
    void registerDockScreenset();

    /** The tick, callable by owners that need it at once. While the host keeps the editor's window
        hidden it only watches, a few times a second, for the window to show again; the timers of
        everything the editor built rest meanwhile (ui::PausedWhileHidden). */
    void timerCallback() override;
    /** How often the tick looks whether the host shows the window again while it is hidden, in ms. */
    static constexpr int hiddenWatchIntervalMs = 200;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    /** The view hands over the host's content scale factor; the editor follows it. */
    void setScaleFactor (float newScale) override;
    void parentHierarchyChanged() override;
    void parentSizeChanged() override;

    //==============================================================================
    // Read by tests and the gallery.
    wek::AnalyzerPage getCurrentPage() const noexcept { return currentPage; }
    bool isSettingsShown() const noexcept { return settingsShown; }
    bool isSquareResize() const noexcept { return squareResize; }
    bool isScopeMinimumDeferred() const noexcept { return scopeMinimumDeferred; }
    bool isDockScreensetRegistered() const noexcept { return dockScreenset.dockScreensetRegistered; }
    SpecView& getSpecView() noexcept { return specView; }
    CorrView& getCorrView() noexcept { return corrView; }
    LvlsView& getLvlsView() noexcept { return lvlsView; }
    ScopView& getScopView() noexcept { return scopView; }
    wek::settings::SettingsPanel& getSettingsPanel() noexcept { return settingsPanel; }
    SettingsWindow* getSettingsWindow() const noexcept { return settingsWindow.get(); }
    wek::spec::SnapshotsWindowContent* getSnapshotsContent() const noexcept { return snapshotsContent.get(); }
    AnimationOverlay* getAnimationOverlay() const noexcept { return animationOverlay.get(); }
    AnimationSettingsPanel* getAnimationSettingsPanel() const noexcept { return animationSettingsPanel.get(); }
    const wek::editor::AnimationIdleStart& getIdleStart() const noexcept { return idleStart; }
    ControlButton& getSettingsButton() noexcept { return settingsButton; }
    ControlButton& getMonitorButton() noexcept { return monitorButton; }
    ControlButton& getKeepSecondButton() noexcept { return keepSecondButton; }
    ControlButton& getRefreshButton() noexcept { return refreshButton; }
    ControlButton& getAboutButton() noexcept { return aboutButton; }
    wek::WindowDragHandle& getSettingsButtonDrag() noexcept { return settingsButtonDrag; }
    bool isSizeSavePending() const noexcept { return sizeSavePending; }
    /** Whether the tick saw the host keep the editor's window hidden, and rests. */
    bool isHiddenByHost() const noexcept { return hiddenByHost; }
    const EditorContentScale& getContentScale() const noexcept { return contentScale; }

private:
    using AnalyzerPage = wek::AnalyzerPage;

    double nowMs() const;
    float rawValue (const char* id, float fallback) const noexcept;
    std::optional<float> optionalValue (const char* id) const noexcept;
    bool switchOn (const char* id) const noexcept { return rawValue (id, 0.0f) >= 0.5f; }
    wek::editor::ResizeLimits currentLimits() const;
    juce::String contextTitleFor (AnalyzerPage page) const;
    void raiseHeightToMinimum();
    void relayoutFull (juce::Component& child);
    void applyPageViewVisibility();
    void followRestoredState();
    bool followHostHiding();
    void followHostShrink();
    void followOfflineModeChange();
    void updateProgressCaption();
    void followFreezeAndScopeTiles();
    void installCallbacks();
    void setUpButtons();
    void toggleSettingsFromButton();
    void openAboutPage();
    void onRefreshClicked();
    void onMonitorClicked();
    void onKeepSecondClicked();
    void followAlwaysOnTop();
    void refreshOfflineScope();
    void relayoutViews();
    void followScopeLayout();
    void linkNormalization (bool linked);
    void chooseDisplay (int display);
    void requestChoice (ParameterControl& tile);
    void requestReset (ParameterControl& tile);
    void freeze (bool frozen);
    juce::Point<int> logicalMousePosition (const juce::MouseEvent&) const;

    /** First member, so it outlasts every window the editor's parts open and close. */
    wek::platform::WindowSystemErrorGuard windowSystemErrors;
    bool squareResize = false;
    std::uint64_t seenStateRestoreCount = 0;
    bool restoringState = false;
    bool scopeMinimumDeferred = false;
    int scopeMinimumDeferredHeight = 0;
    bool screensetRegistrationActive = false;
    wek::window_geometry::MainWindowPin mainWindowPin;
    /** Follows the host's content scale and the DPI of the display the host's window is on. */
    EditorContentScale contentScale { *this };
    PluginProcessor& processor;
    /** The settings window's REAPER screenset registration: its registered flag and name. */
    wek::settings::DockScreenset dockScreenset { processor, *this };
    ScopView scopView;
    wek::settings::SettingsPanel settingsPanel;
    SpecView specView;
    CorrView corrView;
    LvlsView lvlsView;
    ControlButton settingsButton { "UD" };
    wek::ui::ControlHelp controlHelp;
    std::unique_ptr<SettingsWindow> settingsWindow;
    std::unique_ptr<wek::spec::SnapshotsWindowContent> snapshotsContent;
    std::shared_ptr<AnimationSettings> animationSettings;
    std::unique_ptr<AnimationBackdrop> animationBackdrop;
    std::unique_ptr<AnimationOverlay> animationOverlay;
    std::unique_ptr<AnimationSettingsPanel> animationSettingsPanel;
    std::unique_ptr<wek::EditorSizeConstrainer> sizeConstrainer;
    std::unique_ptr<wek::InvisibleResizableCornerComponent> cornerHandle;
    std::unique_ptr<wek::InvisibleResizableEdgeComponent> leftEdge, topEdge, rightEdge, bottomEdge;
    ControlButton monitorButton { "MONITOR" };
    ControlButton keepSecondButton { "KEEP\nSECOND" };
    ControlButton refreshButton { "REFRESH" };
    bool lastOfflineModeActive = false;
    bool lastOfflineAvailable = false;
    bool offlineActionsRefreshed = false;
    ControlButton aboutButton { "ABOUT" };
    wek::WindowDragHandle settingsButtonDrag { *this, true };
    bool settingsButtonArmed = false;
    bool settingsButtonDragging = false;
    juce::Point<int> settingsButtonPressPosition;
    juce::Point<int> savedSize;
    juce::Point<int> pendingHostSize;
    double sizeSaveDueMs = 0.0;
    bool sizeSavePending = false;
    AnalyzerPage currentPage = AnalyzerPage::spectrum;
    bool settingsShown = false;
    /** The pause start, automatic show and suppression of the animation's idle start. */
    wek::editor::AnimationIdleStart idleStart;
    Clock clock;
    /** Set by the tick that followed a restore, read by the offline follow-up of the same tick. */
    bool tickFollowedRestore = false;
    /** Leaves the keys with the host after a click in the editor and while the pointer is over it,
        except while a text field of the plug-in is typed in (on X11 the square-resize shortcut
        reaches the editor only then, through the text field). */
    wek::platform::HostKeyFocus hostKeyFocus { *this, wek::platform::HostKeyFocus::Placement::insideHostWindow };
    /** The tick saw the host's window hidden: it watches at hiddenWatchIntervalMs and the timers of
        the editor's components are paused. */
    bool hiddenByHost = false;
    /** Counts the runs of the window's frame timer for a measuring host (editor/PaintedFrames.h). */
    juce::VBlankAttachment frameTimerRuns { this, [] { wek::editor::countFrameTimerRun(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
