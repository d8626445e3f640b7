/*
 * Times the display core's fills, red step and redraw without a window. Each benchmark builds its
 * grid and surface before the timed loop, so only the operation itself counts. DoNotOptimize and
 * ClobberMemory make its stores count as read, or the compiler could drop them.
 */
#include "cellgrid.h"
#include "dotsurface.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Larger than the grid's 128 by 64 dots at pitch 4 (512 by 256), so DrawAll takes its whole-grid
// path, not dot by dot.
constexpr int iImWidth = 536;
constexpr int iImHeight = 280;

// Clearing the whole picture once: no redraw can write it faster.
void BM_SurfaceMemset(benchmark::State &state)
{
    std::vector<TColor> pixels(iImWidth * iImHeight);
    for (auto _ : state) {
        std::memset(pixels.data(), 0xFF, pixels.size() * sizeof(TColor));
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SurfaceMemset);

// Three draws per cell: 24576 per iteration, against 8192 in GradientFill.
void BM_StartupFill(benchmark::State &state)
{
    TCellGrid grid;
    for (auto _ : state) {
        grid.StartupFill();
        benchmark::DoNotOptimize(&grid);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StartupFill);

void BM_GradientFill(benchmark::State &state)
{
    TCellGrid grid;
    for (auto _ : state) {
        grid.GradientFill();
        benchmark::DoNotOptimize(&grid);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GradientFill);

void BM_RedStep(benchmark::State &state)
{
    TCellGrid grid;
    grid.StartupFill();
    for (auto _ : state) {
        // Reds carry over between iterations, but the step has no branch on colour, so the work
        // stays equal.
        grid.RedStep();
        benchmark::DoNotOptimize(&grid);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RedStep);

void BM_DrawAll(benchmark::State &state)
{
    TCellGrid grid;
    grid.StartupFill();
    TDotSurface surface(iImWidth, iImHeight);
    for (auto _ : state) {
        // Unchanged colours are still redrawn in full.
        surface.DrawAll(grid.Colors());
        benchmark::DoNotOptimize(surface.Bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawAll);

// What one press of the red-step button costs the core.
void BM_RedStepAndDrawAll(benchmark::State &state)
{
    TCellGrid grid;
    grid.StartupFill();
    TDotSurface surface(iImWidth, iImHeight);
    for (auto _ : state) {
        grid.RedStep();
        surface.DrawAll(grid.Colors());
        benchmark::DoNotOptimize(surface.Bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RedStepAndDrawAll);

} // namespace

BENCHMARK_MAIN();
