#pragma once

namespace wek::host
{
/** The hosts whose behaviour the editor tells apart. */
enum class HostKind
{
    other = 0,
    reaper = 1,
    abletonLive = 2
};

/** [any thread] The host this process runs in, from the framework's host detection, unless a
    ScopedHostKind replaced it. */
HostKind currentHostKind() noexcept;

/** Replaces the detected host kind for its lifetime (tests); nests and restores. [message thread] */
class ScopedHostKind
{
public:
    explicit ScopedHostKind (HostKind kind) noexcept;
    ~ScopedHostKind();
    ScopedHostKind (const ScopedHostKind&) = delete;
    ScopedHostKind& operator= (const ScopedHostKind&) = delete;

private:
    int previous;
};
} // namespace wek::host
