#include "engines/FftwPlans.h"
#include "support/AudioThreadGuard.h"
#include "support/JuceTestEnvironment.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Keeps the allocation and lock hooks linked into every test executable.
    [[maybe_unused]] const auto hooks = wek::test::AudioThreadGuard::available();
    // Tests compare repeated analyses bit for bit: every run keeps the same (estimated) plans.
    wek::fft::FftwPlans::setMeasuringInBackground (false);
    ::testing::AddGlobalTestEnvironment (new wek::test::JuceTestEnvironment());
    return RUN_ALL_TESTS();
}
