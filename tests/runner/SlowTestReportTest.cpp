/*
 * These tests check SlowTestReport, which is built with a time limit and a sink for report lines.
 * It is fed the OnTestStart and OnTestEnd events of the currently running test. A test that ends
 * quickly must produce no line. A test that outruns the limit must produce exactly one line while
 * it is still running. The lines vector is guarded by a mutex because the sink may be called while
 * the test thread sleeps.
 */
#include "support/SlowTestReport.h"

#include <juce_core/juce_core.h>

#include <vector>

// A test that ends within the limit goes unreported; one that outruns it is named once, while it
// still runs.
TEST (SlowTestReport, NamesOnceOnlyATestThatOutrunsTheLimit)
{
    const auto& self = *::testing::UnitTest::GetInstance()->current_test_info();
    const auto name = std::string (self.test_suite_name()) + "." + self.name();
    std::mutex lock;
    std::vector<std::string> lines;
    const auto linesNow = [&]
    {
        const std::lock_guard<std::mutex> scope (lock);
        return lines;
    };

    {
        wek::test::SlowTestReport report (std::chrono::milliseconds (2000), [&] (const std::string& line)
        {
            const std::lock_guard<std::mutex> scope (lock);
            lines.push_back (line);
        });
        report.OnTestStart (self);
        report.OnTestEnd (self);
        EXPECT_TRUE (linesNow().empty());

        report.OnTestStart (self);
        // Waits at most 20 s for the report, so a broken report fails the test instead of hanging
        // it.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (linesNow().empty() && juce::Time::getMillisecondCounterHiRes() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        // Staying 2.5 s more, past the 2000 ms limit again, shows that no second line follows.
        std::this_thread::sleep_for (std::chrono::milliseconds (2500));
        report.OnTestEnd (self);
    }

    const auto reported = linesNow();
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0], "[ SLOW     ] " + name + " is still running after 2000 ms");
}
