/*
 * Checks roundHalfToEven against a fixed table of halves and near-halves. The same table must also
 * hold under each rounding mode set with fesetround.
 */
#include "ui/Rounding.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>

namespace
{
struct Case
{
    double x;
    int expected;
};

constexpr std::array<Case, 12> cases { { { 0.5, 0 }, { 1.5, 2 }, { 2.5, 2 }, { 3.5, 4 }, { -0.5, 0 }, { -1.5, -2 }, { -2.5, -2 },
                                         { 2.4999999, 2 }, { 2.5000001, 3 }, { -2.5000001, -3 }, { 30.5, 30 }, { 61.0, 61 } } };

void expectAll()
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (wek::ui::roundHalfToEven (c.x), c.expected);
    }
}

TEST (RoundHalfToEven, HalvesGoToTheEvenNeighbourOthersToTheNearest)
{
    expectAll();
}

TEST (RoundHalfToEven, DoesNotDependOnTheThreadsRoundingMode)
{
    const auto saved = std::fegetround();
    for (const auto mode : { FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO })
    {
        SCOPED_TRACE (mode);
        std::fesetround (mode);
        expectAll();
    }
    // The saved mode is put back so later tests in the same thread start with the mode they had.
    std::fesetround (saved);
}
} // namespace
