/*
 * Builds the editor from the processor's state, tears it down again, and switches pages and the
 * settings window. The constructor binds the ARA editor view outside REAPER, records the restore
 * counter so the tick does not reapply a state loaded just now, adds the four page views, wires
 * the buttons, snapshots content and animation panel, shows the page held in the "module"
 * parameter and runs the tick once before starting it, then installs the constrainer and resize
 * handles and applies the saved size. showAnalyzerPage is the one path that sets page visibility,
 * the settings panel's context, the settings window and the resize limits; showAnalyzerSettings
 * stores the dock flag and goes through it. The destructor detaches callbacks into the editor
 * before the objects that hold them go.
 */
#include "editor/PluginEditor.h"

#include "editor/PaintedFrames.h"
#include "offline/EditorView.h"
#include "platform/host/HostKind.h"

namespace
{
// Boolean in the parameter state: the constructor reopens the settings window when it is true, and
// showAnalyzerSettings keeps it in step with the window.
constexpr const char* dockVisibleKey = "wek.settings.dock.visible";
// Read once in the constructor into squareResize, false when the property is absent.
constexpr const char* squareResizeKey = "ui.square-resize";

// Null when the extension holds no bound view; the constructor and destructor both check for that
// before using it.
wek::offline::EditorView* boundEditorView (juce::AudioProcessorEditorARAExtension& extension)
{
    return extension.getARAEditorView<wek::offline::EditorView>();
}
} // namespace

PluginEditor::PluginEditor (PluginProcessor& processorToUse, Clock clockToUse)
    : juce::AudioProcessorEditor (processorToUse),
      juce::AudioProcessorEditorARAExtension (&processorToUse),
      processor (processorToUse),
      scopView (processorToUse),
      settingsPanel (processorToUse),
      specView (processorToUse),
      corrView (processorToUse),
      lvlsView (processorToUse),
      animationSettings (std::make_shared<AnimationSettings>()),
      idleStart ([this] { return nowMs(); }),
      clock (std::move (clockToUse))
{
    // 1. Per-clip state follows the ARA selection, except in REAPER, which keeps its own per take.
    if (auto* view = boundEditorView (*this); view != nullptr && wek::host::currentHostKind() != wek::host::HostKind::reaper)
        view->bindProcessor (processor); // links, fills the default state once, synchronises

    // 2-4. A clip state loaded just now is already applied: the tick must not follow it up.
    seenStateRestoreCount = processor.stateRestoreCounter.load();
    squareResize = (bool) processor.parameters.state.getProperty (squareResizeKey, false);
    getProperties().set ("emptyEditorBackground", true);
    setName ("editor");

    // 5.
    addAndMakeVisible (scopView);
    addAndMakeVisible (specView);
    addAndMakeVisible (corrView);
    addAndMakeVisible (lvlsView);

    // 6-8.
    setUpButtons();

    // 9-11.
    auto content = std::make_unique<wek::spec::SnapshotsWindowContent> (specView);
    // Rows are restored before ownership moves to the member, so the tiles handed to the settings
    // panel below already show the restored state.
    content->restoreSnapshotRows();
    snapshotsContent = std::move (content);
    // The panel keeps pointers to tiles inside snapshotsContent, so the destructor clears them
    // with setExtraControls ({}) before snapshotsContent is reset.
    settingsPanel.setExtraControls ({ &snapshotsContent->row.makeSnapTile, &snapshotsContent->row.visibilityTile });
    // The panel's onTextEditorFocus may be unset, so it is tested on every call rather than
    // captured here.
    snapshotsContent->onTextEditingChanged = [this] (bool editing) {
        if (settingsPanel.onTextEditorFocus)
            settingsPanel.onTextEditorFocus (editing);
    };

    // 12-13.
    animationSettingsPanel = std::make_unique<AnimationSettingsPanel> (processor.parameters);
    animationSettingsPanel->setName ("unit.animation");
    animationSettingsPanel->onEditorShownChanged = [this] (bool shown) {
        if (settingsPanel.onTextEditorFocus)
            settingsPanel.onTextEditorFocus (shown);
    };
    settingsPanel.attachAnimationContent (*animationSettingsPanel);

    // 14.
    installCallbacks();

    // 15-16.
    showAnalyzerPage (static_cast<AnalyzerPage> (wek::editor::pageFromModule (optionalValue ("module"))), false);
    // One tick before the 15 Hz timer starts, so the editor already follows the processor before
    // its first timer run (about 67 ms later).
    timerCallback();
    startTimerHz (15);

    // 17-18.
    sizeConstrainer = std::make_unique<wek::EditorSizeConstrainer>();
    setConstrainer (sizeConstrainer.get());
    setResizable (true, false);
    leftEdge = std::make_unique<wek::InvisibleResizableEdgeComponent> (*this, 0);
    topEdge = std::make_unique<wek::InvisibleResizableEdgeComponent> (*this, 2);
    rightEdge = std::make_unique<wek::InvisibleResizableEdgeComponent> (*this, 1);
    bottomEdge = std::make_unique<wek::InvisibleResizableEdgeComponent> (*this, 3);
    cornerHandle = std::make_unique<wek::InvisibleResizableCornerComponent> (*this);
    // Always on top keeps the invisible handles above the page views added earlier, so edge and
    // corner drags reach them.
    for (juce::Component* handle : { (juce::Component*) cornerHandle.get(), (juce::Component*) leftEdge.get(), (juce::Component*) topEdge.get(),
                                     (juce::Component*) rightEdge.get(), (juce::Component*) bottomEdge.get() })
    {
        handle->setAlwaysOnTop (true);
        addAndMakeVisible (handle);
    }

    // 19. The saved size, within the limits of the page shown.
    updateResizeLimits();
    // updateResizeLimits must run first: currentLimits supplies the bounds the saved width and
    // height are clamped to.
    const auto size = wek::editor::clampSavedSize ({ processor.lastEditorWidth.load(), processor.lastEditorHeight.load() }, currentLimits());
    // Only the size changes; the position stays where the host put it.
    setBounds (getX(), getY(), size.x, size.y);

    // 20-21.
    screensetRegistrationActive = true;
    // registerDockScreenset copies screensetRegistrationActive into dockScreensetWanted, so the
    // flag must be set before the call or nothing registers.
    registerDockScreenset();
    // Creates the settings window too, since showAnalyzerSettings (true) builds it when it is
    // missing.
    if ((bool) processor.parameters.state.getProperty (dockVisibleKey, false))
        showAnalyzerSettings (true);
}

