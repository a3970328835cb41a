// A CSV text cut into rows and loaded into a new grid, as csv loading does.
#include "core/CDS_Grid.h"
#include "core/DS_Core.h"
#include "core/Support_Various.h"
#include "fuzz/FuzzTarget.h"

LC_FUZZ_TARGET(csv)
{
    CSVRows csv;
    if (!Support_CutCSVRows((const char*)data, (int)size, &csv)) return 0;
    int handle = Support_MakeCSVGrid(&csv, "csv");
    Support_FreeCSVRows(&csv);
    if (handle >= 0) delete g_DSGridTable.Remove(handle);
    return 0;
}
