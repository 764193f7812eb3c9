#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace wek::test
{
/** One JUCE GUI initialiser for a whole test run: message manager, fonts, desktop. */
class JuceTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace wek::test