PluginEditor::~PluginEditor()
{
    // Stopped first so no tick runs while members are being torn down below.
    stopTimer();

    if (auto* view = boundEditorView (*this))
    {
        // Clip state is flushed while the processor is still bound; unbinding comes after.
        view->flushClipState (true);
        view->unbindProcessor (processor);
    }

    dockScreenset.unregister();

    // The settings window was built with a reference to *snapshotsContent, so the callback is
    // cleared and the window reset before snapshotsContent itself.
    snapshotsContent->onTextEditingChanged = nullptr;
    settingsWindow.reset();
    settingsPanel.setExtraControls ({});
    snapshotsContent.reset();

    if (animationSettingsPanel != nullptr)
        animationSettingsPanel->onEditorShownChanged = nullptr;
    // The animation content may sit inside the settings panel; it is removed from its parent and
    // the panel relaid out so the panel no longer refers to it once animationSettingsPanel is
    // reset.
    if (auto* content = settingsPanel.animationContent.getComponent())
    {
        if (auto* parent = content->getParentComponent())
            parent->removeChildComponent (content);
        settingsPanel.animationContent = nullptr;
        settingsPanel.resized();
    }
    animationSettingsPanel.reset();
    animationOverlay.reset();
    animationBackdrop.reset();

    // These listeners were added in setUpButtons; removing them stops the buttons forwarding mouse
    // events to a dying editor.
    settingsButton.removeMouseListener (this);
    aboutButton.removeMouseListener (this);
    // The constrainer member dies with the editor, so the base class is told to drop its pointer
    // to it.
    setConstrainer (nullptr);

    // A restore the editor has not applied keeps the restored size.
    if (processor.stateRestoreCounter.load() == seenStateRestoreCount && getWidth() > 0 && getHeight() > 0)
        processor.setLastEditorSize (getWidth(), getHeight());
}

