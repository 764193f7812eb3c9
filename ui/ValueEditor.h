#pragma once

#include "ui/CopyPasteTextEditor.h"
#include "ui/DesktopMouseListening.h"
#include "ui/ResetHold.h"
#include "ui/SquareDrag.h"
#include "ui/ValueRange.h"

#include <functional>

namespace wek::ui
{
class NumericValueBox;

/** The type-in editor of a NumericValueBox, placed over the box and modal while it is open (the
    box opens, configures and closes it). While it is open the box's value gestures stay alive:
    on a square tile the rail thumb drags and a 500 ms hold in the text area arms a reset; on a
    plain box the range marker drags without Ctrl, also from the part above the box. Any other
    press in the plug-in's windows runs onDismiss (a press on empty background as it arrives, one
    on another control before that control gets it). Message thread only. */
class ValueEditor : public CopyPasteTextEditor, private juce::Slider::Listener
{
public:
    ValueEditor();
    ~ValueEditor() override;

    /** [message thread] Listens to a new slider (the previous one is left if it still exists); the
        thumb and marker gestures change it; valueText replaces the editor's text after a gesture
        (empty: the slider's text for its value). */
    void setNumericControl (juce::Slider* slider, std::function<juce::String()> valueText);

    /** [message thread] The owner box's bounds in editor coordinates while the box exists, else
        the editor's local bounds. */
    juce::Rectangle<int> gestureArea() const;
    /** [message thread] The local bounds less the border. */
    juce::Rectangle<int> textArea() const;
    /** [message thread] Whether a thumb drag or marker gesture is live. */
    bool isGestureLive() const { return thumbDrag.isLive() || markerGesture.isLive(); }
    /** [message thread] The slider of the gestures, or null once it is gone. */
    juce::Slider* getNumericControl() const;

    /** Run by a press on empty background; the box commits unless the text is blank. */
    std::function<void()> onDismiss;
    /** The square tile's reset, run by the editor's own hold. */
    std::function<void()> onReset;

    /** Passes presses elsewhere in the window to the editor (and drags and releases of its live
        gestures). */
    struct ExternalListener : juce::MouseListener
    {
        explicit ExternalListener (ValueEditor& ownerToUse) : owner (ownerToUse) {}
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool accepts (const juce::MouseEvent&) const;
        ValueEditor& owner;
    };

    ExternalListener externalListener { *this };
    DesktopMouseListening desktopListening { *this, externalListener, true };
    juce::WeakReference<juce::Component> numericControl;
    std::function<juce::String()> valueText;
    juce::WeakReference<juce::Component> ownerBox;
    juce::WeakReference<juce::Component> pressedComponent;
    ValueRange markerGesture;
    square::Drag thumbDrag;
    square::ResetHold holdTimer { *this };
    bool squareStyle = false;

    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void inputAttemptWhenModal() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    juce::String gestureText() const;
    int thumbTravel() const;

    JUCE_DECLARE_NON_COPYABLE (ValueEditor)
};
} // namespace wek::ui
