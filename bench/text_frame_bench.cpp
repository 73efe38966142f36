// Presenting the 80 x 25 text screen to a terminal: the time to build the bytes
// of a frame, and how many bytes it takes (the "bytes" counter, per frame).
//
//   build/release/bench/text_frame_bench
#include "pc/host/text_view.h"

#include <benchmark/benchmark.h>
#include <cstring>

using pc::text_view::frame;
using pc::text_view::screen_writer;

namespace {

void fill(frame &f, int left, int top, int right, int bottom, uint8_t c, uint8_t attribute)
{
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            f.cells[(row * 80 + column) * 2] = c;
            f.cells[(row * 80 + column) * 2 + 1] = attribute;
        }
}

void text(frame &f, int column, int row, const char *s, uint8_t attribute)
{
    for (; *s; ++s, ++column) {
        f.cells[(row * 80 + column) * 2] = static_cast<uint8_t>(*s);
        f.cells[(row * 80 + column) * 2 + 1] = attribute;
    }
}

// A window filling the screen, four push buttons with shadows and two text fields.
frame windowed_screen()
{
    frame f{};
    fill(f, 0, 0, 79, 24, ' ', 0x1F);
    fill(f, 0, 0, 79, 0, 0xCD, 0x1F);
    fill(f, 0, 24, 79, 24, 0xCD, 0x1F);
    fill(f, 0, 0, 0, 24, 0xBA, 0x1F);
    fill(f, 79, 0, 79, 24, 0xBA, 0x1F);
    text(f, 30, 0, " Zorvanis RAW Converter ", 0x1E);
    const char *buttons[] = {"  Load  ", " Display", " Convert", "  Exit  "};
    for (int i = 0; i < 4; ++i) {
        fill(f, 8 + i * 17, 18, 8 + i * 17 + 11, 20, ' ', 0x2F);
        text(f, 10 + i * 17, 19, buttons[i], 0x2F);
        fill(f, 9 + i * 17, 21, 8 + i * 17 + 12, 21, 0xDF, 0x10);
        fill(f, 8 + i * 17 + 12, 19, 8 + i * 17 + 12, 20, 0xDB, 0x10);
    }
    text(f, 6, 6, "Current File:", 0x1E);
    fill(f, 20, 6, 70, 6, ' ', 0x70);
    text(f, 20, 6, "C:\\ZORVANIS\\SHOTS\\PIC001.RAW", 0x70);
    text(f, 6, 9, "PCX File:", 0x1E);
    fill(f, 20, 9, 70, 9, ' ', 0x70);
    text(f, 20, 9, "PIC001.pcx", 0x70);
    return f;
}

// Every cell a character and a colour pair of its own, different in each of two frames.
frame busy_screen(int phase)
{
    frame f{};
    for (int i = 0; i < 2000; ++i) {
        f.cells[i * 2] = static_cast<uint8_t>(0x21 + (i + phase) % 90);
        f.cells[i * 2 + 1] = static_cast<uint8_t>(i * 37 + phase * 11);
    }
    return f;
}

void full_frame(benchmark::State &state, const frame &shown, bool truecolor)
{
    screen_writer writer(truecolor);
    size_t bytes = 0;
    for (auto _ : state) {
        writer.invalidate();
        std::string out = writer.update(shown);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_FullFrameWindowed(benchmark::State &state) { full_frame(state, windowed_screen(), true); }
void BM_FullFrameWindowed256(benchmark::State &state) { full_frame(state, windowed_screen(), false); }
void BM_FullFrameEveryCellNewColours(benchmark::State &state) { full_frame(state, busy_screen(0), true); }

// Alternates two frames that differ in every cell, so every frame sends every cell.
void BM_ChangedFrameEveryCellNewColours(benchmark::State &state)
{
    screen_writer writer(true);
    frame frames[2] = {busy_screen(0), busy_screen(1)};
    writer.update(frames[1]);
    size_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        std::string out = writer.update(frames[n++ & 1]);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// A character typed into a text field: one cell, the colours of the field.
void BM_OneCellChange(benchmark::State &state)
{
    screen_writer writer(true);
    frame f = windowed_screen();
    writer.update(f);
    uint8_t *cell = f.cells + (9 * 80 + 30) * 2;
    cell[0] = 'x';
    writer.update(f);  // the field's colours are now the terminal's
    size_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        cell[0] = n++ & 1 ? 'a' : 'b';
        std::string out = writer.update(f);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// One cell of new colours far from the last one drawn: a move and both colours.
void BM_OneCellChangeNewColours(benchmark::State &state)
{
    screen_writer writer(true);
    frame f = windowed_screen();
    writer.update(f);
    size_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        bool odd = n & 1, flip = n & 2;
        ++n;
        uint8_t *cell = f.cells + (odd ? (23 * 80 + 78) : (1 * 80 + 1)) * 2;
        cell[0] = 'z';
        cell[1] = odd ? (flip ? 0x5A : 0x2C) : (flip ? 0x4E : 0x3F);
        std::string out = writer.update(f);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_FullFrameWindowed);
BENCHMARK(BM_FullFrameWindowed256);
BENCHMARK(BM_FullFrameEveryCellNewColours);
BENCHMARK(BM_ChangedFrameEveryCellNewColours);
BENCHMARK(BM_OneCellChange);
BENCHMARK(BM_OneCellChangeNewColours);

}  // namespace

BENCHMARK_MAIN();
