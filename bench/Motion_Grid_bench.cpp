// Grid path searches the way games plan routes: a 200 x 200 grid of 16-pixel
// cells with walls that force a winding route and scattered blocks, searched
// corner to corner, with and without diagonal moves. Time per path.
#include <benchmark/benchmark.h>

#include "data/Path.h"
#include "world/Motion_Grid.h"

static const int CELLS = 200;
static const int CELL_SIZE = 16;

static int MakeObstacleGrid()
{
    int grid = Motion_GridCreate(0, 0, CELLS, CELLS, CELL_SIZE, CELL_SIZE);
    // Every 20th column is a wall with one gap, at the bottom and the top by turns.
    for (int h = 10; h < CELLS; h += 20) {
        bool gapBelow = (h / 20) % 2 == 0;
        for (int v = 0; v < CELLS; v++) {
            if (gapBelow ? v < CELLS - 3 : v > 2) Motion_GridAddCell(grid, h, v);
        }
    }
    // One cell in nine blocked, from a fixed sequence, away from the walls' gaps.
    uint32_t seed = 12345;
    for (int h = 0; h < CELLS; h++) {
        for (int v = 3; v < CELLS - 3; v++) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 9 == 0) Motion_GridAddCell(grid, h, v);
        }
    }
    return grid;
}

static void GridPath(benchmark::State& state, bool diagonal)
{
    int grid = MakeObstacleGrid();
    int path = Path_Add();
    int far = CELLS * CELL_SIZE - CELL_SIZE / 2;
    for (auto _ : state) {
        int found = Motion_GridPathByIndex(grid, path, CELL_SIZE / 2, CELL_SIZE / 2, far, far, diagonal);
        if (found != 1) state.SkipWithError("no route");
        benchmark::DoNotOptimize(found);
    }
    state.counters["points"] = Path_Get(path)->GetNumberOfPoints();
    Path_Delete(path);
    Motion_GridDestroy(grid);
}

static void BM_MpGridPath_200x200(benchmark::State& state) { GridPath(state, false); }
BENCHMARK(BM_MpGridPath_200x200)->Unit(benchmark::kMicrosecond);

static void BM_MpGridPath_200x200_Diagonal(benchmark::State& state) { GridPath(state, true); }
BENCHMARK(BM_MpGridPath_200x200_Diagonal)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
