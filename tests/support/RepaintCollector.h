#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::test
{
/** Set on a component (setCachedComponentImage, which takes ownership), it collects what the
    component and its children invalidate instead of passing it on to a window; paint() then paints
    exactly that, as a window's repaint would. */
class RepaintCollector final : public juce::CachedComponentImage
{
public:
    explicit RepaintCollector (juce::Component& ownerToWatch) : owner (ownerToWatch) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        region.add (owner.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        region.add (area);
        return false;
    }
    void releaseResources() override {}

    /** Paints the collected region of the component into the image (the window's clip, each of its
        rectangles cleared first), forgets it, and returns the share of the component it covered. */
    double paintInto (juce::Component& painted, juce::Image& image)
    {
        const auto collected = region;
        region.clear();
        if (collected.isEmpty())
            return 0.0;
        for (auto& r : collected)
            image.clear (r);
        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, collected);
        juce::Graphics g (context);
        painted.paintEntireComponent (g, true);
        double area = 0.0;
        for (auto& r : collected)
            area += (double) r.getWidth() * r.getHeight();
        return area / ((double) owner.getWidth() * owner.getHeight());
    }

    juce::RectangleList<int> region;

private:
    juce::Component& owner;
};

/** A shown holder of the view's size, the view inside it, and a RepaintCollector on the holder:
    what the view invalidates lands in `collector->region`. */
struct RepaintProbe
{
    explicit RepaintProbe (juce::Component& view)
    {
        holder.setSize (view.getWidth(), view.getHeight());
        holder.setVisible (true);
        holder.addAndMakeVisible (view);
        collector = new RepaintCollector (holder); // owned by the holder
        holder.setCachedComponentImage (collector);
    }
    ~RepaintProbe() { holder.setCachedComponentImage (nullptr); }

    RepaintProbe (const RepaintProbe&) = delete;
    RepaintProbe& operator= (const RepaintProbe&) = delete;

    juce::Component holder;
    RepaintCollector* collector = nullptr;
};
} // namespace wek::test
