#pragma once

#include <juce_events/juce_events.h>

namespace wek
{
/** [any thread] True on the message thread. Unlike juce::MessageManager::existsAndIsCurrentThread
    it takes no lock, so listeners on the audio thread may ask. */
inline bool isMessageThread() noexcept
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}
} // namespace wek
