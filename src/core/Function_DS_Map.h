// The ds_map_* built-ins, the secure map files among them. InitDSFunctions
// registers them in its one table; native code (store, push notifications,
// networking) may call them directly with a result and an argument array it
// builds itself.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_DsMapCreate);
BUILTIN(F_DsMapDestroy);
BUILTIN(F_DsMapClear);
BUILTIN(F_DsMapCopy);
BUILTIN(F_DsMapSize);
BUILTIN(F_DsMapEmpty);
BUILTIN(F_DsMapAdd);
BUILTIN(F_DsMapSet);
BUILTIN(F_DsMapSetPre);
BUILTIN(F_DsMapSetPost);
BUILTIN(F_DsMapAddList);
BUILTIN(F_DsMapAddMap);
BUILTIN(F_DsMapReplace);
BUILTIN(F_DsMapReplaceList);
BUILTIN(F_DsMapReplaceMap);
BUILTIN(F_DsMapDelete);
BUILTIN(F_DsMapExists);
BUILTIN(F_DsMapFindValue);
BUILTIN(F_DsMapFindPrevious);
BUILTIN(F_DsMapFindNext);
BUILTIN(F_DsMapFindFirst);
BUILTIN(F_DsMapFindLast);
BUILTIN(F_DsMapWrite);
BUILTIN(F_DsMapRead);
BUILTIN(F_DsMapSecureSave);
BUILTIN(F_DsMapSecureLoad);
BUILTIN(F_DsMapSecureLoadBuffer);
BUILTIN(F_DsMapSecureSaveBuffer);
