/*
 * Shows a list of choices as a panel over its anchor, placed so the current choice sits on the
 * anchor's centre line, fades the panel in and out, and reports the outcome to its owner. The
 * constructor builds one button row per text inside a viewport in the panel. resized places the
 * panel within an 8-pixel margin and starts the opening fade once the panel has a size, and each
 * fade tick re-applies the panel's bounds and alpha. Every way out (a chosen row, Escape, a press
 * outside the panel, a press in another top-level window, or a blocked press while modal) goes
 * through startClosing, which lets the fade run down before completeClose posts the callbacks. The
 * closing flag makes the handlers ignore input once closing has begun.
 */
#include "ui/ChoicePopup.h"

#include "platform/window/HostKeyFocus.h"
#include "ui/Palette.h"
#include "ui/UiEnvironment.h"

#include <cmath>

ChoicePopup::RowViewport::~RowViewport() = default;

// Wheel events over the rows go to the pop-up's own handler, so they scroll by whole rows.
void ChoicePopup::RowViewport::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (onWheel)
        onWheel (event, wheel);
}

ChoicePopup::OutsidePressWatch::OutsidePressWatch (ChoicePopup& p) : popup (p)
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

ChoicePopup::OutsidePressWatch::~OutsidePressWatch()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void ChoicePopup::OutsidePressWatch::mouseDown (const juce::MouseEvent& event)
{
    // A press in the pop-up's own window is the overlay's (or, where it lets the press through,
    // its modal state's) to handle.
    auto* pressed = event.originalComponent;
    // Only presses in other top-level windows close the pop-up, and only once.
    if (popup.closing || pressed == nullptr || pressed->getTopLevelComponent() == popup.getTopLevelComponent())
        return;
    popup.startClosing();
}

