#include "pc/host/picture.h"

#include "pc/host/terminal.h"

#include <algorithm>
#include <chafa.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <string>

extern char **environ;

namespace pc::picture {
namespace {

std::vector<uint8_t> last_shown;

// The picture library is loaded when the first picture is shown, not at start-up:
// most runs only convert, and loading it costs them time and memory.
struct chafa_library {
#define ZOR_CHAFA_FUNCTION(name) decltype(&::name) name = nullptr;
#define ZOR_CHAFA_FUNCTIONS                                   \
    ZOR_CHAFA_FUNCTION(chafa_term_db_get_default)             \
    ZOR_CHAFA_FUNCTION(chafa_term_db_detect)                  \
    ZOR_CHAFA_FUNCTION(chafa_term_info_have_seq)              \
    ZOR_CHAFA_FUNCTION(chafa_term_info_copy)                  \
    ZOR_CHAFA_FUNCTION(chafa_term_info_set_seq)               \
    ZOR_CHAFA_FUNCTION(chafa_calc_canvas_geometry)            \
    ZOR_CHAFA_FUNCTION(chafa_canvas_config_new)               \
    ZOR_CHAFA_FUNCTION(chafa_canvas_config_set_geometry)      \
    ZOR_CHAFA_FUNCTION(chafa_canvas_config_set_cell_geometry) \
    ZOR_CHAFA_FUNCTION(chafa_canvas_config_set_pixel_mode)    \
    ZOR_CHAFA_FUNCTION(chafa_canvas_config_set_canvas_mode)   \
    ZOR_CHAFA_FUNCTION(chafa_canvas_config_set_color_space)   \
    ZOR_CHAFA_FUNCTION(chafa_canvas_config_set_symbol_map)    \
    ZOR_CHAFA_FUNCTION(chafa_canvas_config_unref)             \
    ZOR_CHAFA_FUNCTION(chafa_symbol_map_new)                  \
    ZOR_CHAFA_FUNCTION(chafa_symbol_map_add_by_tags)          \
    ZOR_CHAFA_FUNCTION(chafa_symbol_map_unref)                \
    ZOR_CHAFA_FUNCTION(chafa_canvas_new)                      \
    ZOR_CHAFA_FUNCTION(chafa_canvas_draw_all_pixels)          \
    ZOR_CHAFA_FUNCTION(chafa_canvas_print)                    \
    ZOR_CHAFA_FUNCTION(chafa_canvas_unref)                    \
    ZOR_CHAFA_FUNCTION(g_string_free)
    ZOR_CHAFA_FUNCTIONS
#undef ZOR_CHAFA_FUNCTION
    bool loaded = false;
};

// chafa and the glib under it start threads of their own, when loaded and when
// used: they must take none of the main flow's signals, or the wait in the main
// thread sleeps through them. Threads take the signal mask of the thread that
// starts them, so every call into the library but writing its output holds them.
class wake_signals_held {
public:
    wake_signals_held()
    {
        sigset_t wake = terminal::main_flow_signals();
        ::pthread_sigmask(SIG_BLOCK, &wake, &before_);
    }
    ~wake_signals_held() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    wake_signals_held(const wake_signals_held &) = delete;
    wake_signals_held &operator=(const wake_signals_held &) = delete;

private:
    sigset_t before_;
};

const chafa_library &chafa()
{
    static const chafa_library library = [] {
        wake_signals_held held;
        chafa_library lib;
        void *handle = ::dlopen("libchafa.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return lib;
        bool all = true;
#define ZOR_CHAFA_FUNCTION(name)                                             \
    lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(handle, #name)); \
    all = all && lib.name;
        ZOR_CHAFA_FUNCTIONS
#undef ZOR_CHAFA_FUNCTION
        lib.loaded = all;
        return lib;
    }();
    return library;
}

uint8_t widen(uint32_t value, uint8_t bits)
{
    if (bits == 0)
        return 0;
    if (bits >= 8)
        return static_cast<uint8_t>(value >> (bits - 8));
    // Repeat the top bits into the low ones, so full scale stays full scale.
    uint32_t v = value << (8 - bits);
    return static_cast<uint8_t>(v | v >> bits);
}

bool answered_sixels = false;

// Inside tmux or screen, variables such as KONSOLE_VERSION or TERM_PROGRAM come
// from the terminal outside, whose graphics the multiplexer drops.
bool in_multiplexer()
{
    const char *term = std::getenv("TERM");
    return std::getenv("TMUX") || std::getenv("STY") ||
           (term && (!std::strncmp(term, "screen", 6) || !std::strncmp(term, "tmux", 4)));
}

ChafaTermInfo *term_info()
{
    static ChafaTermInfo *info = [] {
        wake_signals_held held;
        return chafa().chafa_term_db_detect(chafa().chafa_term_db_get_default(), environ);
    }();
    return info;
}

// The terminal's description, with sixels where the terminal itself said it
// draws them though its name does not tell.
ChafaTermInfo *term_info_with_sixels()
{
    static ChafaTermInfo *info = [] {
        ChafaTermInfo *copy = chafa().chafa_term_info_copy(term_info());
        chafa().chafa_term_info_set_seq(copy, CHAFA_TERM_SEQ_BEGIN_SIXELS, "\033P%1;%2;%3q", nullptr);
        chafa().chafa_term_info_set_seq(copy, CHAFA_TERM_SEQ_END_SIXELS, "\033\\", nullptr);
        return copy;
    }();
    return info;
}

ChafaPixelMode best_pixel_mode()
{
    if (in_multiplexer())
        return answered_sixels ? CHAFA_PIXEL_MODE_SIXELS : CHAFA_PIXEL_MODE_SYMBOLS;
    if (chafa().chafa_term_info_have_seq(term_info(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        return CHAFA_PIXEL_MODE_KITTY;
    if (chafa().chafa_term_info_have_seq(term_info(), CHAFA_TERM_SEQ_BEGIN_SIXELS))
        return CHAFA_PIXEL_MODE_SIXELS;
    return CHAFA_PIXEL_MODE_SYMBOLS;
}

// The picture's canvas in cells and where it goes: centred, from 1.
struct placement {
    int columns, rows, left, top;
    int cell_width, cell_height;  // pixels
    ChafaPixelMode pixel_mode;
};
placement rendered;  // that of the canvas rendered last

// However large the terminal says it is, the canvas is no larger than the
// picture can fill: in block symbols a cell a pixel across and two down (the
// half blocks), in sixels and kitty graphics the picture's own pixels.
placement place(int width, int height, ChafaPixelMode pixel_mode)
{
    terminal::size term = terminal::window_size();
    placement p{};
    p.pixel_mode = pixel_mode;
    p.cell_width = std::clamp(term.cell_width > 0 ? term.cell_width : 10, 1, std::max(width, 1));
    p.cell_height = std::clamp(term.cell_height > 0 ? term.cell_height : 20, 1, std::max(height, 1));
    bool symbols = pixel_mode == CHAFA_PIXEL_MODE_SYMBOLS;
    int most_columns = symbols ? width : (width + p.cell_width - 1) / p.cell_width;
    int most_rows = symbols ? (height + 1) / 2 : (height + p.cell_height - 1) / p.cell_height;
    p.columns = std::min(term.columns, most_columns);
    p.rows = std::min(term.rows, most_rows);
    wake_signals_held held;
    chafa().chafa_calc_canvas_geometry(width, height, &p.columns, &p.rows,
                                       static_cast<gfloat>(p.cell_width) / static_cast<gfloat>(p.cell_height), TRUE,
                                       FALSE);
    p.left = (term.columns - p.columns) / 2 + 1;
    p.top = (term.rows - p.rows) / 2 + 1;
    return p;
}

GString *render(const std::vector<uint8_t> &rgb, int width, int height, ChafaPixelMode pixel_mode)
{
    wake_signals_held held;
    const placement &where = rendered = place(width, height, pixel_mode);
    ChafaCanvasConfig *config = chafa().chafa_canvas_config_new();
    chafa().chafa_canvas_config_set_geometry(config, where.columns, where.rows);
    chafa().chafa_canvas_config_set_cell_geometry(config, where.cell_width, where.cell_height);
    chafa().chafa_canvas_config_set_pixel_mode(config, pixel_mode);
    // Not where the terminal's description has no 24-bit sequences (screen):
    // chafa would print no colour at all.
    bool direct = chafa().chafa_term_info_have_seq(term_info(), CHAFA_TERM_SEQ_SET_COLOR_FG_DIRECT);
    if ((terminal::truecolor() && direct) || pixel_mode != CHAFA_PIXEL_MODE_SYMBOLS) {
        chafa().chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    } else {
        // The cube and the grey ramp only (0-15 follow the user's theme), matched
        // by how colours look: in plain RGB distance muted hues fall to grey. A
        // terminal of 16 colours (the Linux console) gets the nearest of those,
        // as the 256-colour sequences it lacks would leave the picture without colour.
        ChafaCanvasMode mode = CHAFA_CANVAS_MODE_INDEXED_240;
        if (!chafa().chafa_term_info_have_seq(term_info(), CHAFA_TERM_SEQ_SET_COLOR_FG_256))
            mode = chafa().chafa_term_info_have_seq(term_info(), CHAFA_TERM_SEQ_SET_COLOR_FG_16)
                       ? CHAFA_CANVAS_MODE_INDEXED_16
                       : CHAFA_CANVAS_MODE_INDEXED_8;
        chafa().chafa_canvas_config_set_canvas_mode(config, mode);
        chafa().chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_DIN99D);
    }
    ChafaSymbolMap *symbols = chafa().chafa_symbol_map_new();
    chafa().chafa_symbol_map_add_by_tags(symbols,
                                         static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa().chafa_canvas_config_set_symbol_map(config, symbols);

    ChafaCanvas *canvas = chafa().chafa_canvas_new(config);
    chafa().chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), width, height, width * 3);
    GString *text = chafa().chafa_canvas_print(
        canvas, pixel_mode == CHAFA_PIXEL_MODE_SIXELS && in_multiplexer() ? term_info_with_sixels() : term_info());
    chafa().chafa_canvas_unref(canvas);
    chafa().chafa_symbol_map_unref(symbols);
    chafa().chafa_canvas_config_unref(config);
    return text;
}

// Block symbols come as lines: each one goes to its own row of the place.
void put(const GString &text, const placement &where)
{
    std::string out;
    out.reserve(text.len + static_cast<size_t>(where.rows) * 16);
    int row = where.top;
    auto move = [&] { out += "\x1b[" + std::to_string(row++) + ";" + std::to_string(where.left) + "H"; };
    move();
    for (size_t i = 0; i < text.len; ++i) {
        if (text.str[i] == '\n' && where.pixel_mode == CHAFA_PIXEL_MODE_SYMBOLS)
            move();
        else
            out += text.str[i];
    }
    terminal::write_out(out.data(), out.size());
}

}  // namespace

std::vector<uint8_t> decode(const vbe_mode &mode, std::span<const uint8_t> memory)
{
    const uint32_t pixel_bytes = (mode.bits_per_pixel + 7u) / 8u;
    const uint32_t line = mode.bytes_per_line();
    std::vector<uint8_t> rgb(static_cast<size_t>(mode.width) * mode.height * 3);
    uint8_t *out = rgb.data();
    for (uint32_t y = 0; y < mode.height; ++y)
        for (uint32_t x = 0; x < mode.width; ++x, out += 3) {
            size_t at = static_cast<size_t>(y) * line + x * pixel_bytes;
            if (at + pixel_bytes > memory.size())
                continue;
            uint32_t value = 0;
            for (uint32_t b = 0; b < pixel_bytes; ++b)
                value |= static_cast<uint32_t>(memory[at + b]) << (8 * b);
            if (mode.memory_model == 6) {
                auto field = [value](uint8_t size, uint8_t position) {
                    return widen(value >> position & ((1u << size) - 1), size);
                };
                out[0] = field(mode.red_size, mode.red_position);
                out[1] = field(mode.green_size, mode.green_position);
                out[2] = field(mode.blue_size, mode.blue_position);
            } else if (mode.bits_per_pixel <= 8) {
                const auto &dac = card::palette()[value & 0xFF];
                out[0] = widen(dac[0], 6), out[1] = widen(dac[1], 6), out[2] = widen(dac[2], 6);
            } else {
                out[0] = out[1] = out[2] = static_cast<uint8_t>(value);
            }
        }
    return rgb;
}

void show(const vbe_mode &mode, std::span<const uint8_t> memory, bool force)
{
    if (!chafa().loaded) {
        if (last_shown.empty()) {
            static const char notice[] = "\x1b[HThe picture cannot be shown: libchafa.so.0 is missing.";
            terminal::write_out(notice, sizeof notice - 1);
            last_shown.push_back(0);
        }
        return;
    }
    size_t visible = std::min<size_t>(memory.size(), static_cast<size_t>(mode.bytes_per_line()) * mode.height);
    if (!force && last_shown.size() == visible && std::equal(last_shown.begin(), last_shown.end(), memory.begin()))
        return;
    last_shown.assign(memory.begin(), memory.begin() + static_cast<long>(visible));

    std::vector<uint8_t> rgb = decode(mode, memory);
    ChafaPixelMode pixel_mode = best_pixel_mode();
    GString *text = render(rgb, mode.width, mode.height, pixel_mode);
    if (text->len == 0 && pixel_mode != CHAFA_PIXEL_MODE_SYMBOLS) {
        // The terminal lacks what that mode needs: chafa printed nothing.
        chafa().g_string_free(text, TRUE);
        text = render(rgb, mode.width, mode.height, CHAFA_PIXEL_MODE_SYMBOLS);
    }
    put(*text, rendered);
    chafa().g_string_free(text, TRUE);
}

void forget() { last_shown.clear(); }

void terminal_answered(bool sixels) { answered_sixels = sixels; }

}  // namespace pc::picture
