// Drawing in the VESA window of the emulated card, 640 x 480 in 256 colours:
// the whole screen point by point (a bank selection for every point, so this
// measures what selecting a bank costs) and as one filled rectangle.
//
//   build/release/bench/svga_draw_bench
//
// Targets: the screen point by point under 30 ms, the filled rectangle under 5 ms.
#include "commonsv/svga.h"
#include "pc/host/host.h"
#include "pc/hw/video_card.h"

#include <benchmark/benchmark.h>

namespace {

void set_mode()
{
    pc::test::force_headless_host();
    if (!vesa_mode && !install_vesa(640, 480, 8))
        std::abort();
}

void BM_ScreenPointByPoint(benchmark::State &state)
{
    set_mode();
    const uint32_t before = pc::test::bank_switches();
    int16_t colour = 0;
    for (auto _ : state) {
        for (int16_t y = 0; y < 480; ++y)
            for (int16_t x = 0; x < 640; ++x)
                sv_pset(x, y, colour);
        ++colour;
        benchmark::DoNotOptimize(pc::card::bank());
    }
    state.counters["selections"] = benchmark::Counter(static_cast<double>(pc::test::bank_switches() - before),
                                                      benchmark::Counter::kAvgIterations);
}

void BM_ScreenFilledRectangle(benchmark::State &state)
{
    set_mode();
    int16_t colour = 0;
    for (auto _ : state) {
        sv_rectfill(0, 0, 639, 479, colour++);
        benchmark::DoNotOptimize(pc::card::bank());
    }
}

// Bank 0 and bank 1 by turns: the cost of one selection that moves the window.
void BM_BankSelection(benchmark::State &state)
{
    set_mode();
    uint16_t bank = 0;
    for (auto _ : state) {
        set_vesa_bank(bank);
        bank ^= 1;
    }
}

}  // namespace

BENCHMARK(BM_ScreenPointByPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenFilledRectangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BankSelection)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
