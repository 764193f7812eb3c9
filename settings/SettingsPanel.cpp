/*
 * Builds the settings panel: a code-scrolled viewport over rowsHolder, which holds the MAIN tiles,
 * every section's tiles, the SPLIT tiles and seven titled rows, plus a search box whose results
 * come from those rows. The constructor works in order: it forwards the callbacks, wires the main
 * tiles and the sections, registers the section tiles, pins bindings, wires choice and hold tiles,
 * adds the SPLIT tiles, configures every child, orders the crossovers and creates the rows, then
 * starts a timer. Tile and section gestures reach the owner through the panel's std::function
 * hooks. constrainFrequency and orderCrossover keep each active SPLIT parameter strictly between
 * its active neighbours.
 */
#include "settings/SettingsPanel.h"

#include "editor/Animation.h"
#include "settings/SettingsValueFormats.h"
#include "ui/Palette.h"
#include "ui/UiEnvironment.h"

#include <utility>

namespace wek::settings
{
namespace
{
// Each lambda holds the panel and looks up its hook when called, so the owner can set the hooks
// after this wiring. An unset hook makes the gesture a no-op.
void forwardTo (SectionCallbacks& callbacks, SettingsPanel& panel)
{
    callbacks.onChoiceRequest = [&panel] (ParameterControl& control)
    {
        if (panel.onChoiceRequest)
            panel.onChoiceRequest (control);
    };
    callbacks.onResetRequest = [&panel] (ParameterControl& control)
    {
        if (panel.onResetRequest)
            panel.onResetRequest (control);
    };
    callbacks.onTextEditorFocus = [&panel] (bool focused)
    {
        if (panel.onTextEditorFocus)
            panel.onTextEditorFocus (focused);
    };
    callbacks.onViewSettingsChanged = [&panel]
    {
        if (panel.onViewSettingsChanged)
            panel.onViewSettingsChanged();
    };
}

void makeActionTile (ControlButton& button)
{
    makeSquare (button, false);
    // The rail is drawn although a click does not toggle.
    button.showsToggleState = true;
}
} // namespace

SettingsPanel::CodeScrolledViewport::CodeScrolledViewport()
{
    // No scroll bars and no focus: scrolling is done from code and reported through
    // onVisibleAreaChanged.
    setScrollBarsShown (false, false, false, false);
    setWantsKeyboardFocus (false);
}

void SettingsPanel::CodeScrolledViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (onVisibleAreaChanged)
        onVisibleAreaChanged();
}

