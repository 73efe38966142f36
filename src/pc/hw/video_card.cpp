#include "pc/hw/video_card.h"

#include "pc/hw/memory.h"
#include "pc/hw/video_palette.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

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
        m.supported = static_cast<uint32_t>(m.bytes_per_line()) * h <= card.memory_kib * 1024;
        return m;
    };
    card.modes = {
        make(0x100, 640, 400, 8, false),  make(0x101, 640, 480, 8, false),   make(0x103, 800, 600, 8, false),
        make(0x105, 1024, 768, 8, false), make(0x107, 1280, 1024, 8, false), make(0x110, 640, 480, 15, true),
        make(0x111, 640, 480, 16, true),  make(0x112, 640, 480, 24, true),   make(0x113, 800, 600, 15, true),
        make(0x114, 800, 600, 16, true),  make(0x115, 800, 600, 24, true),   make(0x116, 1024, 768, 15, true),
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
    card_config config = installed_card();
    // The card's memory lives in a shared-memory file: the card sees all of it
    // at `memory`, and the window maps the selected bank's pages of it. Made at
    // the first use, so a run that never draws a picture pays nothing for it.
    int file = -1;
    uint8_t *memory = nullptr;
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

size_t memory_size(const card_config &config) { return size_t{std::max<uint32_t>(config.memory_kib, 64)} * 1024; }

bool map_window(uint32_t bank)
{
    void *at = ::mmap(window(), bank_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, state().file,
                      static_cast<off_t>(bank) * bank_size);
    return at != MAP_FAILED;
}

// A memory file of the card's size that begins with `from`, mapped at memory;
// -1 when the host cannot give one.
int new_memory_file(const uint8_t *from, size_t from_size, uint8_t *&memory)
{
    const size_t size = memory_size(state().config);
    int file = ::memfd_create("video memory", MFD_CLOEXEC);
    if (file < 0)
        return -1;
    void *at = MAP_FAILED;
    if (::ftruncate(file, static_cast<off_t>(size)) == 0)
        at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (at == MAP_FAILED) {
        ::close(file);
        return -1;
    }
    memory = static_cast<uint8_t *>(at);
    std::memcpy(memory, from, from_size);
    return file;
}

// A process forked without exec (a death test) would otherwise draw on its
// parent's card: the shared mapping is the same memory in both.
void own_memory_in_child()
{
    card_state &s = state();
    if (!s.memory)
        return;
    const size_t size = memory_size(s.config);
    uint8_t *copy = nullptr;
    int file = new_memory_file(s.memory, size, copy);
    if (file < 0)
        return;  // no memory for a copy: the child goes on sharing
    int old_file = s.file;
    uint8_t *old_memory = s.memory;
    s.file = file;
    if (!map_window(s.bank)) {
        s.file = old_file;
        ::munmap(copy, size);
        ::close(file);
        return;
    }
    s.memory = copy;
    ::munmap(old_memory, size);
    ::close(old_file);
}

// Before the memory exists the window stands for bank 0: what was written
// there is carried over.
bool make_memory()
{
    card_state &s = state();
    if (s.memory)
        return true;
    static const bool fork_handled = ::pthread_atfork(nullptr, nullptr, own_memory_in_child) == 0;
    (void)fork_handled;
    uint8_t *memory = nullptr;
    s.file = new_memory_file(window(), bank_size, memory);
    if (s.file < 0)
        return false;
    if (!map_window(0)) {
        ::munmap(memory, memory_size(s.config));
        ::close(s.file);
        s.file = -1;
        return false;
    }
    s.memory = memory;
    s.bank = 0;
    return true;
}

void clear_memory()
{
    card_state &s = state();
    const size_t size = memory_size(s.config);
    // Giving the pages back clears them without touching each one.
    if (::fallocate(s.file, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0)
        std::memset(s.memory, 0, size);
}

// Back to power-on: no memory made yet, and a blank window.
void drop_memory()
{
    card_state &s = state();
    if (s.memory) {
        ::munmap(s.memory, memory_size(s.config));
        ::close(s.file);
        s.memory = nullptr;
        s.file = -1;
    }
    ::mmap(window(), bank_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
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
    if (!mode || !mode->supported || s.config.set_mode_fails || !make_memory())
        return false;
    if (s.bank != 0 && !map_window(0))
        return false;
    s.mode = mode;
    s.bank = 0;
    s.switches = 0;
    if (!keep_memory)
        clear_memory();
    return true;
}

bool select_bank(uint32_t bank)
{
    card_state &s = state();
    if ((uint64_t{bank} + 1) * bank_size > memory_size(s.config))
        return false;  // past the card's memory: the window stays where it was
    if (!make_memory())
        return false;
    if (bank != s.bank && !map_window(bank))
        return false;
    s.bank = bank;
    ++s.switches;
    return true;
}

uint32_t bank() { return state().bank; }

std::span<const uint8_t> memory()
{
    if (!make_memory())
        return {};
    return {state().memory, memory_size(state().config)};
}

const std::array<std::array<uint8_t, 3>, 256> &palette()
{
    static const std::array<std::array<uint8_t, 3>, 256> colours = vga_palette();
    return colours;
}

}  // namespace card

namespace test {

void configure_card(const card_config &config)
{
    card_state &s = state();
    drop_memory();
    s.config = config;
    s.mode = nullptr;
    s.bank = 0;
    s.switches = 0;
}

uint32_t bank_switches() { return state().switches; }

}  // namespace test

}  // namespace pc