//==============================================================================
ChoicePopup::ChoicePopup (juce::Rectangle<int> anchorArea, const juce::StringArray& itemTexts, const std::vector<bool>& enabled,
                          int current, std::function<void (int)> choose, std::function<void()> dismiss)
    : currentIndex (current),
      anchor (anchorArea),
      items (itemTexts),
      onChoose (std::move (choose)),
      onDismiss (std::move (dismiss))
{
    getProperties().set ("preserveUnderlyingHover", true);
    setOpaque (false);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    panel.getProperties().set ("rangeIndicatorOccluder", true);
    panel.setInterceptsMouseClicks (false, true);
    panel.setAlpha (0.0f);
    addAndMakeVisible (panel);

    viewport.setScrollBarsShown (false, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    viewport.setWantsKeyboardFocus (false);
    // The viewport does not own the rows' content, so the destructor detaches it before the
    // members go.
    viewport.setViewedComponent (&rowsContent, false);
    viewport.onWheel = [this] (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) { mouseWheelMove (event, wheel); };
    panel.addAndMakeVisible (viewport);

    fade.fullTransitionMs = 80.0;
    fade.onChange = [this] { onFadeTick(); };

    for (int i = 0; i < items.size(); ++i)
    {
        auto row = std::make_unique<ControlButton> (items[i]);
        row->stateFrame = false;
        row->setToggleState (i == currentIndex, juce::dontSendNotification);
        // With no enabled flags every row is enabled; with too few flags, the rows past the end
        // are disabled.
        row->setEnabled (enabled.empty() || (i < (int) enabled.size() && enabled[(size_t) i]));
        row->onClick = [this, i] { chooseRow (i); };
        rowsContent.addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }
}

ChoicePopup::~ChoicePopup()
{
    // Cleared first so that a fade tick cannot call back into a pop-up being destroyed.
    fade.onChange = nullptr;
    viewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void ChoicePopup::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto n = (int) rows.size();
    const auto contentHeight = rowHeight * n;

    auto panelWidth = juce::jmax (1, juce::jmin (width - 16, anchor.getWidth()));
    // Below 40 pixels of height no row fits. Otherwise the rows that fit within the 8-pixel
    // margins, at most all n.
    const auto visibleRows = juce::jmin (n, height >= 40 ? (height - 16) / rowHeight : 0);
    const auto visibleHeight = juce::jmax (1, rowHeight * visibleRows);
    // Puts the current row's centre on the anchor's centre line. A current index past the end
    // counts as the last row.
    const auto currentOffset = currentIndex < 0 ? 0 : rowHeight * juce::jmin (juce::jmax (1, n) - 1, currentIndex);

    const auto wantedX = anchor.getX();
    const auto wantedY = anchor.getY() - currentOffset + anchor.getHeight() / 2 - rowHeight / 2;

    const auto availableWidth = juce::jmax (0, width - 16), availableHeight = juce::jmax (0, height - 16);
    panelWidth = juce::jmin (availableWidth, panelWidth);
    const auto panelHeight = juce::jmin (availableHeight, visibleHeight);
    const auto slackX = juce::jmax (0, availableWidth - panelWidth);
    const auto slackY = juce::jmax (0, availableHeight - visibleHeight);

    // Clamps into the margins. With width 400 and panelWidth 200, slackX is 184, so a wantedX of
    // 300 becomes 192 and the right edge lands at 392, 8 pixels from the edge.
    const auto x = wantedX < 8 ? 8 : juce::jmin (wantedX, 8 + slackX);
    const auto y = wantedY < 8 ? 8 : juce::jmin (wantedY, 8 + slackY);
    panelBounds = { x, y, panelWidth, panelHeight };

    rowsContent.setSize (panelWidth, contentHeight);
    viewport.setBounds (0, 0, panelWidth, panelHeight);
    for (int i = 0; i < n; ++i)
        rows[(size_t) i]->setBounds (0, i * rowHeight, panelWidth, juce::jmin (rowHeight, contentHeight - i * rowHeight));

    if (! opened)
    {
        // Centres the current row in the view. With 5 visible rows and current index 10, the view
        // starts at row 8, limited by the content's end.
        const auto viewY = juce::jlimit (0, juce::jmax (0, contentHeight - rowHeight * visibleRows),
                                         currentOffset - rowHeight * ((juce::jmax (1, visibleRows) - 1) / 2));
        viewport.setViewPosition (0, viewY);

        // The fade starts only once, the first time the panel gets a real size, so later resizes
        // keep its scroll position and fade.
        if (panelWidth > 0 && panelHeight > 0)
        {
            opened = true;
            fade.setExpanded (true, wek::ui::uiEnvironment().nowMs());
        }
    }

    panel.setBounds (panelBounds);
    // The alpha is rounded to 1/255 steps here. Fade ticks set it unrounded.
    panel.setAlpha ((float) (std::round (fade.value * 255.0) / 255.0));
    viewport.setBounds (0, 0, panelWidth, panelHeight);
}

void ChoicePopup::onFadeTick()
{
    panel.setBounds (panelBounds);
    panel.setAlpha ((float) fade.value);
    viewport.setBounds (0, 0, panelBounds.getWidth(), panelBounds.getHeight());
    repaint();
    // The close completes when the fade-out has stopped.
    if (closing && ! fade.running)
        completeClose();
}

//==============================================================================
void ChoicePopup::startClosing()
{
    closing = true;
    // Nothing stays blocked while the panel fades out.
    if (isCurrentlyModal (false))
        exitModalState (0);
    fade.setExpanded (false, wek::ui::uiEnvironment().nowMs());
    // If no fade runs (for instance, it never opened), the pop-up closes at once.
    if (! fade.running)
        completeClose();
}

void ChoicePopup::chooseRow (int index)
{
    if (closing)
        return;
    chosenIndex = index;
    startClosing();
}

void ChoicePopup::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getEventRelativeTo (this).position;
    // Presses on the panel belong to its rows. A press anywhere else in the pop-up's area closes
    // it.
    if (panel.getBounds().toFloat().contains (position) || closing)
        return;
    startClosing();
}

bool ChoicePopup::keyPressed (const juce::KeyPress& key)
{
    if (closing)
        return false;
    if (key == juce::KeyPress::escapeKey)
        startClosing();
    // While open, every key is consumed, and only Escape acts. While closing, keys pass on.
    return true;
}

bool ChoicePopup::hitTest (int x, int y)
{
    // While closing, presses pass through. While modal, only the panel takes them, and presses
    // elsewhere reach inputAttemptWhenModal as blocked input.
    if (closing)
        return false;
    if (isCurrentlyModal (false))
        return panelBounds.contains (x, y);
    return true;
}

