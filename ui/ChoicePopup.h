#pragma once

#include "ui/ControlButton.h"
#include "ui/DisclosureAnimation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The list pop-up used instead of menus: a transparent overlay over a whole window with a framed
    panel of 24 px rows that fades in over an anchor, the current row on the anchor. A click on a
    row chooses it; Escape, a click elsewhere on the overlay or a press in another window of the
    program dismisses it; the result arrives asynchronously, first the dismiss callback, then
    (after a choice) the choose callback. The owner deletes the pop-up from its dismiss callback;
    the pop-up never deletes itself.

    It behaves as a menu: it takes every key that reaches it while open (while it is modal, or once
    it took the keys with takeKeys), and from the moment it starts closing it is neither modal nor
    in the way of a click. An owner that holds it modal over a modal type-in (the text editors'
    COPY/PASTE) leaves the press that dismisses it to the type-in: outside the panel the overlay
    takes no clicks, so the press lands on what lies under it; blocked there (or in another window)
    it dismisses the pop-up and is then handled by the type-in's own rules for a press elsewhere.
    Message thread only. */
class ChoicePopup : public juce::Component
{
public:
    /** Height of one row in px. */
    static constexpr int rowHeight = 24;

    ChoicePopup (juce::Rectangle<int> anchor, const juce::StringArray& items, const std::vector<bool>& enabled,
                 int currentIndex, std::function<void (int)> onChoose, std::function<void()> onDismiss);
    ~ChoicePopup() override;

    /** [message thread] Posts the result once: dismiss, then choose with the chosen row. */
    void completeClose();

    /** [message thread] Takes the keyboard focus, and its window the keys, for a pop-up that is not
        modal (Escape then reaches it); the window hands the keys back once it has gone. */
    void takeKeys();

    void mouseDown (const juce::MouseEvent&) override;
    /** [message thread] Escape dismisses; every key is taken while the pop-up is open. */
    bool keyPressed (const juce::KeyPress&) override;
    /** [message thread] Whether a point takes a click: nowhere while closing, only the panel while
        modal, else the whole overlay. */
    bool hitTest (int x, int y) override;
    /** [message thread] A press blocked by the modal pop-up dismisses it at once, then goes to the
        next modal component's rules when that blocks it too. */
    void inputAttemptWhenModal() override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** The panel's rectangle in the pop-up's coordinates. */
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    /** The row buttons, in item order. */
    const std::vector<std::unique_ptr<ControlButton>>& getRows() const noexcept { return rows; }
    /** The vertical scroll position of the rows in px. */
    int getViewY() const { return viewport.getViewPositionY(); }
    bool isClosing() const noexcept { return closing; }
    /** The fade's current opacity 0..1. */
    double getOpacity() const noexcept { return fade.value; }

    /** The viewport of the rows: wheel events go to the pop-up, never to the library's scrolling. */
    class RowViewport : public juce::Viewport
    {
    public:
        ~RowViewport() override;
        std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> onWheel;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    };

private:
    /** Dismisses the pop-up on a press in another of the program's windows. */
    struct OutsidePressWatch final : juce::MouseListener
    {
        explicit OutsidePressWatch (ChoicePopup& p);
        ~OutsidePressWatch() override;
        void mouseDown (const juce::MouseEvent&) override;
        ChoicePopup& popup;
    };

    void chooseRow (int index);
    void startClosing();
    void onFadeTick();

    float wheelRemainder = 0.0f;
    juce::Component panel;
    juce::Component rowsContent;
    RowViewport viewport;
    wek::ui::DisclosureAnimation fade;
    int currentIndex;
    int chosenIndex = -1;
    bool opened = false;
    bool completed = false;
    juce::Rectangle<int> anchor;
    juce::StringArray items;
    std::vector<std::unique_ptr<ControlButton>> rows;
    juce::Rectangle<int> panelBounds;
    std::function<void (int)> onChoose;
    std::function<void()> onDismiss;
    bool closing = false;
    OutsidePressWatch outsidePressWatch { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoicePopup)
};
