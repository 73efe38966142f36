// Presenting the 80 x 25 text screen to a terminal: the time to build the bytes
// of a frame, and how many bytes it takes (the "bytes" counter, per frame). The
// Widget cases draw with the toolkit's own widgets on the emulated text screen.
//
//   build/release/bench/text_frame_bench
//
// Targets: a one-cell drag step under 6 KB and 1 ms, opening a message box under 4 KB.
#include "common/guitext.h"
#include "common/mouseasm.h"
#include "common/screen.h"
#include "pc/bios/interrupts.h"
#include "pc/host/host.h"
#include "pc/host/text_view.h"
#include "widget_screen.h"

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

// ---------------------------------------------------------------- the widgets

// A window filling the screen with four bordered buttons, two text fields and a
// label, drawn. The parts come first, so they outlive the window that unlinks them.
struct full_screen_window {
    BUTTON_TEXT buttons[4] = {{1, 1, 12, 3, 1, "Load", nullptr, 0, 4, 3},
                              {1, 1, 12, 3, 1, "Display", nullptr, 0, 4, 3},
                              {1, 1, 12, 3, 1, "Convert", nullptr, 0, 4, 3},
                              {1, 1, 12, 3, 1, "Exit", nullptr, 0, 4, 3}};
    TEXT_FIELD_TEXT file{1, 1, 50, "Current File:", 14, 1, 7, 0};
    TEXT_FIELD_TEXT pcx{1, 1, 50, "PCX File:", 14, 1, 7, 0};
    LABEL_TEXT label{1, 1, "Choose a screenshot, then what to do with it.", 15, 1};
    WINDOW_TEXT window{1, 1, 80, 25, "Zorvanis RAW Converter", 1, 1, 1, 14, 15, 14};

    full_screen_window()
    {
        for (int i = 0; i < 4; ++i)
            window.open(8 + i * 17, 17, &buttons[i]);
        file.change_text("C:\\ZORVANIS\\SHOTS\\PIC001.RAW");
        pcx.change_text("PIC001.pcx");
        window.open(20, 6, &file);
        window.open(20, 9, &pcx);
        window.open(6, 13, &label);
        window.draw();
    }
};

// A message box as msg_window lays out "Hello, " (which runs a modal loop, so it
// cannot be called here), opening over the full-screen window: the update of the
// frame before it to the frame with it.
void BM_WidgetMessageBoxOpening(benchmark::State &state, bool truecolor)
{
    headless_screen();
    patterned_background();
    full_screen_window below;
    pc::text_view::frame before = pc::text_view::current_frame();
    LABEL_TEXT label(1, 1, "Hello, ", 0, 7);
    BUTTON_TEXT ok(1, 1, 8, 1, 0, "Ok", nullptr, 0, 0, 2);
    WINDOW_TEXT box(32, 9, 20, 9, "Message", 1, 1, 7, 0, 15, 1);
    box.open(5, 5, &ok);  // (37, 14)
    box.open(2, 2, &label);
    box.draw();
    pc::text_view::frame after = pc::text_view::current_frame();

    screen_writer shown_before(truecolor);
    shown_before.update(before);
    size_t bytes = 0;
    for (auto _ : state) {
        screen_writer writer = shown_before;  // a 4 KB copy, small beside the update
        std::string out = writer.update(after);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// One step of a drag: a 30 x 18 window with its parts moved a cell over a
// patterned screen, right and back in turn. Timed with the widgets' own work:
// the move, taking the frame and its update. Only the net change is sent here;
// the terminal host also shows the frames in the middle of a move (see
// toolkit_idle_bench.py).
void BM_WidgetDragStep(benchmark::State &state, bool truecolor)
{
    headless_screen();
    patterned_background();
    BUTTON_TEXT hello(1, 1, 10, 3, 1, "Hello", nullptr, 0, 4, 3);
    BUTTON_TEXT quit(1, 1, 8, 1, 0, "Quit", nullptr, 0, 4, 3);
    TEXT_FIELD_TEXT field(1, 1, 14, "Name:", 14, 1, 7, 0);
    LABEL_TEXT label(1, 1, "Label text", 15, 1);
    WINDOW_TEXT window(20, 4, 30, 18, "Toolkit", 1, 1, 1, 14, 15, 14);
    window.open(3, 2, &hello);
    window.open(19, 2, &quit);
    field.change_text("someone");
    window.open(9, 7, &field);
    window.open(3, 10, &label);
    window.draw();

    screen_writer writer(truecolor);
    writer.update(pc::text_view::current_frame());
    size_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        window.moverel(n++ & 1 ? -1 : 1, 0);
        std::string out = writer.update(pc::text_view::current_frame());
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// A bordered button pressed and let go in turn on the full-screen window: its
// redraw, taking the frame and its update.
void BM_WidgetButtonPress(benchmark::State &state, bool truecolor)
{
    headless_screen();
    patterned_background();
    full_screen_window screen;
    BUTTON_TEXT &button = screen.buttons[1];

    screen_writer writer(truecolor);
    writer.update(pc::text_view::current_frame());
    size_t bytes = 0;
    for (auto _ : state) {
        button.pressed = static_cast<int16_t>(!button.pressed);
        button.draw();
        std::string out = writer.update(pc::text_view::current_frame());
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_FullFrameWindowed);
BENCHMARK(BM_FullFrameWindowed256);
BENCHMARK(BM_FullFrameEveryCellNewColours);
BENCHMARK(BM_ChangedFrameEveryCellNewColours);
BENCHMARK(BM_OneCellChange);
BENCHMARK(BM_OneCellChangeNewColours);
BENCHMARK_CAPTURE(BM_WidgetMessageBoxOpening, truecolor, true);
BENCHMARK_CAPTURE(BM_WidgetMessageBoxOpening, 256, false);
BENCHMARK_CAPTURE(BM_WidgetDragStep, truecolor, true);
BENCHMARK_CAPTURE(BM_WidgetDragStep, 256, false);
BENCHMARK_CAPTURE(BM_WidgetButtonPress, truecolor, true);
BENCHMARK_CAPTURE(BM_WidgetButtonPress, 256, false);

}  // namespace

BENCHMARK_MAIN();
