#pragma once

#include <memory>

namespace wek::platform
{
/** Lets the plug-in framework's own message thread sleep until its next message while it has
    nothing to do.

    On Linux a host hands a VST3 plug-in its run loop only with an open editor; until then the
    framework runs the plug-in's messages (timers, asynchronous updates, posted calls) on a thread
    of its own that looks for work every millisecond, about a thousand wake-ups a second with
    nothing to do. While this object lives, that thread instead waits in the kernel for its next
    event: every message still arrives as soon as it is posted, and the thread still notices within
    a few ms that it is asked to stop. A host's run loop, when one drives the plug-in, is left alone.
    On other systems this does nothing.

    Instances share one installation; it goes with the last of them. */
class IdleMessageWait
{
public:
    /** [any thread] Installs the wait, or shares the installation already there. */
    IdleMessageWait();
    /** [any thread] Removes the installation when this is its last user. */
    ~IdleMessageWait();

    /** [message thread] Resumes waiting after a host's run loop stopped driving the plug-in (the
        framework's own thread is back). Cheap enough for every tick of a timer. */
    void keepWaiting() noexcept;

    IdleMessageWait (const IdleMessageWait&) = delete;
    IdleMessageWait& operator= (const IdleMessageWait&) = delete;

    class Installation;

private:
    std::shared_ptr<Installation> installation;
};
} // namespace wek::platform
