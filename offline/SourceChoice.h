#pragma once

#include <juce_core/juce_core.h>

namespace wek::offline
{
/** One analysable source (placeholder until offline analysis lands). */
struct SourceChoice
{
    juce::String takeId;
};
} // namespace wek::offline
