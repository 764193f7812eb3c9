#pragma once

namespace wek::test
{
/** Makes the framework's own X display connection deliver the answers to every request it sent
    so far, errors included, now (its loop would read them a little later); nothing without one. */
void syncFrameworkConnection();

/** The framework's own X display connection (a Display*), created if needed; null without a
    display. */
void* frameworkDisplay();
} // namespace wek::test
