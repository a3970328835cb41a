// The ds_map_* built-ins, the secure map files among them. InitDSFunctions
// registers them in its one table; native code (store, push notifications,
// networking) may call them directly with a result and an argument array it
// builds itself.
#pragma once

struct RValue;
struct CInstance;

#define DS_MAP_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

DS_MAP_BUILTIN(F_DsMapCreate);
DS_MAP_BUILTIN(F_DsMapDestroy);
DS_MAP_BUILTIN(F_DsMapClear);
DS_MAP_BUILTIN(F_DsMapCopy);
DS_MAP_BUILTIN(F_DsMapSize);
DS_MAP_BUILTIN(F_DsMapEmpty);
DS_MAP_BUILTIN(F_DsMapAdd);
DS_MAP_BUILTIN(F_DsMapSet);
DS_MAP_BUILTIN(F_DsMapSetPre);
DS_MAP_BUILTIN(F_DsMapSetPost);
DS_MAP_BUILTIN(F_DsMapAddList);
DS_MAP_BUILTIN(F_DsMapAddMap);
DS_MAP_BUILTIN(F_DsMapReplace);
DS_MAP_BUILTIN(F_DsMapReplaceList);
DS_MAP_BUILTIN(F_DsMapReplaceMap);
DS_MAP_BUILTIN(F_DsMapDelete);
DS_MAP_BUILTIN(F_DsMapExists);
DS_MAP_BUILTIN(F_DsMapFindValue);
DS_MAP_BUILTIN(F_DsMapFindPrevious);
DS_MAP_BUILTIN(F_DsMapFindNext);
DS_MAP_BUILTIN(F_DsMapFindFirst);
DS_MAP_BUILTIN(F_DsMapFindLast);
DS_MAP_BUILTIN(F_DsMapWrite);
DS_MAP_BUILTIN(F_DsMapRead);
DS_MAP_BUILTIN(F_DsMapSecureSave);
DS_MAP_BUILTIN(F_DsMapSecureLoad);
DS_MAP_BUILTIN(F_DsMapSecureLoadBuffer);
DS_MAP_BUILTIN(F_DsMapSecureSaveBuffer);

#undef DS_MAP_BUILTIN
