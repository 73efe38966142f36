/*
 * Follows a VESA mode through its life: install_vesa looks for a match, stores the mode records
 * and sets the mode, set_vesa_bank moves the window, set_text_mode leaves the mode and
 * clear_vmode_info frees the records. The outcome shows in the return value and also in the
 * globals verror_code and vesa_mode, and the tests check that they agree. These globals and the
 * card's configuration outlive a test, so the fixture resets them afterwards.
 */
#include "commonsv/svga.h"

#include "common/fileutil.h"
#include "pc/host/host.h"
#include "pc/hw/video_card.h"
#include "pc/rtl/farheap.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using testing_support::read_text;
using testing_support::temp_dir;

namespace {

class Svga : public ::testing::Test {
protected:
    void SetUp() override { pc::test::force_headless_host(); }
    void TearDown() override
    {
        // The mode is left while the card it was set on is still configured; the default card
        // comes back last.
        if (vesa_mode)
            set_text_mode();
        clear_vmode_info();
        vesa_present = 0;
        pc::test::configure_card(pc::default_card());
    }
};

// Describes a mode with five bits a colour, red from bit 10 and green from bit 5. The position of
// blue is not set here and keeps its default.
pc::vbe_mode direct_mode(uint16_t number, uint16_t w, uint16_t h, uint8_t bits)
{
    pc::vbe_mode m{number, w, h, bits, 6};
    m.red_size = m.green_size = m.blue_size = 5;
    m.red_position = 10, m.green_position = 5;
    return m;
}

TEST_F(Svga, DefaultCardSetsThe640x480Mode)
{
    temp_dir dir;
    // Opened before the mode is installed, so that the attempt is logged.
    open_log_file("svga.log");
    ASSERT_EQ(install_vesa(640, 480, 16), 1);
    EXPECT_EQ(verror_code, VESA_ERR_NONE);
    EXPECT_EQ(vesa_mode, 1);
    EXPECT_EQ(sv_width, 640);
    EXPECT_EQ(sv_height, 480);
    EXPECT_EQ(sv_mode, 0x111);
    EXPECT_EQ(pc::card::current_mode()->number, 0x111);
    EXPECT_EQ(std::string(vinfo.signature, 4), "VESA");
    EXPECT_EQ(vinfo.version, 0x0102);
    // Counted in pages of 64 KiB: 16 * 64 = 1024 KiB.
    EXPECT_EQ(vinfo.total_memory, 16);
    EXPECT_EQ(num_vmode_info, static_cast<int16_t>(pc::default_card().modes.size()));

    set_text_mode();
    EXPECT_EQ(vesa_mode, 0);
    EXPECT_EQ(pc::card::current_mode(), nullptr);
    close_log_file();
    std::string log = read_text("svga.log");
    // The log gives the mode in decimal: 273 is 0x111.
    EXPECT_NE(log.find(" - Attempting to Init VESA Mode 273\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" -    Success...\r\n"), std::string::npos) << log;
}

TEST_F(Svga, InstallFailuresGiveTheirCodes)
{
    auto with = [](auto change) {
        pc::card_config card = pc::default_card();
        change(card);
        return card;
    };
    // match_at counts from 0, so 50 makes the 51st mode the match. The others are 320 x 200 and
    // cannot match a request for 640 x 480.
    auto many_modes = [](int count, int match_at) {
        pc::card_config card = pc::default_card();
        card.modes.clear();
        for (int i = 0; i < count; ++i)
            card.modes.push_back(i == match_at ? direct_mode(static_cast<uint16_t>(0x200 + i), 640, 480, 16)
                                               : direct_mode(static_cast<uint16_t>(0x200 + i), 320, 200, 16));
        return card;
    };
    // clang-format off
    struct {
        // The search ends at the first match: with 0x111 unsupported, the equally fitting 0x121
        // behind it is not used. The depth must be equal, so 15 bits do not serve a request for
        // 16. Only the first 50 records are looked at, hence the pair of cases at positions 51 and
        // 50.
        const char *name;
        pc::card_config card;
        int16_t code;
    } cases[] = {
        {"no VBE", with([](auto &c) { c.has_vbe = false; }), VESA_ERR_NOT_FOUND},
        {"bad signature", with([](auto &c) { c.signature = "VGA "; }), VESA_ERR_BAD_SIGNATURE},
        {"mode information fails", with([](auto &c) { c.mode_info_fails = true; }), VESA_ERR_MODE_INFO},
        {"set mode fails", with([](auto &c) { c.set_mode_fails = true; }), VESA_ERR_SET_MODE},
        {"first match unsupported",
         with([](auto &c) {
             c.modes = {direct_mode(0x111, 640, 480, 16), direct_mode(0x121, 640, 480, 16)};
             c.modes[0].supported = false;
         }),
         VESA_ERR_NOT_SUPPORTED},
        {"15-bit mode only", with([](auto &c) { c.modes = {direct_mode(0x110, 640, 480, 15)}; }), VESA_ERR_NO_MODE},
        {"match at position 51", many_modes(60, 50), VESA_ERR_NO_MODE},
        {"match at position 50", many_modes(60, 49), VESA_ERR_NONE},
    };
    // clang-format on
    for (auto &c : cases) {
        pc::test::configure_card(c.card);
        vesa_present = 0;
        int result = install_vesa(640, 480, 16);
        EXPECT_EQ(result, c.code == VESA_ERR_NONE ? 1 : 0) << c.name;
        EXPECT_EQ(verror_code, c.code) << c.name;
        EXPECT_EQ(vesa_mode, c.code == VESA_ERR_NONE ? 1 : 0) << c.name;
        // Holds for the cards with 60 modes too, where the list is longer than the records kept.
        EXPECT_LE(num_vmode_info, max_vmodes) << c.name;
        // Back to text mode before the next case replaces the card.
        if (vesa_mode)
            set_text_mode();
    }
    EXPECT_STREQ(verror_msg[VESA_ERR_NOT_FOUND], "VESA Not Found!");
    EXPECT_STREQ(verror_msg[VESA_ERR_SET_MODE], "Error Occured During VESA Mode Initialization!");
}

TEST_F(Svga, ModeRecordsAreFreedByClear)
{
    // Taken before anything is stored, so the last check can show that clearing returns the far
    // heap to exactly this amount.
    int32_t before = pc::farcoreleft();
    clear_vmode_info();  // nothing stored: only the count changes
    EXPECT_EQ(num_vmode_info, 0);
    ASSERT_EQ(install_vesa(640, 480, 16), 1);
    EXPECT_LT(pc::farcoreleft(), before);
    clear_vmode_info();
    EXPECT_EQ(num_vmode_info, 0);
    EXPECT_EQ(pc::farcoreleft(), before);
}

TEST_F(Svga, WindowShowsTheSelectedBankOnly)
{
    ASSERT_EQ(install_vesa(640, 480, 16), 1);
    set_vesa_bank(3);
    sv_screen_ptr[5] = 0xAB;
    set_vesa_bank(16);  // past the card's 1 MiB: refused, the window stays at bank 3
    EXPECT_EQ(pc::card::bank(), 3u);
    // Goes to offset 6 of bank 3, as the refused selection changed nothing; the check of card
    // memory below confirms it.
    sv_screen_ptr[6] = 0xCD;
    set_vesa_bank(0);
    // Offset 5 of bank 0 was never written, so reading 0 here shows that the window has really
    // moved away from bank 3.
    EXPECT_EQ(sv_screen_ptr[5], 0);
    const auto &memory = pc::card::memory();
    EXPECT_EQ(memory[3 * 65536 + 5], 0xAB);
    EXPECT_EQ(memory[3 * 65536 + 6], 0xCD);
    EXPECT_EQ(memory.size(), 1024u * 1024u);
}

}  // namespace
