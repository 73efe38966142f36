// The emulated video card: its memory, its VBE modes and the 64 KiB window at
// A000:0000 that shows one bank of that memory at a time.
//
// The system writes the window directly, as memory at A000:0000. The window
// is a view of the card's memory, not a copy: the selected bank's pages are
// mapped there, so selecting a bank costs the same whatever the card's size,
// and the window and the memory always agree.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pc {

constexpr uint32_t bank_size = 0x10000;
constexpr uint16_t window_segment = 0xA000;

struct vbe_mode {
    uint16_t number;
    uint16_t width, height;
    uint8_t bits_per_pixel;
    uint8_t memory_model;  // 4 packed pixel, 6 direct colour
    // Direct colour fields: size and position of red, green, blue and reserved.
    uint8_t red_size = 0, red_position = 0, green_size = 0, green_position = 0;
    uint8_t blue_size = 0, blue_position = 0, reserved_size = 0, reserved_position = 0;
    bool supported = true;  // attribute bit 0

    uint16_t bytes_per_line() const { return static_cast<uint16_t>(width * ((bits_per_pixel + 7) / 8)); }
};

struct card_config {
    bool has_vbe = true;
    std::string signature = "VESA";
    uint16_t version = 0x0102;
    uint32_t memory_kib = 1024;
    std::string oem = "Zorvanis Labs VGA/VBE 1.2";
    uint32_t capabilities = 0;  // bit 0: the DAC switches to 8 bits
    std::vector<vbe_mode> modes;
    bool mode_info_fails = false;
    bool set_mode_fails = false;
};

// A VBE 1.2 card of 1 MiB, as sold in the middle of the nineties. Its 640 x 480
// "16-bit" mode 111h stores 1:5:5:5 pixels. The machine has this card unless the
// ZORPC_VIDEO environment variable is "vga": then a card without VBE.
card_config default_card();

namespace card {

const card_config &config();
const vbe_mode *find_mode(uint16_t number);
const vbe_mode *current_mode();  // null in text mode
void set_text_mode();
bool set_mode(uint16_t number, bool keep_memory);
bool select_bank(uint32_t bank);
uint32_t bank();
// The card's memory; empty if the host could not give it.
std::span<const uint8_t> memory();
// The DAC's 256 colours (red, green, blue; 6 bits each) as the BIOS sets them.
const std::array<std::array<uint8_t, 3>, 256> &palette();

}  // namespace card

namespace test {
void configure_card(const card_config &config);
uint32_t bank_switches();  // window moves since the last mode set
}  // namespace test

}  // namespace pc
