#pragma once

#include "processor/PluginProcessor.h"
#include "views/RealtimeSpecView.h"

#include <gtest/gtest.h>

#include <functional>

namespace wek::spec::testing
{
/** The real processor whose spectrum engine publishes what a test writes, and a realtime spectrum
    view on it whose clock and "is showing" answer the test controls. */
class SpecViewFixture : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int fftSize = 512;
    static constexpr int bins = fftSize / 2 + 1;

    PluginProcessor processor;
    std::vector<SpectrumSnapshot> slots;
    double nowMs = 1000.0;

    void SetUp() override { processor.specProcessor.liveStream.sampleRate = sampleRate; }

    void set (const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    /** A view with a test clock, always showing, at the given size. */
    std::unique_ptr<RealtimeSpecView> makeView (int width, int height)
    {
        auto view = std::make_unique<RealtimeSpecView> (processor, slots);
        view->clock = [this] { return nowMs; };
        view->isShowingTest = [] { return true; };
        view->setBounds (0, 0, width, height);
        return view;
    }

    static std::atomic<float>* writable (const std::atomic<float>* published)
    {
        // The engine publishes through const views of arrays it owns as mutable atomics.
        return const_cast<std::atomic<float>*> (published);
    }

    /** Publishes a live frame: each channel view's average and maximum from level (view, maximum). */
    void publishLive (const std::function<float (int view, bool maximum, int bin)>& level)
    {
        processor.specProcessor.publishLiveLevels (fftSize, level);
    }

    /** Publishes a spectrogram row per channel view from level (view, bin). */
    void publishRow (const std::function<float (int view, int bin)>& level)
    {
        auto& engine = processor.specProcessor;
        for (int view = 0; view < numChannelViews; ++view)
            for (int k = 0; k < bins; ++k)
                writable (engine.mapRows (view))[k].store (level (view, k));
        engine.publishedMapFftSize.store (fftSize);
        engine.mapRowCounter.fetch_add (1);
    }
};

/** A mouse event on a component at a position in its coordinates. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, 1, false };
}
} // namespace wek::spec::testing