//==============================================================================
void PluginEditor::showAnalyzerPage (AnalyzerPage page, bool settingsWindowShown)
{
    const auto old = currentPage;
    currentPage = page;
    processor.setAnalyzerPageState (page);

    // Only a real change notes the new page for a measuring host and recomputes the scope
    // deferral; reselecting the same page leaves both as they were.
    if (page != old)
    {
        wek::editor::notePageShown (static_cast<int> (page));
        bool deferred = false;
        // The constrainer check skips this during construction, before limits exist. Example:
        // offline scope, window 400 px high, scopeMinimumHeight 520 px gives deferred true and a
        // deferred height of 400.
        if (page == AnalyzerPage::scope && processor.isOfflineModeActive() && getConstrainer() != nullptr && getHeight() > 0)
        {
            // Entering the scope offline never grows the window: its minimum waits for the next
            // resize by the user.
            const wek::editor::ScopeRows rows { switchOn ("scop/overall-full"), processor.getScopSingleViewBand(),
                                                optionalValue ("scop/cross-count"), true };
            deferred = getHeight() < wek::editor::scopeMinimumHeight (rows);
        }
        scopeMinimumDeferred = deferred;
        // Recorded on every page change, deferred or not.
        scopeMinimumDeferredHeight = getHeight();
    }

    settingsShown = settingsWindowShown;
    settingsButton.setEnabled (true);
    settingsButton.setToggleState (settingsShown, juce::dontSendNotification);

    scopView.setVisible (page == AnalyzerPage::scope);
    specView.setVisible (page == AnalyzerPage::spectrum);
    corrView.setVisible (page == AnalyzerPage::correlation);
    lvlsView.setVisible (page == AnalyzerPage::levels);

    // The returned change flag picks refreshFor over showFor for an open settings window.
    const bool changed = settingsPanel.setAnalyzerContext (page, contextTitleFor (page));

    // The window exists only after a first showAnalyzerSettings (true); closing hides it rather
    // than destroying it.
    if (settingsWindow != nullptr)
    {
        if (! settingsShown)
            settingsWindow->hideWindow();
        else if (changed)
            settingsWindow->refreshFor (*this);
        else
            settingsWindow->showFor (*this);
    }

    // Skipped in the constructor's first call, which comes before setConstrainer; the constructor
    // updates the limits itself afterwards.
    if (getConstrainer() != nullptr)
    {
        updateResizeLimits();
        raiseHeightToMinimum();
    }

    resized();
    repaint();
}

void PluginEditor::showAnalyzerSettings (bool show)
{
    auto& state = processor.parameters.state;
    // Written only when the stored flag differs from the request.
    if ((bool) state.getProperty (dockVisibleKey, false) != show)
        state.setProperty (dockVisibleKey, show, nullptr);

    // Built lazily on the first show and kept; its close callback routes back here with false.
    if (show && settingsWindow == nullptr)
        settingsWindow = std::make_unique<SettingsWindow> (settingsPanel, *snapshotsContent, [this] { showAnalyzerSettings (false); });

    // Same page, so only the settings window part of showAnalyzerPage changes anything.
    showAnalyzerPage (currentPage, show);
}

void PluginEditor::showAnimation (bool show)
{
    if (! show)
        idleStart.noteHidden();
    // The parameter is written on both show and hide, before the layers are built or removed.
    writeScreensaverParameter (processor.parameters, show);

    // Passed to the layers as their settings action: opens settings, clears dock-only mode and
    // scrolls the panel to rows[1] when the animation content is attached.
    const auto openAnimationSettings = [this]
    {
        showAnalyzerSettings (true);
        processor.parameters.state.setProperty ("wek.dock.only", false, nullptr);
        if (settingsWindow != nullptr)
            settingsWindow->applyDockMode();
        if (settingsPanel.animationContent != nullptr)
            settingsPanel.panelViewport.setViewPosition (0, settingsPanel.rows[1]->getY());
    };
    // Returns when the layers could not be shown or when hiding; only a successful show closes an
    // open about page and raises the settings button above the layers.
    if (! showAnimationLayers (*this, animationBackdrop, animationOverlay, show, processor.parameters, animationSettings,
                               [this] { showAnimation (false); }, openAnimationSettings)
        || ! show)
        return;

    if (settingsWindow != nullptr && settingsWindow->getContent().isAboutPageShown())
        settingsWindow->getContent().closeShownPage();
    settingsButton.toFront (false);
}

void PluginEditor::registerDockScreenset()
{
    // The wanted flag mirrors screensetRegistrationActive on every call; registration is attempted
    // only while it is true.
    dockScreenset.dockScreensetWanted = screensetRegistrationActive;
    if (dockScreenset.dockScreensetWanted)
        dockScreenset.registerDockScreenset();
}

//==============================================================================
double PluginEditor::nowMs() const { return clock ? clock() : juce::Time::getMillisecondCounterHiRes(); }

// Falls back when the id names no parameter; switchOn uses fallback 0 and treats values of 0.5 and
// above as on.
float PluginEditor::rawValue (const char* id, float fallback) const noexcept
{
    if (auto* value = processor.getRawParameterValue (id))
        return value->load();
    return fallback;
}

// Unlike rawValue, tells a missing parameter apart from a stored zero.
std::optional<float> PluginEditor::optionalValue (const char* id) const noexcept
{
    if (auto* value = processor.getRawParameterValue (id))
        return value->load();
    return std::nullopt;
}

// Spectrum gives "MAP" when spec/view is on and "FREQ" otherwise; levels and scope get an empty
// title.
juce::String PluginEditor::contextTitleFor (AnalyzerPage page) const
{
    switch (page)
    {
        case AnalyzerPage::correlation:
            return corrView.getSettingsViewModeName();
        case AnalyzerPage::spectrum:
            return switchOn ("spec/view") ? "MAP" : "FREQ";
        case AnalyzerPage::levels:
        case AnalyzerPage::scope:
            break;
    }
    return {};
}
