/*
 * Lays out the settings panel above the dock, or the dock alone in dock-only mode, and shows one
 * full-size page at a time (slots, snapshots or about), which hides both while it is open. Pop-ups
 * (the choice list and the reset prompt) cover the whole content, and opening any pop-up or page
 * first closes the ones already open. A 40 Hz timer keeps the dock's invert-show state in step
 * while a page is open, calls requestFit so the window can adapt, updates the help, and drives the
 * blinking frame that navigateTo puts around a search target. Search reaches the slots and
 * snapshots pages through appendPageResults, and navigateTo opens them with the panel's callbacks
 * before it scrolls to the target.
 */
#include "settings/SettingsWindowContent.h"

#include "editor/AboutPanel.h"
#include "editor/InlineResetPrompt.h"
#include "processor/PluginProcessor.h"
#include "settings/SettingsPanel.h"
#include "settings/SlotsPanel.h"
#include "ui/ChoicePopup.h"
#include "ui/NumericValueBox.h"
#include "ui/Palette.h"
#include "ui/ParameterControl.h"
#include "views/SnapshotsWindowContent.h"

namespace
{
// Key in the processor state that holds the invert-show flag; every read here falls back to false.
const juce::Identifier invertShowKey { "wek.settings.invertShow" };

/** Whether a component and every parent up to root are visible (shown as far as root decides). */
bool visibleWithin (const juce::Component& component, const juce::Component& root)
{
    // The walk stops before root, so root's own visibility is not checked. For component == root
    // the loop does not run and isParentOf returns false, so root itself never counts as visible
    // within itself.
    for (auto* c = &component; c != nullptr && c != &root; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return root.isParentOf (&component);
}
} // namespace

SettingsWindowContent::SettingsWindowContent (PluginProcessor& processorToUse, wek::settings::SettingsPanel& panelToShow,
                                              wek::spec::SnapshotsWindowContent& snapshotsToShow)
    : dock (processorToUse, panelToShow), processor (processorToUse), panel (panelToShow), snapshots (snapshotsToShow)
{
    getProperties().set ("emptyEditorBackground", true);
    panel.getProperties().set ("externalSettingsFrame", true);
    addAndMakeVisible (panel);
    addAndMakeVisible (dock);
    // The flag is copied from the state once here; after that, invertShowChanged keeps the
    // property current.
    getProperties().set (wek::ui::square::invertShowProperty, (bool) processor.parameters.state.getProperty (invertShowKey, false));
    dock.onInvertShowChanged = [this] (bool state) { invertShowChanged (state); };
    // The content also listens to its children's mouse events, so revealTopGapCursor also sees
    // moves that land on the panel or the dock.
    addMouseListener (this, true);
    startTimerHz (40);
}

SettingsWindowContent::~SettingsWindowContent()
{
    // The timer stops first so timerCallback cannot run on half-destroyed members. Each page is
    // reset before the panel it was built around (slots, then slotsPanel; about, then aboutPanel).
    stopTimer();
    removeMouseListener (this);
    closeResetPrompt();
    choicePopup.reset();
    highlightTarget = nullptr;
    aboutPage.reset();
    snapshotsPage.reset();
    slotsPage.reset();
    slotsPanel.reset();
    aboutPanel.reset();
    dock.onInvertShowChanged = nullptr;
    // The panel is detached explicitly; the content does not own it.
    removeChildComponent (&panel);
}

//==============================================================================
void SettingsWindowContent::resized()
{
    const bool dockOnly = dock.dockOnly();
    // An open page hides both the panel and the dock; dock-only mode also hides the panel while no
    // page is open.
    panel.setVisible (! dockOnly && currentPage == nullptr);
    dock.setVisible (currentPage == nullptr);

    if (currentPage != nullptr)
    {
        currentPage->setBounds (getLocalBounds());
        currentPage->toFront (false);
    }

    if (dockOnly)
    {
        panel.setBounds ({});
        dock.setBounds (getLocalBounds());
    }
    else
    {
        // The dock takes the bottom dockRowHeight, or the whole height when the content is
        // shorter, and the panel gets whatever is left, which may be zero.
        const auto d = juce::jmin (getHeight(), dockRowHeight);
        dock.setBounds (0, getHeight() - d, getWidth(), d);
        panel.setBounds (0, 0, getWidth(), getHeight() - d);
    }

    // Pop-ups are resized to the full content again and kept above the page. Only the choice list
    // is brought forward with focus.
    for (auto* overlay : { static_cast<juce::Component*> (choicePopup.get()), static_cast<juce::Component*> (resetPrompt.get()) })
        if (overlay != nullptr)
        {
            overlay->setBounds (getLocalBounds());
            overlay->toFront (overlay == choicePopup.get());
        }
}

//==============================================================================
void SettingsWindowContent::dismissParameterEditors()
{
    panel.dismissParameterEditors();
    wek::settings::SettingsPanel::dismissParameterEditorsIn (dock);
}

void SettingsWindowContent::showPage (SettingsPage& page)
{
    // Open value editors and pop-ups are closed first so that nothing belonging to the old view
    // stays over the new page.
    dismissParameterEditors();
    closePopups();

    if (currentPage != nullptr && currentPage != &page)
    {
        // The replaced page's onHide runs (the slots page cancels a drag there) before that page
        // is hidden.
        if (currentPage->onHide)
            currentPage->onHide();
        currentPage->setVisible (false);
    }

    currentPage = &page;
    page.onBack = [this] { closeShownPage(); };
    addAndMakeVisible (page);
    resized();
    page.toFront (true);
    if (requestFit)
        requestFit();
}

void SettingsWindowContent::closeShownPage()
{
    if (currentPage == nullptr)
        return;
    // currentPage is cleared before onHide runs, so a re-entrant closeShownPage from that callback
    // returns early.
    auto* page = std::exchange (currentPage, nullptr);
    if (page->onHide)
        page->onHide();
    page->setVisible (false);
    resized();
    if (requestFit)
        requestFit();
}

wek::settings::SlotsPanel& SettingsWindowContent::searchableSlots()
{
    // The slots panel is created lazily and only once, and both search and the slots page share
    // it.
    if (slotsPanel == nullptr)
    {
        slotsPanel = std::make_unique<SlotsPanel> (*processor.hostSlots);
        slotsPanel->setSize (0, SlotsPanel::panelHeight);
        // Visible from the start: the search skips hidden trees, and it may look before the page exists.
        slotsPanel->setVisible (true);
    }
    return *slotsPanel;
}

void SettingsWindowContent::showSlotsPopup()
{
    // Dock-only mode is left first because the window has only the dock's fixed size in that mode.
    if (expandForPage)
        expandForPage();
    if (slotsPage == nullptr)
    {
        auto& slots = searchableSlots();
        slotsPage = std::make_unique<SettingsPage> (slots);
        slotsPage->onHide = [this]
        {
            if (slotsPanel != nullptr)
                slotsPanel->cancelDrag();
        };
    }
    showPage (*slotsPage);
}

void SettingsWindowContent::showSnapshotsPopup (juce::Component& content, std::function<void()> onHide)
{
    if (expandForPage)
        expandForPage();
    // The page is built only on the first call: any onHide passed on a later call is dropped, and
    // the first one stays.
    if (snapshotsPage == nullptr)
    {
        snapshotsPage = std::make_unique<SettingsPage> (content);
        snapshotsPage->onHide = std::move (onHide);
        snapshotsPage->enableInvertShow ((bool) processor.parameters.state.getProperty (invertShowKey, false));
        snapshotsPage->onInvertShow = [this] (bool state)
        {
            // The toggle writes the shared state, then the dock re-reads it.
            processor.parameters.state.setProperty (invertShowKey, state, nullptr);
            dock.syncInvertShow();
        };
    }
    showPage (*snapshotsPage);
}

void SettingsWindowContent::showAboutPage()
{
    if (expandForPage)
        expandForPage();
    if (aboutPage == nullptr)
    {
        aboutPanel = std::make_unique<AboutPanel>();
        aboutPage = std::make_unique<SettingsPage> (*aboutPanel);
        aboutPage->about = aboutPanel.get();
    }
    showPage (*aboutPage);
}

//==============================================================================
void SettingsWindowContent::closeResetPrompt()
{
    if (resetPrompt == nullptr)
        return;
    // The prompt is detached from desktop-wide mouse events before it is destroyed.
    juce::Desktop::getInstance().removeGlobalMouseListener (resetPrompt.get());
    resetPrompt.reset();
}

void SettingsWindowContent::closePopups()
{
    choicePopup.reset();
    closeResetPrompt();
}

void SettingsWindowContent::showPopup (juce::Rectangle<int> anchor, const juce::StringArray& items, int currentIndex,
                                       std::function<void (int)> chosen)
{
    // A new pop-up replaces any open pop-up or prompt.
    choicePopup.reset();
    closeResetPrompt();

    juce::Component::SafePointer<SettingsWindowContent> self (this);
    choicePopup = std::make_unique<ChoicePopup> (
        anchor, items, std::vector<bool> {}, currentIndex,
        [self, chosen = std::move (chosen)] (int index)
        {
            // Both callbacks go through the SafePointer, so a call arriving after the content is
            // gone does nothing.
            if (self != nullptr && chosen)
                chosen (index);
        },
        [self]
        {
            if (self != nullptr)
                self->choicePopup.reset();
        });
    addAndMakeVisible (*choicePopup);
    choicePopup->setBounds (getLocalBounds());
    choicePopup->toFront (false);
    // The list holds the window's keys while it is open, so that Escape reaches it.
    choicePopup->takeKeys();
}

void SettingsWindowContent::showChoicePrompt (ParameterControl& tile)
{
    // Only choice parameters that have at least one choice get a list.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tile.getParameter());
    if (choice == nullptr || choice->choices.isEmpty())
        return;

    // A square value box anchors the list to the whole tile, otherwise to the value area only, and
    // the anchor is converted to content coordinates.
    const auto area = tile.getValueBox().isSquare() ? tile.getLocalBounds() : tile.getValueBounds();
    const auto anchor = getLocalArea (&tile, area);
    // The current index is the slider value rounded, so 2.4 gives 2.
    const auto current = juce::roundToInt (tile.getSlider().getValue());

    juce::Component::SafePointer<ParameterControl> safeTile (&tile);
    showPopup (anchor, choice->choices, current, [safeTile] (int index)
    {
        if (safeTile != nullptr)
            applyChosenIndex (*safeTile, index);
    });
}

void SettingsWindowContent::applyChosenIndex (ParameterControl& tile, int index)
{
    juce::Component::SafePointer<ParameterControl> safeTile (&tile);
    // The binding is refreshed before the index is checked against the bound parameter. For
    // example, with three choices an index of 3 is rejected.
    tile.refreshBinding();
    // The binding may have moved to another copy of the setting: count its own choices.
    auto* bound = dynamic_cast<juce::AudioParameterChoice*> (tile.getParameter());
    if (bound == nullptr || index < 0 || index >= bound->choices.size())
        return;
    tile.setValueAsOneGesture ((double) index);
    // The SafePointer is checked again after the value change, so onDiscreteChange never runs on a
    // tile that no longer exists.
    if (safeTile != nullptr && safeTile->onDiscreteChange)
        safeTile->onDiscreteChange();
}

void SettingsWindowContent::showResetPrompt (ParameterControl& tile)
{
    // A tile without a caption area gets no reset prompt.
    const auto caption = tile.getCaptionBounds();
    if (caption.isEmpty())
        return;
    const auto area = getLocalArea (&tile, caption);

    choicePopup.reset();
    closeResetPrompt();

    juce::Component::SafePointer<ParameterControl> safeTile (&tile);
    juce::Component::SafePointer<SettingsWindowContent> self (this);
    resetPrompt = std::make_unique<InlineResetPrompt> (
        area, false,
        [safeTile]
        {
            if (safeTile != nullptr)
                safeTile->resetToDefault();
        },
        [self]
        {
            if (self != nullptr)
                self->closeResetPrompt();
        });
    addAndMakeVisible (*resetPrompt);
    resetPrompt->setBounds (getLocalBounds());
    resetPrompt->toFront (false);
}

//==============================================================================
void SettingsWindowContent::appendPageResults (std::vector<wek::ui::SettingsSearch::Result>& results)
{
    using Search = wek::ui::SettingsSearch;
    // Slots results are tagged with the slots page and snapshot results with the snapshots page;
    // navigateTo uses that tag to open the right page.
    Search::appendControls (results, searchableSlots(), "SLOTS", Search::Page::slots);
    Search::appendControls (results, snapshots, "SNAP SHOTS", Search::Page::snapshots);
}

void SettingsWindowContent::navigateTo (const wek::ui::SettingsSearch::Result& result)
{
    using Page = wek::ui::SettingsSearch::Page;
    // A scroll-to-top result only scrolls the panel and highlights nothing.
    if (result.scrollToTop)
    {
        panel.panelViewport.setViewPosition (0, 0);
        return;
    }

    // A weak reference is used because opening a page may delete the target, so it is checked
    // again after the page opens.
    juce::WeakReference<juce::Component> target = result.component;
    if (target == nullptr)
        return;

    if (result.page == Page::slots && panel.onShowSlots)
        panel.onShowSlots();
    else if (result.page == Page::snapshots && panel.onShowSnapshots)
        panel.onShowSnapshots();
    if (target == nullptr)
        return;

    // Every viewport between the target and the content is scrolled. Horizontally it moves only as
    // far as needed; vertically it centres the target. For example, with a view at y 0 and height
    // 200 and a target at y 300 and height 40, y becomes 300 + 20 - 100 = 220, clamped at 0.
    for (auto* parent = target->getParentComponent(); parent != nullptr && parent != this; parent = parent->getParentComponent())
    {
        auto* viewport = dynamic_cast<juce::Viewport*> (parent);
        if (viewport == nullptr || viewport->getViewedComponent() == nullptr)
            continue;
        const auto r = viewport->getViewedComponent()->getLocalArea (target.get(), target->getLocalBounds());
        const auto view = viewport->getViewArea();
        int x = view.getX();
        if (r.getX() < view.getX())
            x = r.getX();
        else if (r.getRight() > view.getRight())
            x = r.getRight() - view.getWidth();
        int y = view.getY();
        if (r.getY() < view.getY() || r.getBottom() > view.getBottom())
            y = juce::jmax (0, r.getY() + r.getHeight() / 2 - view.getHeight() / 2);
        viewport->setViewPosition (x, y);
    }

    // The highlight starts now; timerCallback repaints it and clears it after highlightMs.
    highlightTarget = target;
    highlightStartMs = juce::Time::getMillisecondCounter();
    repaint();
}

bool SettingsWindowContent::highlightFrameShown (juce::uint32 elapsedMs) noexcept
{
    // The frame shows during even blink phases only, and never at or after highlightMs.
    return elapsedMs < highlightMs && (elapsedMs / blinkPhaseMs) % 2 == 0;
}

//==============================================================================
void SettingsWindowContent::invertShowChanged (bool state)
{
    getProperties().set (wek::ui::square::invertShowProperty, state);
    if (snapshotsPage != nullptr)
    {
        snapshotsPage->invertShowToggle.setToggleState (state, juce::dontSendNotification);
        snapshotsPage->invertShowToggle.repaint();
    }
}

void SettingsWindowContent::timerCallback()
{
    // Fitting and invert-show syncing run only while the content is on screen; the help and the
    // highlight are updated either way.
    if (isShowing())
    {
        if (currentPage != nullptr)
            dock.syncInvertShow();
        if (requestFit)
            requestFit();
    }

    // Help stays active except in dock-only mode.
    help.update (*this, ! dock.dockOnly());

    if (auto* target = highlightTarget.get())
    {
        // The repaint area grows by 2 px for the frame's line width and is clipped to the content.
        const auto area = getLocalArea (target, target->getLocalBounds()).expanded (2).getIntersection (getLocalBounds());
        if (! area.isEmpty())
            repaint (area);
        // Once the time is up the highlight is cleared and its area is repainted once more to
        // erase the frame.
        if (juce::Time::getMillisecondCounter() - highlightStartMs >= highlightMs)
        {
            highlightTarget = nullptr;
            repaint (area);
        }
    }
}

//==============================================================================
void SettingsWindowContent::paint (juce::Graphics& g) { g.fillAll (wek::ui::square::panelBackground); }

void SettingsWindowContent::paintOverChildren (juce::Graphics& g)
{
    {
        // The saved state keeps the range indicators' clip and colour from reaching the frame and
        // the border.
        juce::Graphics::ScopedSaveState saved (g);
        wek::ui::NumericValueBox::paintRangeIndicators (g, *this);
    }

    if (auto* target = highlightTarget.get(); target != nullptr && visibleWithin (*target, *this)
                                              && highlightFrameShown (juce::Time::getMillisecondCounter() - highlightStartMs))
    {
        juce::Graphics::ScopedSaveState saved (g);
        // The frame is clipped to each enclosing viewport, so the part of the target scrolled out
        // of view draws nothing.
        for (auto* parent = target->getParentComponent(); parent != nullptr && parent != this; parent = parent->getParentComponent())
            if (dynamic_cast<juce::Viewport*> (parent) != nullptr)
                g.reduceClipRegion (getLocalArea (parent, parent->getLocalBounds()));
        g.setColour (wek::ui::white);
        g.drawRect (getLocalArea (target, target->getLocalBounds()), 2);
    }

    if (! dock.dockOnly())
        help.paint (g, *this);

    // The 2 px border is drawn last, over the children and the overlays.
    g.setColour (wek::ui::background);
    g.drawRect (getLocalBounds(), 2);
}

//==============================================================================
void SettingsWindowContent::revealTopGapCursor (const juce::MouseEvent& event)
{
    // The cursor is left alone in dock-only mode, while a page is open, during hidden value drags,
    // or while any button is held or a drag is running.
    if (dock.dockOnly() || currentPage != nullptr || wek::ui::hiddenValueDrags > 0
        || juce::Desktop::getInstance().getMainMouseSource().isDragging() || event.mods.isAnyMouseButtonDown())
        return;
    const auto p = event.getEventRelativeTo (this).position.roundToInt();
    // t is the panel viewport's top in content coordinates. The top gap is the strip with y from 0
    // up to t, so for t = 24 the rows 0 to 23 count, and a t of 0 or below matches nothing.
    const auto t = getLocalPoint (&panel.panelViewport, juce::Point<int>()).y;
    if (p.x >= 0 && p.x < getWidth() && p.y >= juce::jmin (t, 0) && p.y < t)
    {
        auto source = event.source;
        source.revealCursor();
        source.forceMouseCursorUpdate();
    }
}

void SettingsWindowContent::mouseMove (const juce::MouseEvent& event) { revealTopGapCursor (event); }

void SettingsWindowContent::mouseEnter (const juce::MouseEvent& event) { revealTopGapCursor (event); }
