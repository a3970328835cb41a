// Grid passes that games run every step over map-sized grids: adding over a
// rectangle, a disk query, an overlapping copy within one grid, and sorting
// rows by a column.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "core/CDS_Grid.h"
#include "core/DS_Core.h"
#include "core/Random.h"

// Times four CDS_Grid operations, each on a grid built once before its timed loop. The disk query
// and the self-copy start from the repeatable numbers written here, the add works on the grid as
// constructed, and the sort refills its key column before each pass.
static void FillNumbers(CDS_Grid* grid)
{
    for (int i = 0; i < grid->width * grid->height; i++) RValue_SetReal(&grid->cells[i], (i * 7919) % 1000);
}

static void BM_Grid_AddRegion(benchmark::State& state)
{
    CDS_Grid grid(256, 256);
    RValue one = MakeReal(1);
    for (auto _ : state) grid.CombineRegion(DS_COMBINE_ADD, 0, 0, 255, 255, &one);
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_Grid_AddRegion);

static void BM_Grid_DiskMax(benchmark::State& state)
{
    CDS_Grid grid(256, 256);
    FillNumbers(&grid);
    RValue out = MakeReal(0);
    for (auto _ : state) {
        grid.GetDiskMax(&out, 128, 128, 100);
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(BM_Grid_DiskMax);

static void BM_Grid_CopyWithinOneGrid(benchmark::State& state)
{
    CDS_Grid grid(256, 256);
    FillNumbers(&grid);
    // Cells 0 to 200 on each axis land on 10 to 210, still inside 256, so most of the source is
    // also destination.
    for (auto _ : state) grid.CombineGridRegion(DS_COMBINE_SET, &grid, 0, 0, 200, 200, 10, 10);
}
BENCHMARK(BM_Grid_CopyWithinOneGrid);

static void BM_Grid_SortByColumn(benchmark::State& state)
{
    CDS_Grid grid(8, 4096);
    for (auto _ : state) {
        state.PauseTiming();
        // Reseeding gives each pass the same unsorted keys; without the refill, later passes would
        // sort rows already in order.
        Random_Seed(3);
        for (int y = 0; y < grid.height; y++) RValue_SetReal(grid.Cell(0, y), Random_Real(1000));
        state.ResumeTiming();
        grid.SortByColumn(0, 1);
    }
}
BENCHMARK(BM_Grid_SortByColumn);
BENCHMARK_MAIN();
