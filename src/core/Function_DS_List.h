// The ds_list_* built-ins. InitDSFunctions registers them in its one table;
// native code (store, networking) may call them directly with a result and
// an argument array it builds itself.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_DsListCreate);
BUILTIN(F_DsListDestroy);
BUILTIN(F_DsListClear);
BUILTIN(F_DsListCopy);
BUILTIN(F_DsListSize);
BUILTIN(F_DsListEmpty);
BUILTIN(F_DsListAdd);
BUILTIN(F_DsListInsert);
BUILTIN(F_DsListReplace);
BUILTIN(F_DsListDelete);
BUILTIN(F_DsListFindIndex);
BUILTIN(F_DsListFindValue);
BUILTIN(F_DsListMarkAsList);
BUILTIN(F_DsListMarkAsMap);
BUILTIN(F_DsListSort);
BUILTIN(F_DsListShuffle);
BUILTIN(F_DsListWrite);
BUILTIN(F_DsListRead);
BUILTIN(F_DsListSet);
BUILTIN(F_DsListSetPost);
BUILTIN(F_DsListSetPre);

// result := a copy of value without the nested marks, or undefined for null.
// Every value a list or map hands to a script goes through here, so a script
// never holds a marked value it could store elsewhere as a second owner.
void DS_SetUnmarkedResult(RValue* result, const RValue* value);
