#include "platform/host/IdleMessageWait.h"

namespace wek::platform
{
// The framework's message thread on Windows is the host's, which waits for its messages already.
class IdleMessageWait::Installation
{
};

IdleMessageWait::IdleMessageWait() = default;
IdleMessageWait::~IdleMessageWait() = default;
void IdleMessageWait::keepWaiting() noexcept {}
} // namespace wek::platform
