/*
 * Models a banked display card: its whole memory sits in a vector, and one bank of it at a time is
 * copied into the window in conventional memory, where the program reads and writes. Writes to the
 * window reach the vector only when store_window runs, so bank switches and whole-memory reads
 * begin with it. Setting a mode, choosing a bank and reconfiguring the card all end by loading the
 * window anew.
 */
#include "pc/video_card.h"

#include "pc/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pc {

card_config default_card()
{
    card_config card;
    const vbe_mode packed = {0, 0, 0, 8, 4};
    auto make = [&](uint16_t number, uint16_t w, uint16_t h, uint8_t bits, bool direct) {
        vbe_mode m = packed;
        m.number = number, m.width = w, m.height = h, m.bits_per_pixel = bits;
        if (direct && bits == 24) {
            m.memory_model = 6;
            m.red_size = m.green_size = m.blue_size = 8;
            m.red_position = 16, m.green_position = 8;
        } else if (direct) {
            m.memory_model = 6;  // 1:5:5:5, whatever the mode reports
            m.red_size = m.green_size = m.blue_size = 5;
            m.red_position = 10, m.green_position = 5;
            m.reserved_size = 1, m.reserved_position = 15;
        }
        // A mode stays in the list even when its picture needs more than the card's memory; it is
        // only marked, and set_mode then refuses it.
        m.supported = static_cast<uint32_t>(m.bytes_per_line()) * h <= card.memory_kib * 1024;
        return m;
    };
    card.modes = {
        make(0x100, 640, 400, 8, false),   make(0x101, 640, 480, 8, false),
        make(0x103, 800, 600, 8, false),   make(0x105, 1024, 768, 8, false),
        make(0x107, 1280, 1024, 8, false), make(0x110, 640, 480, 15, true),
        make(0x111, 640, 480, 16, true),   make(0x112, 640, 480, 24, true),
        make(0x113, 800, 600, 15, true),   make(0x114, 800, 600, 16, true),
        make(0x115, 800, 600, 24, true),   make(0x116, 1024, 768, 15, true),
    };
    return card;
}

namespace {

// ZORPC_VIDEO=vga gives the machine a plain VGA card, without a VESA BIOS Extension.
card_config installed_card()
{
    card_config card = default_card();
    const char *setting = std::getenv("ZORPC_VIDEO");
    if (setting && !std::strcmp(setting, "vga"))
        card.has_vbe = false;
    return card;
}

struct card_state {
    // Must stay declared before memory, whose size is computed from it: members are initialised in
    // order of declaration.
    card_config config = installed_card();
    std::vector<uint8_t> memory = std::vector<uint8_t>(config.memory_kib * 1024);
    // Null in text mode; otherwise points into config.modes, so replacing the configuration has to
    // reset it.
    const vbe_mode *mode = nullptr;
    uint32_t bank = 0;
    uint32_t switches = 0;
};

card_state &state()
{
    static card_state s;
    return s;
}

uint8_t *window() { return static_cast<uint8_t *>(MK_FP(window_segment, 0)); }

void store_window()
{
    card_state &s = state();
    std::memcpy(s.memory.data() + s.bank * bank_size, window(), bank_size);
}

void load_window()
{
    card_state &s = state();
    std::memcpy(window(), s.memory.data() + s.bank * bank_size, bank_size);
}

}  // namespace

namespace card {

const card_config &config() { return state().config; }

const vbe_mode *find_mode(uint16_t number)
{
    const auto &modes = state().config.modes;
    auto it = std::find_if(modes.begin(), modes.end(), [number](const vbe_mode &m) { return m.number == number; });
    return it == modes.end() ? nullptr : &*it;
}

const vbe_mode *current_mode() { return state().mode; }

void set_text_mode() { state().mode = nullptr; }

bool set_mode(uint16_t number, bool keep_memory)
{
    card_state &s = state();
    const vbe_mode *mode = find_mode(number);
    // Nothing has changed up to here, so a refused mode leaves the current mode, bank and memory
    // as they were.
    if (!mode || !mode->supported || s.config.set_mode_fails)
        return false;
    s.mode = mode;
    // When memory is kept, the window is saved while s.bank still names the bank it shows. When it
    // is cleared, saving would bring old pixels back, so the window is just overwritten by the
    // load below.
    if (!keep_memory)
        std::fill(s.memory.begin(), s.memory.end(), 0);
    else
        store_window();
    s.bank = 0;
    s.switches = 0;
    load_window();
    return true;
}

bool select_bank(uint32_t bank)
{
    card_state &s = state();
    if (static_cast<uint64_t>(bank + 1) * bank_size > s.memory.size())
        return false;  // past the card's memory: the window stays where it was
    // The order matters: the old bank is saved under its own number before s.bank changes, and the
    // new one is loaded after.
    store_window();
    s.bank = bank;
    load_window();
    ++s.switches;
    return true;
}

uint32_t bank() { return state().bank; }

const std::vector<uint8_t> &memory()
{
    // Brings the vector up to date with what was written through the window since the last switch.
    store_window();
    return state().memory;
}

}  // namespace card

namespace test {

void configure_card(const card_config &config)
{
    card_state &s = state();
    s.config = config;
    // At least 64 KiB are kept, however small the configured size, so that load_window has memory
    // to copy from.
    s.memory.assign(std::max<uint32_t>(config.memory_kib, 64) * 1024, 0);
    s.mode = nullptr;
    s.bank = 0;
    s.switches = 0;
    load_window();
}

uint32_t bank_switches() { return state().switches; }

}  // namespace test

}  // namespace pc
