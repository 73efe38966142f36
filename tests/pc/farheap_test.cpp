/*
 * Checks a heap that works within a byte budget: what allocations take from it, what freeing gives
 * back, and whether the heap check notices a damaged block. The budget is state shared by the
 * whole program, so the fixture resets it after each test.
 */
#include "pc/farheap.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

class FarHeap : public ::testing::Test {
protected:
    void TearDown() override { pc::test::reset_heap_budget(); }
};

TEST_F(FarHeap, BudgetLimitsAllocationsAndFreeingReturnsThem)
{
    pc::test::set_heap_budget(1000);
    EXPECT_EQ(pc::farheapcheck(), pc::HEAP_EMPTY);
    void *a = pc::farmalloc(400);
    ASSERT_NE(a, nullptr);
    int32_t left = pc::farcoreleft();
    // 1000 - 400 leaves 600, less the block's bookkeeping, which also counts against the budget
    // but must stay under 100 bytes.
    EXPECT_LT(left, 600);
    EXPECT_GT(left, 500);
    EXPECT_EQ(pc::farheapcheck(), pc::HEAP_OK);

    errno = 0;
    EXPECT_EQ(pc::farmalloc(600), nullptr);
    EXPECT_EQ(errno, ENOMEM);
    // The largest 32-bit size: adding bookkeeping to it in 32 bits would wrap round to a small
    // number that seems to fit.
    EXPECT_EQ(pc::farmalloc(0xFFFFFFFFu), nullptr);

    pc::farfree(a);
    pc::farfree(nullptr);
    EXPECT_EQ(pc::farcoreleft(), 1000);
    EXPECT_EQ(pc::farheapcheck(), pc::HEAP_EMPTY);
}

TEST_F(FarHeap, LoweringTheBudgetBelowWhatIsUsedLeavesNothing)
{
    void *a = pc::farmalloc(100);
    pc::test::set_heap_budget(50);
    // More is in use than the budget allows, and the answer is 0, not a negative number.
    EXPECT_EQ(pc::farcoreleft(), 0);
    EXPECT_EQ(pc::farmalloc(1), nullptr);
    pc::farfree(a);
}

TEST_F(FarHeap, CheckFindsADamagedBlock)
{
    void *a = pc::farmalloc(16);
    void *b = pc::farmalloc(16);
    ASSERT_EQ(pc::farheapcheck(), pc::HEAP_OK);
    // A stray write just before b, as an overrun of the block in front would do.
    auto *header = static_cast<unsigned char *>(b) - 32;
    header[0] ^= 0xFF;
    EXPECT_EQ(pc::farheapcheck(), pc::HEAP_CORRUPT);
    // The same XOR again restores the byte, so that both blocks can be freed intact.
    header[0] ^= 0xFF;
    EXPECT_EQ(pc::farheapcheck(), pc::HEAP_OK);
    pc::farfree(b);
    pc::farfree(a);
}

}  // namespace