SettingsPanel::SettingsPanel (PluginProcessor& p)
    : processor (p),
      scopeSwitches (p),
      compensationControl (p.parameters, "unit/compensation", "COMPEN\nSATION", formatCompensation),
      modeControl (p.parameters, "mode", "MODE", formatMainMode),
      displayControl (p.parameters, "unit/display", "DISPLAY", formatDisplay),
      corrModeControl (p.parameters, "corr/mode", "MODE", formatCorrelationMode),
      screensaverControl (p.parameters, "screensaver", "SCREEN\nSAVER", formatScreensaver),
      dockSizeControl (p.parameters, "unit/main/dock-count", "DOCK\nSIZE", formatDockSize),
      oscPanel (p),
      scopSection (p),
      specFreqSection (p, false),
      specMapSection (p, true),
      corrPhaseSection (p, 0),
      corrSignedSection (p, 2),
      corrFreqSection (p, 1),
      lvlsSection (p)
{
    // Offline routes call into the processor only when invoked.
    offlineRoutes.updateCatalogue = [this] (bool force) { processor.getActiveReaperBridge().updateCatalogue (force); };
    offlineRoutes.syncSources = [this] { processor.syncOfflineAnalysisSources(); };
    offlineRoutes.cancelWorkers = [this] { processor.cancelOfflineWorkers(); };

    for (auto* component : std::initializer_list<juce::Component*> { this, &rowsHolder, &panelViewport })
        component->getProperties().set ("emptyEditorBackground", true);
    setOpaque (true);

    panelViewport.setViewedComponent (&rowsHolder, false);
    panelViewport.onVisibleAreaChanged = [this]
    {
        if (onViewChanged)
            onViewChanged();
    };
    addAndMakeVisible (panelViewport);
    addAndMakeVisible (searchBox);

    searchBox.onLayoutChanged = [this] { resized(); };
    searchBox.onEditingChanged = [this] (bool editing)
    {
        if (onTextEditorFocus)
            onTextEditorFocus (editing);
    };
    searchBox.onChoose = [this] (wek::ui::SettingsSearch::Result result)
    {
        if (onSearchResult)
            onSearchResult (std::move (result));
    };
    // Results are rebuilt on every query. Each row gives one entry that points at its scroll box,
    // followed by the controls of its visible children, skipping any of zero width or height. The
    // owner's extra results come last. Rows are still null until the end of the constructor, hence
    // the check.
    searchBox.resultsProvider = [this]
    {
        using Search = wek::ui::SettingsSearch;
        std::vector<Search::Result> results;
        for (auto& row : rows)
        {
            if (row == nullptr)
                continue;
            const auto title = row->getName();
            results.push_back ({ title, title, &row->scrollBox, Search::Page::panel, false });
            for (auto* child : row->content.getChildren())
                if (child->getWidth() > 0 && child->getHeight() > 0)
                    Search::appendControls (results, *child, title, Search::Page::panel);
        }
        if (extraSearchResults)
            extraSearchResults (results);
        return results;
    };

    setTrackInfo (processor.getOfflineTrackNumber(), processor.getOfflineTrackName());

    // The order matters: fixBindings scans the children added by the two calls before it, and the
    // SPLIT tiles are added only afterwards, so they are not pinned and keep following their IDs.
    forwardTo (mainCallbacks, *this);
    wireMainTiles();
    wireSections();
    registerSectionTiles();
    fixBindings();
    wireChoiceAndHoldTiles();

    for (auto* tile : scopSection.crossoverTiles())
        rowsHolder.addAndMakeVisible (tile);

    // Runs before the rows are created, so the SettingsRow components themselves are not
    // configured here.
    for (auto* child : rowsHolder.getChildren())
        configureControl (child);

    for (auto* button : { &alwaysOnTopButton, &slotsButton, &snapshotsButton })
        button->setSlotIndicatorVisible (false);
    windowWidthBox.setSlotIndicatorVisible (false);

    // Orders each crossover once the bindings are final; orderCrossover skips any index at or
    // above the count.
    for (int i = 0; i < crossoverCount(); ++i)
        constrainFrequency ((unsigned int) i);

    // One title per row, in the rows array's order.
    const char* const titles[] = { "MAIN", "ANIM", "FREQ", "MAP", "CORR", "LVLS", "SCOP" };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        rows[i] = std::make_unique<SettingsRow> (titles[i]);
        rowsHolder.addAndMakeVisible (*rows[i]);
    }

    refreshExternalState();
    rowsHolder.addMouseListener (this, true);
    // 1000 / 15 is 66 ms, roughly 15 refreshes per second.
    wek::ui::uiEnvironment().startTimer (*this, 1000 / 15);
}

SettingsPanel::~SettingsPanel()
{
    // The timer is stopped first, so refreshExternalState cannot run during teardown.
    wek::ui::uiEnvironment().stopTimer (*this);
    for (auto* control : extraControls)
        if (control != nullptr)
            control->removeComponentListener (this);
    rowsHolder.removeMouseListener (this);
    // The viewport lets go of rowsHolder without deleting it.
    panelViewport.setViewedComponent (nullptr, false);
    // Adopted and attached components belong to the editor: hand them back before the rows go.
    for (auto& slot : mainSlots)
        if (auto* button = slot.getComponent())
            if (auto* parent = button->getParentComponent())
                parent->removeChildComponent (button);
    // The animation content belongs to the editor too and is removed from its parent rather than
    // destroyed with it.
    if (animationContent != nullptr)
        if (auto* parent = animationContent->getParentComponent())
            parent->removeChildComponent (animationContent);
}

