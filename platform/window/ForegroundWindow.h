#pragma once

#include <atomic>

namespace wek::platform
{
/** Who owns the system's foreground window. Work that only matters while the user looks at the
    host (host-file analysis, REAPER polls) is skipped while another program is in front. */
class ForegroundWindow
{
public:
    enum class Owner
    {
        none,           ///< no foreground window is known (counts as the host being in front)
        thisProcess,    ///< a window of the host (this process) is in front
        anotherProcess  ///< another program is in front
    };

    /** [message thread] The owner of the current foreground window, or the scenario a test set. */
    static Owner getOwner() noexcept;

    /** [message thread] True only when a foreground window exists and belongs to another process. */
    static bool isOwnedByAnotherProcess() noexcept { return getOwner() == Owner::anotherProcess; }

    /** Replaces the platform's answer for its lifetime (tests); scenarios nest and restore. */
    class ScopedScenario
    {
    public:
        explicit ScopedScenario (Owner owner) noexcept;
        ~ScopedScenario();

        /** Changes the answer while the scenario is active. */
        void setOwner (Owner owner) noexcept;

        ScopedScenario (const ScopedScenario&) = delete;
        ScopedScenario& operator= (const ScopedScenario&) = delete;

    private:
        int previous;
    };

private:
    /** The platform side's answer (one file per platform). */
    static Owner queryPlatform() noexcept;

    static constexpr int noScenario = -1;
    static std::atomic<int> scenario;
};
} // namespace wek::platform
