// The file dialog over a directory of 10,000 files, half of them with long names
// that go by their aliases: opening it up to its first frame, and paging through
// its list. Time, and the bytes of the frame update that shows the result (the
// "bytes" counter). Run in a directory of its own, made under the system's
// temporary directory and removed at the end.
//
//   build/release/bench/file_dialog_bench
//
// Targets: opening under 150 ms; a Page Down in the list under 1 ms and 4 KB.
#include "common/guitext.h"
#include "common/keyboard.h"
#include "common/mouseasm.h"
#include "common/screen.h"
#include "pc/bios/interrupts.h"
#include "pc/host/host.h"
#include "pc/host/text_view.h"
#include "widget_screen.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

using pc::text_view::frame;
using pc::text_view::screen_writer;

namespace {

namespace fs = std::filesystem;

constexpr int file_count = 10000;

// Half "Screenshot of level 00001.raw" and the like, half "P00001.RAW".
void make_files(const fs::path &dir)
{
    char name[64];
    for (int i = 0; i < file_count / 2; ++i) {
        std::snprintf(name, sizeof name, "Screenshot of level %05d.raw", i);
        std::ofstream(dir / name) << 'x';
        std::snprintf(name, sizeof name, "P%05d.RAW", i);
        std::ofstream(dir / name) << 'x';
    }
}

fs::path new_directory()
{
    std::string pattern = (fs::temp_directory_path() / "zorbench.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("file_dialog_bench: mkdtemp");
        std::exit(1);
    }
    fs::path dir = pattern;
    make_files(dir);
    return dir;
}

// What FILEDIAG_TYPE::open does before its loop shows the first frame, as
// file_window sets it up: placed, the drives and the files found, drawn.
void open_steps(FILE_TEXT &dialog)
{
    dialog.window->change_title("Pick");
    dialog.ok_button->change_text("Take");
    dialog.window->visible = 0;  // placed without drawing, as open places it
    dialog.move(25, 3);
    dialog.window->visible = 1;
    dialog.find_drives();
    dialog.find_files("*.raw");
    dialog.window->draw();
}

// The steps of opening, timed with taking the frame and its update from the
// screen under the dialog.
void BM_FileDialogFirstFrame(benchmark::State &state, bool truecolor)
{
    headless_screen();
    patterned_background();
    const std::vector<uint8_t> background(textvga_ptr, textvga_ptr + 4000);
    screen_writer shown_before(truecolor);
    shown_before.update(pc::text_view::current_frame());
    size_t bytes = 0;
    int entries = 0;
    for (auto _ : state) {
        std::memcpy(textvga_ptr, background.data(), background.size());
        FILE_TEXT dialog;
        open_steps(dialog);
        screen_writer writer = shown_before;
        std::string out = writer.update(pc::text_view::current_frame());
        bytes = out.size();
        entries = dialog.file_list->items.count();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["entries"] = entries;
}

// file_window as a program calls it, closed by an Escape that waits in the
// input queue: the whole of opening, its first pass and closing. The first
// frame is taken at the dialog's first wait for input.
void open_and_escape(benchmark::State &state, bool fresh_directory)
{
    headless_screen();
    patterned_background();
    screen_writer shown_before(true);
    shown_before.update(pc::text_view::current_frame());
    frame first{};
    fs::path home = fs::current_path();
    for (auto _ : state) {
        fs::path made;
        if (fresh_directory) {
            // A directory this run has not seen: every long name gets its alias now.
            state.PauseTiming();
            made = new_directory();
            fs::current_path(made);
            state.ResumeTiming();
        }
        pc::test::queue_action([&] { first = pc::text_view::current_frame(); });
        pc::test::queue_input("\x1b");
        char name[16] = "", pattern[8] = "*.raw", path[101] = "";
        int answer = file_window(name, pattern, path, "Pick", "Take");
        if (answer != 0)
            state.SkipWithError("the dialog did not take the Escape");
        if (fresh_directory) {
            state.PauseTiming();
            fs::current_path(home);
            std::error_code ignored;
            fs::remove_all(made, ignored);
            state.ResumeTiming();
        }
    }
    state.counters["bytes"] = static_cast<double>(shown_before.update(first).size());
}

void BM_FileDialogOpenAndEscape(benchmark::State &state) { open_and_escape(state, false); }
void BM_FileDialogOpenAndEscapeNewDirectory(benchmark::State &state) { open_and_escape(state, true); }

// Page Down in the focused file list, the key as the terminal sends it: reading
// it, moving the selection, redrawing the list and its bar, taking the frame and
// its update. From the end it starts again at the top, untimed.
void BM_FileListPageDown(benchmark::State &state, bool truecolor)
{
    headless_screen();
    patterned_background();
    FILE_TEXT dialog;
    open_steps(dialog);
    LIST_TYPE &list = *dialog.file_list;
    dialog.window->change_focus(dialog.file_index);
    const int last = list.items.count() - 1;

    screen_writer writer(truecolor);
    writer.update(pc::text_view::current_frame());
    size_t bytes = 0;
    for (auto _ : state) {
        if (list.select >= last) {
            state.PauseTiming();
            list.move_abs(0);
            writer.update(pc::text_view::current_frame());
            state.ResumeTiming();
        }
        pc::test::terminal_input("\x1b[6~");
        keyboard.check();
        if (list.process_keys() != GUI_CHANGED)
            state.SkipWithError("Page Down did not move the selection");
        std::string out = writer.update(pc::text_view::current_frame());
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(BM_FileDialogFirstFrame, truecolor, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileDialogFirstFrame, 256, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileDialogOpenAndEscape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileDialogOpenAndEscapeNewDirectory)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FileListPageDown, truecolor, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FileListPageDown, 256, false)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fs::path home = fs::current_path();
    fs::path dir = new_directory();
    fs::current_path(dir);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::current_path(home);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
