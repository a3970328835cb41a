// Registration of the data-structure built-ins (ds_*), and the release-mode
// switch between the checked and unchecked grid accessors.
#pragma once

// Registers every ds_* built-in, in the order the game data's call ids rely on.
void InitDSFunctions();

// flag non-zero: ds_grid_set and ds_grid_get check their bounds; 0: they do not.
void DS_SetReleaseMode(int flag);

// The queue built-ins that the native queue driving (DS_Native.h) runs.
struct RValue;
struct CInstance;
void F_DsQueueCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueEnqueue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueDequeue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
