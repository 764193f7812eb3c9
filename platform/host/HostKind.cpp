/*
 * Answers which host the process runs in: the framework's detection runs once and is cached,
 * unless a ScopedHostKind has put an override into a process-wide atomic. Each scope swaps its
 * kind in and, when destroyed, restores the value it replaced.
 */
#include "platform/host/HostKind.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace wek::host
{
namespace
{
// -1 means no override; any other value is a HostKind's number.
std::atomic<int> overrideKind { -1 };

HostKind detectHostKind() noexcept
{
    const juce::PluginHostType type;
    if (type.isReaper())
        return HostKind::reaper;
    if (type.isAbletonLive())
        return HostKind::abletonLive;
    return HostKind::other;
}
} // namespace

HostKind currentHostKind() noexcept
{
    if (const auto kind = overrideKind.load(); kind >= 0)
        return static_cast<HostKind> (kind);
    static const HostKind detected = detectHostKind();
    return detected;
}

ScopedHostKind::ScopedHostKind (HostKind kind) noexcept : previous (overrideKind.exchange (static_cast<int> (kind))) {}

ScopedHostKind::~ScopedHostKind() { overrideKind.store (previous); }
} // namespace wek::host
