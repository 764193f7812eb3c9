/*
 * Framework entry point that creates each plug-in instance as a new PluginProcessor.
 */
#include "processor/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