void SettingsPanel::wireMainTiles()
{
    makeSquare (freezeButton, true);
    makeSquare (alwaysOnTopButton, true);
    rowsHolder.addAndMakeVisible (freezeButton);
    rowsHolder.addAndMakeVisible (alwaysOnTopButton);
    alwaysOnTopButton.onClick = [this] { alwaysOnTopClicked(); };
    freezeButton.onClick = [this] { freezeClicked(); };

    rowsHolder.addAndMakeVisible (overallFullBox);
    rowsHolder.addAndMakeVisible (clearBox);

    makeSquare (compensationControl);
    rowsHolder.addAndMakeVisible (compensationControl);
    compensationControl.setFixedBinding();
    makeSquare (screensaverControl);
    rowsHolder.addAndMakeVisible (screensaverControl);

    // 2..12 in steps of 1 gives 11 positions, matching setStepCount (11); 6 is both the start
    // value and the double-click value.
    windowWidthSlider.setRange (2.0, 12.0, 1.0);
    windowWidthSlider.setDoubleClickReturnValue (true, 6.0);
    windowWidthSlider.setValue (6.0, juce::dontSendNotification);
    windowWidthBox.setSquareStyle ([] { return juce::String ("WINDOW\nWIDTH"); });
    windowWidthBox.setStepCount (11);
    windowWidthBox.setSlotIndicatorVisible (false);
    windowWidthBox.setName ("settings.window-width");
    windowWidthBox.valueText = [this] { return formatIntegerValue (windowWidthSlider.getValue()); };
    windowWidthBox.onStep = [this] (int direction) { stepWindowWidth (direction); };
    windowWidthBox.onReset = [this] { windowWidthSlider.setValue (6.0, juce::sendNotificationSync); };
    windowWidthSlider.onValueChange = [this] { windowWidthChanged(); };
    rowsHolder.addAndMakeVisible (windowWidthBox);

    makeSquare (dockSizeControl);
    // The dock size rail has 16 positions.
    dockSizeControl.configuredSteps = 16;
    rowsHolder.addAndMakeVisible (dockSizeControl);
    dockSizeControl.setFixedBinding();

    rowsHolder.addAndMakeVisible (oscPanel);
    oscPanel.onEditingChanged = [this] (bool editing)
    {
        if (onTextEditorFocus)
            onTextEditorFocus (editing);
    };

    makeActionTile (slotsButton);
    makeActionTile (snapshotsButton);
    rowsHolder.addAndMakeVisible (slotsButton);
    rowsHolder.addAndMakeVisible (snapshotsButton);
    slotsButton.onClick = [this]
    {
        if (onShowSlots)
            onShowSlots();
    };
    snapshotsButton.onClick = [this]
    {
        if (onShowSnapshots)
            onShowSnapshots();
    };
    screensaverControl.setFixedBinding();

    makeSquare (modeControl);
    makeSquare (displayControl);
    makeSquare (corrModeControl);
    rowsHolder.addAndMakeVisible (modeControl);
    rowsHolder.addAndMakeVisible (displayControl);

    takeSlider.setRange (1.0, 2.0, 1.0);
    // Position 2 means the processor keeps the second offline take and 1 means it does not.
    takeSlider.setValue (processor.offlineKeepSecondTake.load() ? 2.0 : 1.0, juce::dontSendNotification);
    takeBox.setSquareStyle ([] { return juce::String ("TAKE"); });
    takeBox.setSlotIndicatorVisible (false);
    // Two rail positions make the box stepped, which also keeps its type-in editor shut.
    takeBox.setStepCount (2);
    takeBox.setName ("settings.take");
    // TAKE cannot be put in the dock.
    takeBox.getProperties().set ("dockAllowed", false);
    takeBox.valueText = [this] { return formatIntegerValue (takeSlider.getValue()); };
    takeBox.onStep = [this] (int) { stepTake(); };
    // A second guard: if a type-in editor opens anyway, it is closed at once.
    takeBox.onEditorVisibilityChanged = [this] (bool shown)
    {
        if (shown)
            takeBox.hideEditor (true);
    };
    takeSlider.onValueChange = [this] { takeChanged(); };
    rowsHolder.addAndMakeVisible (takeBox);
    rowsHolder.addAndMakeVisible (corrModeControl);

    // These are pinned here and pinned again by fixBindings. corrModeControl has a "corr/" ID, so
    // it keeps following the mode.
    modeControl.setFixedBinding();
    displayControl.setFixedBinding();
    modeControl.onValueChange = [this] { modeChanged(); };
    // DISPLAY reacts to onDiscreteChange rather than to every value change.
    displayControl.onDiscreteChange = [this] { displayChangedByUser(); };
}