void ChoicePopup::inputAttemptWhenModal()
{
    if (closing)
        return;
    // Checked below in case the pop-up is gone by then.
    const juce::Component::SafePointer<ChoicePopup> safe (this);
    // A press elsewhere makes it vanish at once, as a menu does. Hidden, it is no longer modal;
    // leaving its modal state instead would bring the window of a modal component below it to the
    // front with the keyboard focus, which a press in another window must not move there.
    setVisible (false);
    startClosing();
    // The framework offers a blocked press to the front modal component only: once this pop-up
    // is no longer modal, a type-in held modal below it decides what the press does to it.
    auto* next = juce::Component::getCurrentlyModalComponent();
    auto* pressed = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    // The press is passed on only when it landed nowhere or on something the next modal component
    // blocks.
    if (safe != nullptr && next != nullptr && next != this && (pressed == nullptr || pressed->isCurrentlyBlockedByAnotherModalComponent()))
        next->inputAttemptWhenModal();
}

void ChoicePopup::takeKeys()
{
    setWantsKeyboardFocus (true);
    // Makes the pop-up take the keyboard focus and hands it the keys through HostKeyFocus.
    wek::platform::HostKeyFocus::holdKeysWhileFocused (*this);
    wek::platform::HostKeyFocus::giveKeysTo (*this);
}

void ChoicePopup::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto position = event.getEventRelativeTo (this).position.roundToInt();
    if (! panelBounds.contains (position))
        return;

    // Positive deltaY scrolls up unless reversed. A notched deltaY of 0.25 gives -12 pixels, and
    // the fractions add up in wheelRemainder until they make a whole row.
    auto delta = wheel.isReversed ? wheel.deltaY : -wheel.deltaY;
    delta *= wheel.isSmooth ? 220.0f : 48.0f;
    wheelRemainder += delta / (float) rowHeight;

    // The cast truncates toward zero, so the remainder keeps its sign for the next event.
    const auto wholeRows = (int) wheelRemainder;
    if (wholeRows == 0)
        return;
    wheelRemainder -= (float) wholeRows;

    const auto contentHeight = rowsContent.getHeight();
    // Steps from the row boundary at or above the current position, so the view always rests on a
    // row's top edge.
    const auto newY = rowHeight * wholeRows + rowHeight * (viewport.getViewPositionY() / rowHeight);
    viewport.setViewPosition (0, juce::jlimit (0, juce::jmax (0, contentHeight - viewport.getHeight()), newY));
}

void ChoicePopup::paintOverChildren (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (panel.getBounds());

    // The outline and separators fade with the panel.
    const auto alpha = (juce::uint8) juce::jmin (255, juce::roundToInt (255.0 * fade.value));
    g.setColour (wek::ui::white.withAlpha (alpha));

    const auto b = panelBounds;
    g.fillRect (b.getX(), b.getY(), b.getWidth(), 1);
    g.fillRect (b.getX(), b.getBottom() - 1, b.getWidth(), 1);
    g.fillRect (b.getX(), b.getY(), 1, b.getHeight());
    g.fillRect (b.getRight() - 1, b.getY(), 1, b.getHeight());

    for (size_t i = 1; i < rows.size(); ++i)
    {
        // This is the row's area in pop-up coordinates, so the separators follow scrolling, and
        // the clip hides those scrolled out of the panel.
        const auto rowArea = getLocalArea (rows[i].get(), rows[i]->getLocalBounds());
        if (! rowArea.isEmpty())
            g.fillRect (b.getX(), rowArea.getY() - 1, b.getWidth(), 1);
    }
}

//==============================================================================
void ChoicePopup::completeClose()
{
    // Runs once, however many paths reach it.
    if (completed)
        return;
    completed = true;

    // The callbacks are moved out, so the pop-up holds none afterwards.
    auto choose = std::move (onChoose);
    auto dismiss = std::move (onDismiss);
    onChoose = nullptr;
    onDismiss = nullptr;
    const auto index = chosenIndex;

    // The callbacks run later from this copy: the owner may delete the pop-up in its dismiss
    // callback, and nothing here is touched afterwards.
    juce::MessageManager::callAsync ([choose = std::move (choose), dismiss = std::move (dismiss), index]
    {
        // dismiss runs first. choose runs only when a row was chosen (index 0 or above).
        if (dismiss)
            dismiss();
        if (index >= 0 && choose)
            choose (index);
    });
}
