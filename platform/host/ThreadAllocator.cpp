#include "platform/host/ThreadAllocator.h"

#include <cstdlib>

namespace wek::platform
{
void claimAllocatorOnThisThread() noexcept
{
    // Through a volatile pointer, so that the compiler keeps the pair.
    void* volatile block = std::malloc (1);
    std::free (block);
}
} // namespace wek::platform