void SettingsPanel::wireSections()
{
    // All seven sections share the panel's hooks through forwardTo.
    for (auto* callbacks : { &scopSection.callbacks, &specFreqSection.callbacks, &specMapSection.callbacks,
                             &corrPhaseSection.callbacks, &corrSignedSection.callbacks, &corrFreqSection.callbacks,
                             &lvlsSection.callbacks })
        forwardTo (*callbacks, *this);

    scopSection.onScopeSlopeChanged = [this]
    {
        if (onScopeSlopeChanged)
            onScopeSlopeChanged();
    };
    scopSection.onCrossoverCountChanged = [this] { crossoverCountChanged(); };
    scopSection.onCrossoverChanged = [this] (int index) { constrainFrequency ((unsigned int) index); };
    scopSection.onBandLayoutChanged = [this]
    {
        if (onBandLayoutChanged)
            onBandLayoutChanged();
    };
    scopSection.onNormalizeAllChanged = [this] (bool on) { normalizeAllClicked (on); };
    scopSection.onTimeBaseChanged = [this] { timeBaseChanged(); };
    // Time-base flips from SCOP and from MAP go to the same handler.
    specMapSection.onTimeBaseChanged = [this] { timeBaseChanged(); };
    lvlsSection.onVisibilityClicked = [this] (const juce::String& id) { levelsVisibilityClicked (id); };
}

void SettingsPanel::registerSectionTiles()
{
    // Tiles are added in section order: scope, spectrum frequency, map, the three correlation
    // sections, then levels.
    const auto all = concatenated (scopSection.tiles(), specFreqSection.tiles(), specMapSection.tiles(),
                                   corrPhaseSection.tiles(), corrSignedSection.tiles(), corrFreqSection.tiles(),
                                   lvlsSection.tiles());
    for (auto* tile : all)
        rowsHolder.addAndMakeVisible (tile);
}

// Only direct children of rowsHolder are checked, so the animation panel's nested tiles are not
// touched. At this point the SPLIT tiles have not been added yet.
void SettingsPanel::fixBindings()
{
    // Scope and levels settings exist once; the spectrum and correlation tiles keep following the
    // selected view and mode.
    for (auto* child : rowsHolder.getChildren())
        if (auto* control = dynamic_cast<ParameterControl*> (child))
            if (! control->getBaseParameterId().startsWith ("spec/") && ! control->getBaseParameterId().startsWith ("corr/"))
                control->setFixedBinding();
}

void SettingsPanel::wireChoiceAndHoldTiles()
{
    // Of the main tiles, only DISPLAY and correlation MODE open choice requests, and only DOCK
    // SIZE and COMPENSATION get hold and focus wiring.
    wireChoice (displayControl, mainCallbacks);
    wireChoice (corrModeControl, mainCallbacks);
    for (auto* tile : { &dockSizeControl, &compensationControl })
        wireHoldAndFocus (*tile, mainCallbacks);
}

//==============================================================================
void SettingsPanel::setExtraControls (const juce::Array<juce::Component*>& controls)
{
    // The listener is removed from the old list before it is replaced; null entries are skipped.
    for (auto* control : extraControls)
        if (control != nullptr)
            control->removeComponentListener (this);
    extraControls = controls;
    for (auto* control : extraControls)
        if (control != nullptr)
            control->addComponentListener (this);
    for (auto* control : extraControls)
        configureControl (control);
}

bool SettingsPanel::setAnalyzerContext (wek::AnalyzerPage page, const juce::String& title)
{
    // For example, " scop " becomes "SCOP". If neither the page nor the title changed, nothing is
    // refreshed or laid out again and the result is false.
    const auto cleaned = title.trim().toUpperCase();
    if (page == currentPage && cleaned == contextTitle)
        return false;
    currentPage = page;
    contextTitle = cleaned;
    refreshExternalState();
    resized();
    return true;
}

