#pragma once

#include "views/ScopEnvelopeDrawing.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace wek::scop::display
{
/** Fills scope envelopes straight into an image's pixels, one vertical span per pixel column: an
    envelope is a function of x (each column spans minimum to maximum), so each pixel gets the exact
    area of it that lies between the linear top and bottom edges, without the edge table and the
    sorting of crossings per row that a general path filler needs for a noisy trace. Coverage
    becomes a level in 1/256 steps and pixels are blended as JUCE's solid fills blend them; an
    opaque colour replaces the pixels it covers in full. Scratch space is kept between calls.
    Message thread only. */
class ScopEnvelopeRaster
{
public:
    /** What one trace left in an image, per image column: the rows it wrote and the rows it set to
        its colour in full. Lets the next fill of the same trace write only what changed: pixels
        that stay fully covered are left alone and those the trace left are set back to the
        background, so the image need not be cleared first. Empty: the image holds no trace. */
    struct ColumnMemory
    {
        std::vector<juce::Range<int>> written, solid;
        std::vector<unsigned char> touched;

        void clear() noexcept
        {
            written.clear();
            solid.clear();
            touched.clear();
        }
    };

    /** [message thread] Fills the envelope's runs as drawEnvelopeColumns fills them (a run of one
        column as a 1 px wide line), with logical positions times `scale` as image pixels, writing
        only inside `clip` (image pixels). Works on ARGB and RGB images. `under` is the colour the
        image mostly holds where the trace goes (its background): the blends over it are looked up
        instead of computed, with the same result. */
    void fill (juce::Image::BitmapData& pixels, const EnvelopeColumns& columns, const EnvelopeWindow& window, float scale,
               juce::Rectangle<int> clip, juce::Colour colour, juce::Colour under);

    /** [message thread] As fill, for an image that holds nothing but `under` and what the last
        fill of this trace with the same memory, clip and colours wrote (an empty memory: nothing):
        the trace's old pixels become the new trace's or `under` again. An opaque colour only. */
    void replace (juce::Image::BitmapData& pixels, ColumnMemory& memory, const EnvelopeColumns& columns,
                  const EnvelopeWindow& window, float scale, juce::Rectangle<int> clip, juce::Colour colour,
                  juce::Colour under);

private:
    std::vector<ColumnSpan> spans, placed;
    /** Per row of the clip: the partly covered area, and changes of the fully covered width. */
    std::vector<float> cover, fullFrom;
    /** The colour blended over `under` at each level 0..255. */
    std::array<juce::PixelARGB, 256> blended;
    juce::uint32 blendedUnder = 0;

    ColumnMemory* memory = nullptr;

    void fillRuns (juce::Image::BitmapData& pixels, const EnvelopeColumns& columns, const EnvelopeWindow& window,
                   float scale, juce::Rectangle<int> clip, juce::Colour colour, juce::Colour under);
    template <typename Pixel>
    void fillRun (juce::Image::BitmapData& pixels, const std::vector<ColumnSpan>& run, juce::Rectangle<int> clip,
                  juce::PixelARGB colour);
    template <typename Pixel>
    void clearUntouched (juce::Image::BitmapData& pixels, juce::Rectangle<int> clip);
    void prepareBlends (juce::PixelARGB colour, juce::Colour under);
};
} // namespace wek::scop::display
