// Draws synthetic 640 x 480 RAW screenshots of a game-like scene: a sky gradient,
// hills, a tiled floor, a sun, sprites with fine detail and a status bar of
// text-like glyphs. The pictures mix long flat runs with busy detail and many
// samples of 0xC0 and above, the cases the PCX encoder must get right.
//
//   zorsample [directory] [count]   writes PIC001.RAW, PIC002.RAW, ... (default: ., 3)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Rows count downwards from 0: sky and hills take 0 to 299, the floor 300 to 431 and the status
// bar 432 to 479. The floor's 132 rows make exactly eleven tile rows of 12.
constexpr int width = 640;
constexpr int height = 480;
constexpr int horizon = 300;
constexpr int status_top = 432;

struct rgb {
    uint8_t r, g, b;
};

// Pixels lie row by row from the top, and start black. set() drops points outside the picture, so
// shapes may overhang its edges; get() does no such check, so its caller must stay inside.
class picture {
public:
    picture() : pixels(width * height) {}
    void set(int x, int y, rgb c)
    {
        if (x >= 0 && x < width && y >= 0 && y < height)
            pixels[y * width + x] = c;
    }
    rgb get(int x, int y) const { return pixels[y * width + x]; }
    bool save(const std::string &path) const
    {
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        bool ok = std::fwrite(pixels.data(), sizeof(rgb), pixels.size(), f) == pixels.size();
        // fclose comes first in the test so that the file is closed even after a short write; it
        // also reports buffered data that fails to reach the disk.
        return std::fclose(f) == 0 && ok;
    }

private:
    std::vector<rgb> pixels;
};
// save() writes the structs as they lie in memory, so padding would end up in the file. Each
// picture is 640 * 480 * 3 = 921600 bytes.
static_assert(sizeof(rgb) == 3);

// A small deterministic generator, so every build draws the same samples.
class random_source {
public:
    explicit random_source(uint32_t seed) : state(seed * 747796405u + 2891336453u) {}
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        uint32_t x = state;
        // The low bits of such a multiply-and-add state repeat quickly, and below() depends on
        // them, so the high bits are folded down first. Only the copy is scrambled, not the state.
        x ^= x >> 15;
        x *= 0x2C1B3C6Du;
        x ^= x >> 12;
        return x;
    }
    // Gives 0 to n - 1; n must be above zero.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

private:
    uint32_t state;
};

// The subtraction is done in int, so b may be less than a: 200 to 100 at 0.35 gives 165. t must
// stay within 0 to 1 for the result to fit a byte.
uint8_t mix(uint8_t a, uint8_t b, double t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

rgb blend(rgb a, rgb b, double t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)}; }

void draw_sky(picture &pic, rgb top, rgb bottom)
{
    for (int y = 0; y < horizon; ++y) {
        // Dividing by horizon - 1 makes row 299 reach exactly the bottom colour.
        rgb c = blend(top, bottom, static_cast<double>(y) / (horizon - 1));
        for (int x = 0; x < width; ++x)
            pic.set(x, y, c);
    }
}

void draw_sun(picture &pic, int cx, int cy, int radius)
{
    for (int y = cy - radius - 8; y <= cy + radius + 8; ++y)
        for (int x = cx - radius - 8; x <= cx + radius + 8; ++x) {
            double d = std::hypot(x - cx, y - cy);
            if (d <= radius)
                pic.set(x, y, {255, 240, 200});
            else if (d <= radius + 8 && y < horizon)
                pic.set(x, y, blend({255, 214, 120}, pic.get(x, y), (d - radius) / 8));
        }
}

void draw_hills(picture &pic, rgb colour, double phase, int base, int amplitude)
{
    for (int x = 0; x < width; ++x) {
        // The weights add up to 1, so the ridge stays within amplitude of base. A ridge below the
        // horizon draws nothing in that column.
        int top = base - static_cast<int>(amplitude *
                                          (0.6 * std::sin(x / 53.0 + phase) + 0.4 * std::sin(x / 17.0 + 2 * phase)));
        for (int y = top; y < horizon; ++y)
            pic.set(x, y, colour);
    }
}

void draw_floor(picture &pic, random_source &random, rgb light, rgb dark)
{
    for (int y = horizon; y < status_top; ++y) {
        int row = (y - horizon) / 12;
        for (int x = 0; x < width; ++x) {
            // Odd rows shift by half a tile, like brickwork: in row 1 the joint falls at x = 16,
            // where (16 + 16) / 32 starts column 1.
            int column = (x + (row % 2) * 16) / 32;
            rgb c = (row + column) % 2 ? light : dark;
            if ((x + (row % 2) * 16) % 32 == 0 || (y - horizon) % 12 == 0)
                c = {40, 32, 24};  // mortar lines
            else if (random.below(23) == 0)
                c = blend(c, {0, 0, 0}, 0.35);  // speckles of fine detail
            pic.set(x, y, c);
        }
    }
}

