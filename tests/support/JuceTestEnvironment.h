#pragma once

#include "support/XvfbAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace wek::test
{
/** One JUCE GUI initialiser for a whole test run: message manager, fonts, desktop; on a display
    without a window manager (Xvfb), windows work because the atoms JUCE needs are interned first. */
class JuceTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        internWindowManagerAtoms();
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace wek::test
