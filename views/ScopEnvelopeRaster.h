#pragma once

#include "views/ScopEnvelopeDrawing.h"

#include <juce_graphics/juce_graphics.h>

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
    /** [message thread] Fills the envelope's runs as drawEnvelopeColumns fills them (a run of one
        column as a 1 px wide line), with logical positions times `scale` as image pixels, writing
        only inside `clip` (image pixels). Works on ARGB and RGB images. */
    void fill (juce::Image::BitmapData& pixels, const EnvelopeColumns& columns, const EnvelopeWindow& window, float scale,
               juce::Rectangle<int> clip, juce::Colour colour);

private:
    std::vector<ColumnSpan> spans, placed;
    /** Per row of the clip: the partly covered area, and changes of the fully covered width. */
    std::vector<float> cover, fullFrom;

    template <typename Pixel>
    void fillRun (juce::Image::BitmapData& pixels, const std::vector<ColumnSpan>& run, juce::Rectangle<int> clip,
                  juce::PixelARGB colour);
};
} // namespace wek::scop::display
