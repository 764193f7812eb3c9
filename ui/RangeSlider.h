#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wek::ui
{
/** A thin two-handle control that selects a span of normalised positions 0..1: the handles move
    the ends, a press between them drags the whole span, and an armed wheel shifts the span without
    changing its width. The hover help recognises it by its exact class. Message thread only. */
class RangeSlider : public juce::Component
{
public:
    RangeSlider() = default;
    ~RangeSlider() override;

    /** Called after every change of the span made by the user. */
    std::function<void()> onChange;
    /** Called when a drag that grabbed a handle or the span ends, and after each wheel step. */
    std::function<void()> onChangeEnd;

    /** The span, as proportions 0..1 of the length; owners read and write them directly. */
    float start = 0.0f;
    float end = 1.0f;
    /** start and end at the last press. */
    float dragStartValues[2] { 0.0f, 1.0f };
    /** 0 none, 1 start handle, 2 end handle, 3 whole span. Owners skip writes from parameters
        while this is not 0. */
    int dragMode = 0;
    /** Positions run down the height (0 at the top) instead of along the width (0 at the left). */
    bool vertical = false;
    bool wheelArmed = false;

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    /** The smallest span a handle drag leaves. */
    static constexpr float minimumSpan = 0.01f;
    /** Grab distance of a handle, in px. */
    static constexpr int grabDistance = 8;

private:
    /** Length along the axis minus one, for mapping pixels to positions (1 below 3 px). */
    int scale() const;
    void store (float newStart, float newEnd);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeSlider)
};
} // namespace wek::ui
