#include "engines/FftwPlans.h"
#include "support/AudioThreadGuard.h"
#include "support/JuceTestEnvironment.h"
#include "support/SlowTestReport.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Keeps the allocation and lock hooks linked into every test executable.
    [[maybe_unused]] const auto hooks = wek::test::AudioThreadGuard::available();
    // Tests compare repeated analyses bit for bit: every run keeps the same (estimated) plans.
    wek::fft::FftwPlans::setMeasuringInBackground (false);
    ::testing::AddGlobalTestEnvironment (new wek::test::JuceTestEnvironment());
    // A run that a test runner's timeout ends names the test that hung (display suites print only
    // failures); no single test comes near five minutes, even on a busy machine.
    ::testing::UnitTest::GetInstance()->listeners().Append (new wek::test::SlowTestReport (std::chrono::minutes (5)));
    return RUN_ALL_TESTS();
}
