#pragma once

#include "ui/DesktopMouseListening.h"
#include "ui/HoverAnimation.h"
#include "ui/ResetHold.h"
#include "ui/SlotIndicator.h"
#include "ui/SquareDrag.h"
#include "ui/SquareHover.h"
#include "ui/ValueRange.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace wek::ui
{
class ValueEditor;

/** The numeric and choice control over a slider that the owner keeps (often attached to a
    parameter). Plain mode: a framed readout; a click types in, Ctrl+drag on its range marker and
    Ctrl+wheel change the value. Square tile (with a caption provider): caption, value rail, slot
    strip; a drag changes the value (axis-locked, stepped tiles wrap, cursor hidden), a click steps
    or types in, a 500 ms hold on the caption arms a reset. Every change is one begin/set/end
    gesture of the slider. Message thread only. */
class NumericValueBox : public juce::Component, private juce::Slider::Listener
{
public:
    /** The slider must outlive the box. */
    explicit NumericValueBox (juce::Slider& slider);
    ~NumericValueBox() override;

    /** Builds a stand-in for the type-in editor of a box (a test seam); when empty, which it is in
        the program, the box builds its ValueEditor. */
    using EditorFactory = std::function<std::unique_ptr<juce::Component> (NumericValueBox&)>;
    static EditorFactory& editorFactory();

    /** [message thread] A non-empty caption provider makes the box a square tile; empty makes it
        plain again. */
    void setSquareStyle (std::function<juce::String()> captionProvider);
    /** [message thread] Turns the box into a one-shot switch tile that always reads "OFF" and runs
        the action on a click, or on a drag released past the middle. */
    void setDiscreteAction (const juce::String& caption, std::function<void()> action);

    void setSlotIndicatorVisible (bool visible);
    void setBottomStripReserved (bool reserved);
    void setRangeVisible (bool visible);
    void setStepCount (int steps);
    void setDragScale (double scale);
    void setDragValuePerPixel (double valuePerPixel);
    /** [message thread] Without interaction every gesture is refused (and a running one cancelled). */
    void setInteractionEnabled (bool enabled);

    /** [message thread] Opens the type-in editor (never for a stepped box or one with steps). */
    void showEditor();
    /** [message thread] Closes the type-in editor; discard drops the typed text. */
    void hideEditor (bool discard);
    /** [message thread] Aborts any running gesture without committing (an open one-shot write
        gesture is closed). */
    void cancelGesture();
    /** [message thread] Whether range-marker gestures may act now. */
    bool canAdjust() const;
    /** [message thread] Whether the box's top edge lies inside every viewport it is scrolled in
        (the range marker straddles that edge). */
    bool isTopInsideViewports() const;
    /** [message thread] The hold zone of a square tile, in box coordinates. */
    juce::Rectangle<int> squareCaptionBounds() const;
    /** [message thread] The rail strip of a square tile (empty without a rail). */
    juce::Rectangle<int> railBounds() const;
    /** The rail's travel in px: inner width minus the thumb (may be negative on tiny tiles). */
    int railTravel() const;
    /** Whether the box is a square tile. */
    bool isSquare() const { return static_cast<bool> (captionProvider); }
    /** The caption its caption provider gives now; empty for a plain box. */
    juce::String getCaptionText() const { return captionProvider ? captionProvider() : juce::String(); }
    /** Whether the box is stepped (two or more discrete positions). */
    bool isStepped() const { return stepCount >= 2; }
    /** Whether the box is a one-shot switch tile (setDiscreteAction): a click runs its action. */
    bool runsAction() const noexcept { return discreteAction; }
    /** The open type-in editor, or null. */
    juce::Component* getEditor() const { return editor.get(); }
    /** The open type-in editor when it is the box's own ValueEditor, or null. */
    ValueEditor* getValueEditor() const;

    /** [message thread] Paints the range marker of every showing plain box below root (not inside
        a value box, an occluder or a viewport's hidden part) in root's coordinates: a 4 x 8 bar
        straddling the box's top edge, or a 12 x 12 square inside an 80 x 80 box. Windows call it
        first in their paintOverChildren. */
    static void paintRangeIndicators (juce::Graphics& g, juce::Component& root);

    std::function<void()> onPress;
    std::function<void (int)> onStep;
    std::function<void()> onReset;
    std::function<bool()> isMarked;
    std::function<void()> onToggleMark;
    std::function<juce::String()> valueText;
    std::function<void()> onClick;
    std::function<void()> onStepDragEnd;
    std::function<void (bool)> onEditorVisibilityChanged;

    /** The slot strip at the bottom of a square tile; owners bind it. */
    SlotIndicator slotIndicator;

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** Forwards presses elsewhere in the window to a plain box, so that a Ctrl press on the part of
        its range marker outside the box grabs it. */
    struct ExternalListener : juce::MouseListener
    {
        explicit ExternalListener (NumericValueBox& ownerToUse) : owner (ownerToUse) {}
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        bool accepts (const juce::MouseEvent&) const;
        NumericValueBox& owner;
    };

    bool slotIndicatorVisible = true;
    bool bottomStripReserved = false;
    double dragScale = 1.0;
    ExternalListener externalListener { *this };
    /** A plain box hears presses elsewhere from the desktop; it rests while the host hides the editor. */
    DesktopMouseListening desktopListening { *this, externalListener, true };
    std::function<juce::String()> captionProvider;
    square::Drag drag;
    square::ResetHold holdTimer { *this };
    int stepCount = 0;
    double dragValuePerPixel = 0.0;
    std::optional<square::Hover> captionHover;
    square::Hover thumbHover { *this, false };
    juce::String shownCaption;
    double captionChangedMs = 0.0;
    /** The plain readout as a white alpha mask in device pixels, already shifted. */
    juce::Image readoutImage;
    /** The upper-cased text readoutImage shows. */
    juce::String readoutText;
    /** The box's local bounds and the text area when readoutImage was made. */
    juce::Rectangle<int> readoutBounds, readoutArea;
    /** The physical pixel scale readoutImage was made at. */
    float readoutScale = 0.0f;
    /** Shift in logical px that puts the ink centre of digits on the box's middle. */
    float readoutOffset = 0.0f;
    juce::Slider& slider;
    ValueRange markerGesture;
    std::unique_ptr<juce::Component> editor;
    HoverAnimation hoverAnimation { *this, true };
    double wheelResidual = 0.0;
    double wheelLastValue = 0.0;
    bool rangeVisible = true;
    bool interactionEnabled = true;
    /** Set by setDiscreteAction. */
    bool discreteAction = false;
    bool pressed = false;
    bool marqueeRepaintPending = false;
    /** A right-button (pop-up menu) press on a square tile: its still release inside toggles the
        dock marking. */
    bool alternatePress = false;

private:
    void sliderValueChanged (juce::Slider*) override;
    bool hasRail() const { return rangeVisible || isStepped(); }
    bool hasBottomStrip() const { return slotIndicatorVisible || bottomStripReserved; }
    bool gesturesAllowed (const juce::MouseEvent&) const;
    void squareMouseDown (const juce::MouseEvent&);
    void plainMouseDown (const juce::MouseEvent&);
    void squareMouseUp (const juce::MouseEvent&);
    void plainMouseUp (const juce::MouseEvent&);
    void layOutEditor();
    void configureEditor (juce::Component&);
    /** Closes the editor; false when a callback deleted the box meanwhile. */
    bool closeEditor (bool discard);
    /** Commits typed text; false when a listener deleted the box meanwhile. */
    bool commitTypedText (const juce::String& text);
    /** Runs write (which sets the slider's value with synchronous notification) inside one gesture
        of the slider; false when a listener deleted the box meanwhile (the box's destructor, or
        its owner's through cancelGesture, has closed the gesture then, while the slider lived). */
    bool writeAsOneGesture (const std::function<void()>& write);
    void paintPlainBody (juce::Graphics&);
    void paintSquareTile (juce::Graphics&);
    void paintReadout (juce::Graphics&, float hoverAmount);
    float hoverAmount();

    /** The gesture of a one-shot write (typed commit, wheel step) while its write runs. */
    std::optional<juce::Slider::ScopedDragNotification> writeGesture;

    JUCE_DECLARE_NON_COPYABLE (NumericValueBox)
};
} // namespace wek::ui