void SettingsPanel::attachMainControl (ControlButton& button, int slot, bool mayBePinned)
{
    // A slot outside mainSlots is ignored.
    if (! juce::isPositiveAndBelow (slot, (int) mainSlots.size()))
        return;
    mainSlots[(size_t) slot] = &button;
    rowsHolder.addAndMakeVisible (button);
    // A button that may be pinned goes through configureControl; any other button loses its
    // marking and docking hooks.
    if (mayBePinned)
        configureControl (&button);
    else
    {
        button.setSquareStyle (true);
        button.setSlotIndicatorVisible (false);
        button.isMarked = nullptr;
        button.onToggleMark = nullptr;
        button.getProperties().set ("dockAllowed", false);
        button.getProperties().remove ("dockSelectionKey");
    }
    resized();
}

void SettingsPanel::attachAnimationContent (AnimationSettingsPanel& content)
{
    // Previous content is taken out of its parent before the new content is attached.
    if (animationContent != nullptr)
    {
        if (auto* parent = animationContent->getParentComponent())
            parent->removeChildComponent (animationContent);
        animationContent = nullptr;
        resized();
    }

    animationContent = &content;
    rowsHolder.addAndMakeVisible (content);
    content.onChoiceRequested = [this] (ParameterControl& control)
    {
        if (onChoiceRequest)
            onChoiceRequest (control);
    };
    content.onResetRequested = [this] (ParameterControl& control)
    {
        if (onResetRequest)
            onResetRequest (control);
    };
    for (const auto& tile : content.getControls())
        configureControl (tile.get());
    resized();
}

void SettingsPanel::dismissParameterEditors()
{
    searchBox.finishEdit();
    oscPanel.finishEdit (false);
    dismissParameterEditorsIn (*this);
}

void SettingsPanel::dismissParameterEditorsIn (juce::Component& root)
{
    // Tiles sit at different depths (rows, the animation panel's tiles one level further down), so
    // every descendant is looked at; the boxes are gathered first because closing an editor
    // changes the children of its box.
    juce::Array<wek::ui::NumericValueBox*> boxes;
    // The recursion stops at a ParameterControl or a NumericValueBox and does not descend into
    // them.
    std::function<void (juce::Component&)> gather = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (auto* control = dynamic_cast<ParameterControl*> (child))
                boxes.add (&control->getValueBox());
            else if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (child))
                boxes.add (box);
            else
                gather (*child);
    };
    gather (root);
    // The gesture is cancelled before the editor is closed.
    for (auto* box : boxes)
    {
        box->cancelGesture();
        box->hideEditor (true);
    }
}

void SettingsPanel::setTrackInfo (int trackNumber, const juce::String& name)
{
    // For example, track 7 named "Bass" becomes "007: Bass"; a track number below 1 shows the name
    // alone.
    const auto text = trackNumber < 1 ? name : juce::String (trackNumber).paddedLeft ('0', 3) + ": " + name;
    if (text == trackInfo)
        return;
    trackInfo = text;
    searchBox.idleText = text;
    // The idle text is not repainted while the search box is being edited.
    if (! searchBox.isEditing())
        searchBox.repaint();
}

bool SettingsPanel::isAlwaysOnTopRequested() const
{
    // Read from a property of the parameter state tree; false when the property is absent.
    return (bool) processor.parameters.state.getProperty ("wek.settings.alwaysOnTop", false);
}

void SettingsPanel::constrainFrequency (unsigned int index)
{
    // Only indices 0..4 exist.
    if (index >= 5)
        return;

    // A crossover can change again between the write that orders it and that write's
    // notification (the host's own copy of the value it moved arrives with an audio block), and
    // the tile then hears the new value inside this call: it is ordered after the current one,
    // not dropped, or it would stay out of order with the tile already showing it.
    crossoversToOrder |= 1u << index;
    // A nested call only marks its index; the outer loop below picks it up.
    if (crossoverGuard)
        return;

    const juce::ScopedValueSetter<bool> guard (crossoverGuard, true);
    // Ordering a crossover writes it, and that write is heard here once more: a second pass finds
    // it in order. Later passes only follow changes from outside, which end.
    constexpr int maxPasses = 8;
    // Example: moving SPLIT-2 below SPLIT-1 orders index 1 in pass 1. That write notifies, marking
    // index 1 again, and pass 2 finds it in order and stops. Eight passes at most.
    for (int pass = 0; pass < maxPasses && crossoversToOrder != 0; ++pass)
    {
        // The marks are cleared before processing, so marks set during this pass go to the next
        // one.
        const auto pending = std::exchange (crossoversToOrder, 0u);
        for (unsigned int i = 0; i < 5; ++i)
            if ((pending & (1u << i)) != 0)
                orderCrossover (i);
    }
    // Marks still left after the last pass are dropped.
    crossoversToOrder = 0;
}

