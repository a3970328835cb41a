// The ds_list_* built-ins. InitDSFunctions registers them in its one table;
// native code (store, networking) may call them directly with a result and
// an argument array it builds itself.
#pragma once

struct RValue;
struct CInstance;

#define DS_LIST_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

DS_LIST_BUILTIN(F_DsListCreate);
DS_LIST_BUILTIN(F_DsListDestroy);
DS_LIST_BUILTIN(F_DsListClear);
DS_LIST_BUILTIN(F_DsListCopy);
DS_LIST_BUILTIN(F_DsListSize);
DS_LIST_BUILTIN(F_DsListEmpty);
DS_LIST_BUILTIN(F_DsListAdd);
DS_LIST_BUILTIN(F_DsListInsert);
DS_LIST_BUILTIN(F_DsListReplace);
DS_LIST_BUILTIN(F_DsListDelete);
DS_LIST_BUILTIN(F_DsListFindIndex);
DS_LIST_BUILTIN(F_DsListFindValue);
DS_LIST_BUILTIN(F_DsListMarkAsList);
DS_LIST_BUILTIN(F_DsListMarkAsMap);
DS_LIST_BUILTIN(F_DsListSort);
DS_LIST_BUILTIN(F_DsListShuffle);
DS_LIST_BUILTIN(F_DsListWrite);
DS_LIST_BUILTIN(F_DsListRead);
DS_LIST_BUILTIN(F_DsListSet);
DS_LIST_BUILTIN(F_DsListSetPost);
DS_LIST_BUILTIN(F_DsListSetPre);

#undef DS_LIST_BUILTIN

// result := a copy of value without the nested marks, or undefined for null.
// Every value a list or map hands to a script goes through here, so a script
// never holds a marked value it could store elsewhere as a second owner.
void DS_SetUnmarkedResult(RValue* result, const RValue* value);
