#include "converter/zorpic.h"

#include "commonsv/svga.h"
#include "pc/host/host.h"
#include "pc/hw/video_card.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using bytes = std::vector<unsigned char>;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

uint16_t word_at(std::span<const uint8_t> memory, size_t pixel)
{
    return static_cast<uint16_t>(memory[pixel * 2] | memory[pixel * 2 + 1] << 8);
}

bytes patterned(size_t size)
{
    bytes raw(size);
    for (size_t i = 0; i < size; ++i)
        raw[i] = static_cast<unsigned char>(i * 7 + i / 3);
    return raw;
}

class Display : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::test::force_headless_host();
        pc::test::configure_card(pc::default_card());
        vesa_present = 0;
        ASSERT_EQ(install_vesa(640, 480, 16), 1);
    }
    void TearDown() override
    {
        set_text_mode();
        clear_vmode_info();
    }
    int show(const bytes &raw)
    {
        write_bytes("PIC.RAW", raw);
        return image.display("pic.raw");
    }
    temp_dir dir;
    ZOR_RAW image;
};

TEST_F(Display, PixelsBecomeFiveBitsAColour)
{
    struct {
        bytes rgb;
        uint16_t word;
    } cases[] = {
        {{0xFF, 0x80, 0x08}, 0x7E01}, {{0xFF, 0xFF, 0xFF}, 0x7FFF}, {{0x07, 0x07, 0x07}, 0x0000},
        {{0xF8, 0x00, 0x00}, 0x7C00}, {{0x00, 0xF8, 0x00}, 0x03E0}, {{0x00, 0x00, 0xF8}, 0x001F},
    };
    bytes raw;
    for (const auto &c : cases)
        raw.insert(raw.end(), c.rgb.begin(), c.rgb.end());
    ASSERT_EQ(show(raw), 1);
    EXPECT_EQ(zorpic_err_code, ZORPIC_ERR_NONE);
    const auto &memory = pc::card::memory();
    EXPECT_EQ(memory[0], 0x01);  // low byte first
    EXPECT_EQ(memory[1], 0x7E);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(word_at(memory, i), cases[i].word) << i;
}

TEST_F(Display, BanksChangeEvery32768Pixels)
{
    // clang-format off
    struct {
        size_t file_size;
        size_t pixels;
        uint32_t bank_selections;  // the first one included
    } cases[] = {
        {921600, 307200, 10}, {921601, 307200, 10}, {921602, 307200, 10},
        {32768 * 3, 32768, 2}, {32767 * 3, 32767, 1}, {0, 0, 1},
    };
    // clang-format on
    for (const auto &c : cases) {
        ASSERT_EQ(install_vesa(640, 480, 16), 1);  // cleared memory for each case
        bytes raw = patterned(c.file_size);
        ASSERT_EQ(show(raw), 1) << c.file_size;
        EXPECT_EQ(pc::test::bank_switches(), c.bank_selections) << c.file_size;
        const auto &memory = pc::card::memory();
        for (size_t k : {size_t{0}, size_t{32767}, size_t{32768}, c.pixels - 1}) {
            if (k >= c.pixels)
                continue;
            uint16_t expected = static_cast<uint16_t>(((raw[k * 3] & 0xF8) << 7) + ((raw[k * 3 + 1] & 0xF8) << 2) +
                                                      (raw[k * 3 + 2] >> 3));
            EXPECT_EQ(word_at(memory, k), expected) << c.file_size << " pixel " << k;
        }
        // Nothing beyond the picture, the leftover bytes of the file included.
        EXPECT_EQ(word_at(memory, c.pixels), 0) << c.file_size;
    }
}

TEST_F(Display, PixelsOnBothSidesOfTheFirstBankEdge)
{
    bytes raw(32769 * 3, 0);
    raw[32767 * 3] = 0xFF;      // red: 0x7C00 at offset 65,534 of bank 0
    raw[32768 * 3 + 2] = 0xFF;  // blue: 0x001F at offset 0 of bank 1
    ASSERT_EQ(show(raw), 1);
    const auto &memory = pc::card::memory();
    EXPECT_EQ(memory[65534], 0x00);
    EXPECT_EQ(memory[65535], 0x7C);
    EXPECT_EQ(memory[65536], 0x1F);
    EXPECT_EQ(memory[65537], 0x00);
}

TEST_F(Display, FileLargerThanTheCardStaysInTheWindow)
{
    bytes raw = patterned(2 * 1024 * 1024);  // twice the card's memory
    ASSERT_EQ(show(raw), 1);
    EXPECT_EQ(pc::card::bank(), 15u);  // the last bank there is
    EXPECT_EQ(pc::card::memory().size(), 1024u * 1024u);
}

// Pixels past the card's memory have nowhere to go, so a huge file is not read
// to its end (a 3 GiB one would take minutes).
TEST_F(Display, FileLargerThanTheCardIsReadOnlyAsFarAsTheMemoryGoes)
{
    write_bytes("PIC.RAW", {0xFF, 0, 0});
    fs::resize_file("PIC.RAW", 3ull << 30);
    ASSERT_EQ(image.display("pic.raw"), 1);
    EXPECT_EQ(pc::test::bank_switches(), 16u);  // banks 0 to 15, each once
    EXPECT_EQ(word_at(pc::card::memory(), 0), 0x7C00);
}

TEST_F(Display, FailuresGiveTheirCodes)
{
    ZOR_RAW nameless;
    EXPECT_EQ(nameless.display(nullptr), 0);
    EXPECT_EQ(zorpic_err_code, ZORPIC_ERR_NO_FILE);

    EXPECT_EQ(image.display("missing.raw"), 0);
    EXPECT_EQ(zorpic_err_code, ZORPIC_ERR_OPEN);
    EXPECT_STREQ(image.filename, "missing.raw");  // kept although the file is missing

    fs::create_directory("FOLDER.RAW");
    EXPECT_EQ(image.display("folder.raw"), 0);
    EXPECT_EQ(zorpic_err_code, ZORPIC_ERR_OPEN);  // DOS opens no directory as a file

    set_text_mode();
    EXPECT_EQ(image.display("other.raw"), 0);
    EXPECT_EQ(zorpic_err_code, ZORPIC_ERR_NO_FILE);
    EXPECT_STREQ(image.filename, "folder.raw");  // no mode: the name is not taken
}

}  // namespace
