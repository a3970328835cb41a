// The ds_grid_* built-ins. InitDSFunctions registers them in its one table;
// DS_SetReleaseMode swaps ds_grid_set and ds_grid_get between their checked
// forms and the unchecked ones of release mode.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_DsGridCreate);
BUILTIN(F_DsGridDestroy);
BUILTIN(F_DsGridCopy);
BUILTIN(F_DsGridResize);
BUILTIN(F_DsGridWidth);
BUILTIN(F_DsGridHeight);
BUILTIN(F_DsGridClear);
BUILTIN(F_DsGridSet);
BUILTIN(F_DsGridSetPre);
BUILTIN(F_DsGridSetPost);
BUILTIN(F_DsGridAdd);
BUILTIN(F_DsGridMultiply);
BUILTIN(F_DsGridSetRegion);
BUILTIN(F_DsGridAddRegion);
BUILTIN(F_DsGridMultiplyRegion);
BUILTIN(F_DsGridSetDisk);
BUILTIN(F_DsGridAddDisk);
BUILTIN(F_DsGridMultiplyDisk);
BUILTIN(F_DsGridSetGridRegion);
BUILTIN(F_DsGridAddGridRegion);
BUILTIN(F_DsGridMultiplyGridRegion);
BUILTIN(F_DsGridGet);
BUILTIN(F_DsGridGetSum);
BUILTIN(F_DsGridGetMax);
BUILTIN(F_DsGridGetMin);
BUILTIN(F_DsGridGetMean);
BUILTIN(F_DsGridGetDiskSum);
BUILTIN(F_DsGridGetDiskMax);
BUILTIN(F_DsGridGetDiskMin);
BUILTIN(F_DsGridGetDiskMean);
BUILTIN(F_DsGridValueExists);
BUILTIN(F_DsGridValueX);
BUILTIN(F_DsGridValueY);
BUILTIN(F_DsGridValueDiskExists);
BUILTIN(F_DsGridValueDiskX);
BUILTIN(F_DsGridValueDiskY);
BUILTIN(F_DsGridShuffle);
BUILTIN(F_DsGridWrite);
BUILTIN(F_DsGridRead);
BUILTIN(F_DsGridSort);

// Release mode's ds_grid_set and ds_grid_get: no messages, and nothing at
// all for a bad handle or a cell outside the grid.
BUILTIN(F_DsGridSetUnchecked);
BUILTIN(F_DsGridGetUnchecked);