void SettingsPanel::orderCrossover (unsigned int index)
{
    // Indices at or above the count are not ordered; orderCrossover leaves them unchanged.
    const auto count = crossoverCount();
    if ((int) index >= count)
        return;

    // The parameters, not the tiles' sliders: a tile's slider learns its parameter's value only
    // through the attachment, which a host that builds the editor off its message thread delivers
    // later, so a slider can still read 0 while its parameter holds the crossover.
    const auto parameterAt = [this] (unsigned int i)
    {
        auto& tile = *scopSection.crossovers[i];
        // The binding is refreshed before reading, so the parameter pointer matches the tile's
        // current ID.
        tile.refreshBinding();
        return tile.getParameter();
    };
    const auto valueOf = [] (const juce::RangedAudioParameter& parameter)
    { return (double) parameter.convertFrom0to1 (parameter.getValue()); };

    auto* parameter = parameterAt (index);
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();

    // Example with a range of 20..20000: SPLIT-1 at 200, SPLIT-3 at 1000 and SPLIT-2 at 150 give
    // lo 201, hi 999, so SPLIT-2 becomes 201. If the neighbours leave no gap, for instance both at
    // 500, lo 501 beats hi 499.
    double lo = range.start;
    if (index > 0)
        if (auto* lower = parameterAt (index - 1))
            lo = valueOf (*lower) + 1.0;
    // The highest active crossover is bounded by the range end, not by an inactive tile above it.
    double hi = range.end;
    if ((int) index + 1 < count)
        if (auto* upper = parameterAt (index + 1))
            hi = valueOf (*upper) - 1.0;

    const auto value = valueOf (*parameter);
    const auto constrained = value < lo ? lo : juce::jmin (value, juce::jmax (hi, lo));
    // An ordered crossover stays exactly as it is; a re-ordered one is a complete gesture of its
    // own, or part of the one the user's drag of this tile holds open. Inside the parameter's own
    // change notification (a host or OSC move) the host is not told of a change made meanwhile;
    // the processor tells it the value the parameter then holds.
    if (constrained == value)
        return;
    // A gesture that is already open takes a plain write; otherwise writeInGesture handles the
    // write.
    if (processor.isGestureOpen (parameter->getParameterID()))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) constrained));
    else
        writeInGesture (parameter, (float) constrained);
}

//==============================================================================
void SettingsPanel::mouseDown (const juce::MouseEvent& event)
{
    // Ctrl-clicks and clicks while a modal component is up do not close editors.
    if (event.mods.isCtrlDown() || juce::Component::getCurrentlyModalComponent() != nullptr)
        return;
    // The mouse listener covers all descendants, so this test limits closing to clicks on the
    // panel or the rows holder background, not on tiles.
    if (event.originalComponent == this || event.originalComponent == &rowsHolder)
        dismissParameterEditors();
}

void SettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (wek::ui::square::panelBackground);
    // The 2 px frame is skipped when the owner sets externalSettingsFrame.
    if (! (bool) getProperties().getWithDefault ("externalSettingsFrame", false))
    {
        g.setColour (wek::ui::background);
        g.drawRect (getLocalBounds(), 2);
    }
}

void SettingsPanel::componentBeingDeleted (juce::Component& component)
{
    // The owner of an extra control may delete it before the panel: the dock and the search
    // must never meet it again.
    extraControls.removeAllInstancesOf (&component);
}

void SettingsPanel::timerCallback()
{
    refreshExternalState();
    const auto* mode = processor.parameters.getRawParameterValue ("corr/mode");
    // The layout is redone only when the correlation mode read here differs from shownCorrMode.
    const auto corrMode = mode != nullptr ? (int) nearestEven (mode->load()) : 0;
    if (corrMode != shownCorrMode)
        resized();
}
} // namespace wek::settings
