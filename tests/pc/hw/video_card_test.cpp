#include "pc/hw/video_card.h"

#include "pc/bios/video_bios.h"
#include "pc/host/host.h"
#include "pc/host/picture.h"
#include "pc/hw/memory.h"

#include <sys/resource.h>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

uint8_t *window() { return static_cast<uint8_t *>(pc::MK_FP(pc::window_segment, 0)); }

uint16_t vbe(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, void *es_di = nullptr)
{
    pc::regs r;
    r.ax = function, r.bx = bx, r.cx = cx, r.dx = dx, r.es_di = es_di;
    pc::int10(r);
    return r.ax;
}

class VideoCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::test::force_headless_host();
        pc::test::configure_card(pc::default_card());
    }
    void TearDown() override
    {
        pc::card::set_text_mode();
        pc::test::configure_card(pc::default_card());
    }
};

// The window is the selected bank itself: what is written there is in the
// card's memory at once, and the memory written elsewhere shows when its bank does.
TEST_F(VideoCard, WindowAndMemoryAgreeAtEveryBank)
{
    ASSERT_EQ(vbe(0x4F02, 0x101), 0x004F);
    for (uint16_t bank = 0; bank < 16; ++bank) {
        ASSERT_EQ(vbe(0x4F05, 0, 0, bank), 0x004F);
        window()[bank] = static_cast<uint8_t>(0x80 + bank);
        window()[0xFFFF] = static_cast<uint8_t>(bank);
        auto memory = pc::card::memory();
        EXPECT_EQ(memory[bank * 0x10000u + bank], 0x80 + bank);
        EXPECT_EQ(memory[bank * 0x10000u + 0xFFFF], bank);
    }
    for (uint16_t bank : {3, 3, 0, 15}) {
        ASSERT_EQ(vbe(0x4F05, 0, 0, bank), 0x004F);
        EXPECT_EQ(window()[bank], 0x80 + bank) << bank;
        EXPECT_EQ(vbe(0x4F05, 0x0100), 0x004F);
    }
    EXPECT_EQ(pc::test::bank_switches(), 20u);  // selections of the bank shown count too
    EXPECT_EQ(vbe(0x4F05, 0, 0, 16), 0x014F);   // past the 1 MiB
    EXPECT_EQ(pc::card::bank(), 15u);
    EXPECT_EQ(pc::test::bank_switches(), 20u);

    // A mode set clears the memory unless bit 15 keeps it.
    ASSERT_EQ(vbe(0x4F02, 0x8111), 0x004F);
    EXPECT_EQ(pc::card::bank(), 0u);
    EXPECT_EQ(window()[0], 0x80);
    EXPECT_EQ(pc::card::memory()[15 * 0x10000u + 15], 0x80 + 15);
    ASSERT_EQ(vbe(0x4F02, 0x111), 0x004F);
    EXPECT_EQ(window()[0], 0);
    EXPECT_EQ(pc::card::memory()[15 * 0x10000u + 15], 0);
    EXPECT_EQ(pc::test::bank_switches(), 0u);
}

// Before the first mode set the window stands for bank 0.
TEST_F(VideoCard, WhatTheWindowHeldBeforeTheFirstModeIsBankZero)
{
    window()[7] = 0x77;
    ASSERT_EQ(vbe(0x4F02, 0x8101), 0x004F);
    EXPECT_EQ(pc::card::memory()[7], 0x77);
    ASSERT_EQ(vbe(0x4F05, 0, 0, 1), 0x004F);
    EXPECT_EQ(window()[7], 0);
    ASSERT_EQ(vbe(0x4F05, 0, 0, 0), 0x004F);
    EXPECT_EQ(window()[7], 0x77);

    pc::test::configure_card(pc::default_card());  // a new card: nothing of the old one stays
    EXPECT_EQ(window()[7], 0);
    EXPECT_EQ(pc::card::memory()[7], 0);
}

// A death test's child is a copy of the machine: what it draws stays its own.
TEST_F(VideoCard, AForkedChildDrawsOnACardOfItsOwn)
{
    ASSERT_EQ(vbe(0x4F02, 0x101), 0x004F);
    ASSERT_EQ(vbe(0x4F05, 0, 0, 2), 0x004F);
    window()[1] = 0x11;
    EXPECT_EXIT(
        {
            bool inherited = window()[1] == 0x11 && pc::card::memory()[2 * 0x10000u + 1] == 0x11;
            window()[1] = 0x22;
            bool agree = pc::card::memory()[2 * 0x10000u + 1] == 0x22;
            vbe(0x4F05, 0, 0, 3);
            window()[1] = 0x33;
            std::_Exit(inherited && agree && pc::card::memory()[3 * 0x10000u + 1] == 0x33 ? 10 : 11);
        },
        ::testing::ExitedWithCode(10), "");
    EXPECT_EQ(window()[1], 0x11);
    EXPECT_EQ(pc::card::memory()[3 * 0x10000u + 1], 0);
}

