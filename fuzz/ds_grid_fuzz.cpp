// The grid text form, current or legacy.
#include "core/CDS_Grid.h"
#include "fuzz/DSTextForm.h"

namespace {
struct FuzzGrid : CDS_Grid {
    FuzzGrid() : CDS_Grid(0, 0) {}
};
}  // namespace

LC_FUZZ_TARGET(ds_grid)
{
    return Fuzz_DSTextForm<FuzzGrid>(data, size, [](FuzzGrid* grid, const char* text, bool legacy) {
        return grid->ReadFromString(text, legacy) != 0;
    });
}
