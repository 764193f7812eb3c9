#pragma once

#include "platform/window/WindowGeometry.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace wek::test
{
/** The least processor that can own an editor. */
struct BareProcessor final : juce::AudioProcessor
{
    const juce::String getName() const override { return "bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "p"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** A plug-in editor placed at a given screen rectangle (no peer: its bounds are screen bounds). */
struct BareEditor final : juce::AudioProcessorEditor
{
    explicit BareEditor (BareProcessor& p, juce::Rectangle<int> screenBounds) : juce::AudioProcessorEditor (p)
    {
        setBounds (screenBounds);
        setVisible (true);
    }
};

/** A fake desktop installed as the window system for a test, with one 1920 x 1080 display whose
    work area leaves a 40 px task bar at the bottom. */
struct FakeDesktopTest : ::testing::Test
{
    FakeDesktopTest() { desktop.displays.push_back ({ { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } }); }

    /** A host window with a 30 px title bar around its client area. */
    window_geometry::WindowHandle addHostWindow (juce::Rectangle<int> bounds)
    {
        window_geometry::FakeDesktop::Window w;
        w.bounds = bounds;
        w.frame = { 30, 0, 0, 0 };
        return desktop.addWindow (w);
    }

    window_geometry::FakeDesktop desktop;
    window_geometry::ScopedWindowSystem installed { desktop };
};
} // namespace wek::test