// A sprite of 16 x 24 cells, mirrored so it looks like a figure.
void draw_sprite(picture &pic, random_source &random, int left, int top)
{
    const rgb palette[4] = {{220, 40, 40}, {250, 200, 160}, {30, 60, 200}, {255, 255, 255}};
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 8; ++x) {
            if (random.below(3) == 0)
                continue;
            // Bands of six rows pick the colour, and the random step mixes in the next one; in the
            // last band 3 + 1 wraps to 0.
            rgb c = palette[(y / 6 + random.below(2)) % 4];
            pic.set(left + x, top + y, c);
            pic.set(left + 15 - x, top + y, c);
        }
}

void draw_glyph(picture &pic, uint64_t bits, int left, int top, rgb ink)
{
    // Bit y * 5 + x is one dot, so the low 35 bits hold the glyph, top row first.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            if (bits >> (y * 5 + x) & 1)
                pic.set(left + x, top + y, ink);
}

void draw_status_bar(picture &pic, random_source &random, int health)
{
    for (int y = status_top; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pic.set(x, y, y == status_top ? rgb{200, 200, 210} : rgb{16, 16, 24});
    for (int line = 0; line < 2; ++line)
        for (int i = 0; i < 40; ++i) {
            if (random.below(7) == 0)
                continue;  // spaces between words
            // The constant sets bits 2, 7 and 12, the middle dots of the top three rows, so no
            // glyph comes out blank.
            uint64_t bits = (uint64_t{random.next()} << 32 | random.next()) | 0x01084;
            draw_glyph(pic, bits, 12 + i * 7, status_top + 10 + line * 14,
                       line ? rgb{255, 255, 255} : rgb{255, 220, 64});
        }
    // The bar is 200 pixels wide, two per point of health; the rest stays dark red.
    for (int x = 0; x < 200; ++x)
        for (int y = status_top + 12; y < status_top + 30; ++y)
            pic.set(width - 220 + x, y,
                    x < health * 2 ? blend({255, 32, 32}, {255, 200, 0}, x / 200.0) : rgb{60, 0, 0});
}

// Layers go from back to front, each covering the last. number must be at least 1, or the sky
// index turns negative.
void draw_scene(picture &pic, int number)
{
    random_source random(static_cast<uint32_t>(number));
    const rgb skies[3][2] = {
        {{24, 40, 120}, {250, 170, 90}}, {{0, 90, 200}, {190, 230, 255}}, {{10, 10, 40}, {120, 60, 140}}};
    const rgb(&sky)[2] = skies[(number - 1) % 3];
    draw_sky(pic, sky[0], sky[1]);
    // The remainder applies to 140 * number before 120 is added: picture 3 gives 420 % 400 = 20,
    // so x = 140. The sun and its glow thus stay inside the picture.
    draw_sun(pic, 120 + 140 * number % 400, 90 + 20 * (number % 3), 28);
    draw_hills(pic, {90, 60, 110}, number * 0.7, 250, 40);
    draw_hills(pic, {40, 90, 50}, number * 1.3, 285, 18);
    draw_floor(pic, random, {200, 180, 140}, {150, 130, 100});
    for (int i = 0; i < 6 + number; ++i)
        draw_sprite(pic, random, random.below(width - 16), horizon + random.below(status_top - horizon - 24));
    draw_status_bar(pic, random, 30 + random.below(70));
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf(
            "Usage: zorsample [DIRECTORY] [COUNT]\n"
            "Draws COUNT (1 to 999, default 3) sample RAW screenshots, PIC001.RAW on,\n"
            "in DIRECTORY (default the current one).\n");
        return 0;
    }
    std::string dir = argc > 1 ? argv[1] : ".";
    // atoi gives 0 for text that is not a number, which the range check then rejects.
    int count = argc > 2 ? std::atoi(argv[2]) : 3;
    if (count < 1 || count > 999) {
        std::fprintf(stderr, "zorsample: the count must be 1 to 999\n");
        return 2;
    }
    for (int n = 1; n <= count; ++n) {
        picture pic;
        draw_scene(pic, n);
        char leaf[16];
        std::snprintf(leaf, sizeof leaf, "PIC%03d.RAW", n);
        std::string path = dir + "/" + leaf;
        if (!pic.save(path)) {
            std::fprintf(stderr, "zorsample: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
