#include "engines/KernelSlots.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using wek::scop::KernelSlots;

namespace
{
/** A kernel that notes its own destruction. */
struct Tagged
{
    int tag = 0;
    std::vector<int>* freed = nullptr;
    ~Tagged()
    {
        if (freed != nullptr)
            freed->push_back (tag);
    }
};
} // namespace

// The hand-over in the order the designer and the audio thread can meet, one step at a time: a
// kernel pending while the replaced one still sits in the retired slot must wait until the designer
// has freed that one, and a kernel displaced before adoption is freed by the designer.
TEST (KernelSlots, PendingKernelWaitsWhileTheRetiredSlotIsOccupied)
{
    std::vector<int> freed;
    const auto make = [&freed] (int tag)
    {
        auto kernel = std::make_unique<Tagged>();
        kernel->tag = tag;
        kernel->freed = &freed;
        return kernel;
    };
    auto slots = std::make_unique<KernelSlots<Tagged>>();
    auto* active = make (0).release();

    EXPECT_EQ (slots->adopt (active), nullptr) << "nothing pending";

    slots->offer (make (1));
    Tagged* adopted = nullptr;
    EXPECT_REALTIME_SAFE (adopted = slots->adopt (active));
    ASSERT_NE (adopted, nullptr);
    EXPECT_EQ (adopted->tag, 1);
    EXPECT_TRUE (slots->hasRetired());
    active = adopted;

    // The designer delivers the next kernel before it has freed the replaced one.
    slots->offer (make (2));
    EXPECT_REALTIME_SAFE (adopted = slots->adopt (active));
    EXPECT_EQ (adopted, nullptr) << "adopted while the retired slot was occupied";
    EXPECT_EQ (slots->adopt (active), nullptr) << "still waiting";
    EXPECT_TRUE (freed.empty()) << "the audio side freed a kernel";

    slots->freeRetired();
    EXPECT_EQ (freed, std::vector<int> { 0 });
    adopted = slots->adopt (active);
    ASSERT_NE (adopted, nullptr);
    EXPECT_EQ (adopted->tag, 2);
    active = adopted;

    // Two offers before an adoption: the first is displaced and freed, the second arrives.
    slots->freeRetired();
    slots->offer (make (3));
    slots->offer (make (4));
    EXPECT_EQ (freed, (std::vector<int> { 0, 1, 3 }));
    adopted = slots->adopt (active);
    ASSERT_NE (adopted, nullptr);
    EXPECT_EQ (adopted->tag, 4);

    // What the slots still hold goes with them.
    slots->offer (make (5));
    slots.reset();
    EXPECT_EQ (freed, (std::vector<int> { 0, 1, 3, 5, 2 }));
    delete adopted;
}
