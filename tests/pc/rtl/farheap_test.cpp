#include "pc/rtl/farheap.h"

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
    EXPECT_LT(left, 600);
    EXPECT_GT(left, 500);
    EXPECT_EQ(pc::farheapcheck(), pc::HEAP_OK);

    errno = 0;
    EXPECT_EQ(pc::farmalloc(600), nullptr);
    EXPECT_EQ(errno, ENOMEM);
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
    EXPECT_EQ(pc::farcoreleft(), 0);
    EXPECT_EQ(pc::farmalloc(1), nullptr);
    pc::farfree(a);
}

TEST_F(FarHeap, CheckFindsADamagedBlock)
{
    void *a = pc::farmalloc(16);
    void *b = pc::farmalloc(16);  // the newest block comes first in the heap's list
    ASSERT_EQ(pc::farheapcheck(), pc::HEAP_OK);
    // A stray write into a header, as an overrun of the block in front would do:
    // its guard, its size, or its link back to the block before it.
    struct {
        const char *name;
        void *block;
        size_t offset;
    } cases[] = {
        {"guard", b, 0},
        {"size", a, 4},
        {"prev link", a, 8},
        {"prev link of the first block", b, 8},
    };
    for (const auto &c : cases) {
        auto *header = static_cast<unsigned char *>(c.block) - 32;
        header[c.offset] ^= 0x10;
        EXPECT_EQ(pc::farheapcheck(), pc::HEAP_CORRUPT) << c.name;
        header[c.offset] ^= 0x10;
        EXPECT_EQ(pc::farheapcheck(), pc::HEAP_OK) << c.name;
    }
    pc::farfree(b);
    pc::farfree(a);
}

}  // namespace
