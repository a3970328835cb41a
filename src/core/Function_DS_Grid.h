// The ds_grid_* built-ins. InitDSFunctions registers them in its one table;
// DS_SetReleaseMode swaps ds_grid_set and ds_grid_get between their checked
// forms and the unchecked ones of release mode.
#pragma once

struct RValue;
struct CInstance;

#define DS_GRID_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

DS_GRID_BUILTIN(F_DsGridCreate);
DS_GRID_BUILTIN(F_DsGridDestroy);
DS_GRID_BUILTIN(F_DsGridCopy);
DS_GRID_BUILTIN(F_DsGridResize);
DS_GRID_BUILTIN(F_DsGridWidth);
DS_GRID_BUILTIN(F_DsGridHeight);
DS_GRID_BUILTIN(F_DsGridClear);
DS_GRID_BUILTIN(F_DsGridSet);
DS_GRID_BUILTIN(F_DsGridSetPre);
DS_GRID_BUILTIN(F_DsGridSetPost);
DS_GRID_BUILTIN(F_DsGridAdd);
DS_GRID_BUILTIN(F_DsGridMultiply);
DS_GRID_BUILTIN(F_DsGridSetRegion);
DS_GRID_BUILTIN(F_DsGridAddRegion);
DS_GRID_BUILTIN(F_DsGridMultiplyRegion);
DS_GRID_BUILTIN(F_DsGridSetDisk);
DS_GRID_BUILTIN(F_DsGridAddDisk);
DS_GRID_BUILTIN(F_DsGridMultiplyDisk);
DS_GRID_BUILTIN(F_DsGridSetGridRegion);
DS_GRID_BUILTIN(F_DsGridAddGridRegion);
DS_GRID_BUILTIN(F_DsGridMultiplyGridRegion);
DS_GRID_BUILTIN(F_DsGridGet);
DS_GRID_BUILTIN(F_DsGridGetSum);
DS_GRID_BUILTIN(F_DsGridGetMax);
DS_GRID_BUILTIN(F_DsGridGetMin);
DS_GRID_BUILTIN(F_DsGridGetMean);
DS_GRID_BUILTIN(F_DsGridGetDiskSum);
DS_GRID_BUILTIN(F_DsGridGetDiskMax);
DS_GRID_BUILTIN(F_DsGridGetDiskMin);
DS_GRID_BUILTIN(F_DsGridGetDiskMean);
DS_GRID_BUILTIN(F_DsGridValueExists);
DS_GRID_BUILTIN(F_DsGridValueX);
DS_GRID_BUILTIN(F_DsGridValueY);
DS_GRID_BUILTIN(F_DsGridValueDiskExists);
DS_GRID_BUILTIN(F_DsGridValueDiskX);
DS_GRID_BUILTIN(F_DsGridValueDiskY);
DS_GRID_BUILTIN(F_DsGridShuffle);
DS_GRID_BUILTIN(F_DsGridWrite);
DS_GRID_BUILTIN(F_DsGridRead);
DS_GRID_BUILTIN(F_DsGridSort);

// Release mode's ds_grid_set and ds_grid_get: no messages, and nothing at
// all for a bad handle or a cell outside the grid.
DS_GRID_BUILTIN(F_DsGridSetUnchecked);
DS_GRID_BUILTIN(F_DsGridGetUnchecked);

#undef DS_GRID_BUILTIN
