#pragma once

namespace wek::platform
{
/** [the thread concerned, as it starts] Makes the system allocator set up its state for the calling
    thread now. The C library gives a thread its own arena on its first allocation or free; a
    thread that waits for work and allocates nothing would otherwise make it on its way out, and
    the host's thread that joins it when the plug-in is released would wait for that (reserving
    and trimming an arena's address space). Allocates and frees a byte; never throws. */
void claimAllocatorOnThisThread() noexcept;
} // namespace wek::platform