// Without memory from the host the card sets no mode, and the window stays
// plain memory to write.
TEST_F(VideoCard, ACardWhoseMemoryTheHostCannotGiveSetsNoMode)
{
    EXPECT_EXIT(
        {
            rlimit files{};
            getrlimit(RLIMIT_NOFILE, &files);
            files.rlim_cur = 3;  // no descriptor for the memory file
            setrlimit(RLIMIT_NOFILE, &files);
            bool refused = vbe(0x4F02, 0x101) == 0x014F && vbe(0x4F05, 0, 0, 1) == 0x014F &&
                           !pc::card::current_mode() && pc::card::memory().empty();
            window()[0xFFFF] = 1;
            std::_Exit(refused && window()[0xFFFF] == 1 ? 10 : 11);
        },
        ::testing::ExitedWithCode(10), "");
}

TEST_F(VideoCard, ControllerBlockFollowsTheCard)
{
    // clang-format off
    struct {
        uint32_t memory_kib;
        uint32_t capabilities;
        size_t modes;
        uint16_t pages;
        size_t listed;
        uint16_t last_bank;
    } cases[] = {
        {1024, 0, 12, 16, 12, 15},
        {4096, 1, 60, 64, 60, 63},
        {32, 0, 1, 1, 1, 0},             // less than a bank: the card has one all the same
        {1024, 0, 20000, 16, 16127, 15},  // more modes than the ROM holds: the list stops inside it
    };
    // clang-format on
    for (const auto &c : cases) {
        pc::card_config card = pc::default_card();
        card.memory_kib = c.memory_kib;
        card.capabilities = c.capabilities;
        card.modes.resize(c.modes, card.modes[1]);
        pc::test::configure_card(card);
        uint8_t block[256];
        ASSERT_EQ(vbe(0x4F00, 0, 0, 0, block), 0x004F);
        EXPECT_EQ(block[10] | block[11] << 8, static_cast<int>(c.capabilities)) << c.memory_kib;
        EXPECT_EQ(block[18] | block[19] << 8, c.pages) << c.memory_kib;
        uint32_t list_pointer = block[14] | block[15] << 8 | block[16] << 16 | uint32_t{block[17]} << 24;
        auto *list = static_cast<const uint8_t *>(pc::far_value_to_pointer(list_pointer));
        size_t listed = 0;
        while ((list[listed * 2] | list[listed * 2 + 1] << 8) != 0xFFFF)
            ++listed;
        EXPECT_EQ(listed, c.listed) << c.modes;
        EXPECT_LE(list + listed * 2 + 2, static_cast<uint8_t *>(pc::MK_FP(0xC800, 0)));

        ASSERT_EQ(vbe(0x4F02, 0x100), 0x004F);
        EXPECT_EQ(vbe(0x4F05, 0, 0, c.last_bank), 0x004F) << c.memory_kib;
        EXPECT_EQ(vbe(0x4F05, 0, 0, static_cast<uint16_t>(c.last_bank + 1)), 0x014F) << c.memory_kib;
        EXPECT_EQ(pc::card::memory().size(), std::max<uint32_t>(c.memory_kib, 64) * 1024u);
        pc::card::set_text_mode();
    }
}

// A 256-colour mode shows through the DAC's colours, as the BIOS sets them.
TEST_F(VideoCard, EightBitPixelsShowInTheVgaColours)
{
    ASSERT_EQ(vbe(0x4F02, 0x101), 0x004F);
    // clang-format off
    struct {
        uint8_t index, red, green, blue;
    } cases[] = {
        {0, 0, 0, 0},       {1, 0, 0, 170},     {4, 170, 0, 0},    {6, 170, 85, 0},  {15, 255, 255, 255},
        {16, 0, 0, 0},      {31, 255, 255, 255}, {32, 0, 0, 255},  {40, 255, 0, 0},  {44, 255, 255, 0},
        {48, 0, 255, 0},    {52, 0, 255, 255},  {248, 0, 0, 0},    {255, 0, 0, 0},
    };
    // clang-format on
    for (size_t i = 0; i < std::size(cases); ++i)
        window()[i] = cases[i].index;
    std::vector<uint8_t> rgb = pc::picture::decode(*pc::card::current_mode(), pc::card::memory());
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(rgb[i * 3], cases[i].red) << int{cases[i].index};
        EXPECT_EQ(rgb[i * 3 + 1], cases[i].green) << int{cases[i].index};
        EXPECT_EQ(rgb[i * 3 + 2], cases[i].blue) << int{cases[i].index};
    }
}

}  // namespace
