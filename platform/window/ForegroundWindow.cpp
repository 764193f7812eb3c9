/*
 * Answers the foreground owner from a scenario value tests store, else from the platform query;
 * scoped scenarios swap that shared value in and out.
 */
#include "platform/window/ForegroundWindow.h"

namespace wek::platform
{
std::atomic<int> ForegroundWindow::scenario { ForegroundWindow::noScenario };

ForegroundWindow::Owner ForegroundWindow::getOwner() noexcept
{
    const auto injected = scenario.load (std::memory_order_acquire);
    if (injected != noScenario)
        return static_cast<Owner> (injected);
    return queryPlatform();
}

// exchange returns the value in force before, so nested scenarios destroyed in reverse order each
// restore the outer one.
ForegroundWindow::ScopedScenario::ScopedScenario (Owner owner) noexcept
    : previous (scenario.exchange (static_cast<int> (owner), std::memory_order_acq_rel))
{
}

ForegroundWindow::ScopedScenario::~ScopedScenario() { scenario.store (previous, std::memory_order_release); }

void ForegroundWindow::ScopedScenario::setOwner (Owner owner) noexcept
{
    scenario.store (static_cast<int> (owner), std::memory_order_release);
}
} // namespace wek::platform
