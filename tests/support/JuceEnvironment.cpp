#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
/** One JUCE GUI initialiser for the whole run: message manager, fonts, desktop. */
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Keeps the allocation and lock hooks linked into every test executable.
    [[maybe_unused]] const auto hooks = wek::test::AudioThreadGuard::available();
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
