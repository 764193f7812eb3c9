#pragma once

#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

namespace wek::test
{
/** Runs the work under the audio-thread guard (failing the test when it allocates or blocks), or
    plainly where the guard is absent (sanitizer builds), so that later checks see its effects in
    every build. */
template <typename Work>
void runRealtimeChecked (Work&& work)
{
    if (AudioThreadGuard::available())
        EXPECT_REALTIME_SAFE (work());
    else
        work();
}
} // namespace wek::test
