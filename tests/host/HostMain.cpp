/*
 * Runs every test after registering the shared JUCE test environment.
 */
#include "support/JuceTestEnvironment.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new wek::test::JuceTestEnvironment());
    return RUN_ALL_TESTS();
}
