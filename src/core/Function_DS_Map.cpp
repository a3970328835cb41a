// The ds_map_* built-ins. The handle is read with TNGetInt32; a bad handle
// is the non-fatal "Data structure with index does not exist." and leaves the
// result as it was, except where a built-in sets its result first. Keys and
// values are taken as the script passed them.
#include "core/Function_DS_Map.h"

#include "core/Builtin.h"
#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/DS_Core.h"
#include "core/DS_Native.h"
#include "core/Error.h"
#include "core/Function_DS_List.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"

// The map behind argument index, or null after reporting a bad handle.
static CDS_Map* MapArg(RValue* args, int index)
{
    CDS_Map* map = g_DSMapTable.Get(TNGetInt32(args, index));
    if (map == nullptr) DS_ReportBadHandle();
    return map;
}

void F_DsMapCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int buckets = argc == 1 ? TNGetInt32(args, 0) : DS_MAP_DEFAULT_BUCKETS;
    RValue_SetReal(result, DS_CreateMap(buckets));
}

void F_DsMapDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DS_MapDestroy(TNGetInt32(args, 0));
}

void F_DsMapClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Map* map = MapArg(args, 0)) map->Clear();
}

void F_DsMapCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Map* destination = MapArg(args, 0);
    if (destination == nullptr) return;
    CDS_Map* source = MapArg(args, 1);
    if (source == nullptr) return;
    destination->Copy(source);
}

void F_DsMapSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Map* map = MapArg(args, 0)) RValue_SetReal(result, map->Size());
}

void F_DsMapEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Map* map = MapArg(args, 0)) RValue_SetReal(result, map->Empty());
}

void F_DsMapAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    if (CDS_Map* map = MapArg(args, 0)) RValue_SetReal(result, map->Add(&args[1], &args[2]));
}

void F_DsMapSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Map* map = MapArg(args, 0)) map->Set(&args[1], &args[2], nullptr);
}

void F_DsMapSetPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DS_SetUnmarkedResult(result, &args[2]);
    if (CDS_Map* map = MapArg(args, 0)) map->Set(&args[1], &args[2], nullptr);
}

// The previous value comes back without its marks: the map keeps owning what it owned.
void F_DsMapSetPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    map->Set(&args[1], &args[2], result);
    result->kind &= KIND_MASK;
}

// The third argument of the *_list and *_map forms: a plain real naming a
// live structure of the kind, stored with the nested mark. False after the
// report when it is not.
static bool NestedArg(RValue* args, uint32_t mark, RValue* marked)
{
    const RValue* arg = &args[2];
    bool valid = arg->kind == KIND_REAL;
    if (valid) {
        int handle = TNGetInt32(args, 2);
        valid = mark == KIND_MARK_MAP ? g_DSMapTable.Get(handle) != nullptr : g_DSListTable.Get(handle) != nullptr;
    }
    if (!valid) {
        Error_Report(mark == KIND_MARK_MAP ? "Invalid map index for value" : "Invalid list index for value", 0);
        return false;
    }
    *marked = *arg;
    marked->kind = KIND_REAL | mark;
    return true;
}

// Add (replace false) or Replace (replace true) of the marked real; result 1
// when added or when the key existed, 0 after any failure.
static void PutNested(RValue* result, RValue* args, uint32_t mark, bool replace)
{
    RValue_SetReal(result, 0);
    CDS_Map* map = MapArg(args, 0);
    RValue marked;
    if (map == nullptr || !NestedArg(args, mark, &marked)) return;
    RValue_SetReal(result, replace ? map->Replace(&args[1], &marked) : map->Add(&args[1], &marked));
}

void F_DsMapAddList(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PutNested(result, args, KIND_MARK_LIST, false);
}

void F_DsMapAddMap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PutNested(result, args, KIND_MARK_MAP, false);
}

void F_DsMapReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    if (CDS_Map* map = MapArg(args, 0)) RValue_SetReal(result, map->Replace(&args[1], &args[2]));
}

void F_DsMapReplaceList(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PutNested(result, args, KIND_MARK_LIST, true);
}

void F_DsMapReplaceMap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PutNested(result, args, KIND_MARK_MAP, true);
}

void F_DsMapDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Map* map = MapArg(args, 0)) map->Delete(&args[1]);
}

void F_DsMapExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Map* map = MapArg(args, 0)) RValue_SetReal(result, map->Exists(&args[1]));
}

void F_DsMapFindValue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    MapEntry* entry = map->Find(&args[1]);
    DS_SetUnmarkedResult(result, entry != nullptr ? &entry->value : nullptr);
}

void F_DsMapFindPrevious(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Map* map = MapArg(args, 0)) DS_SetUnmarkedResult(result, map->FindPrevious(&args[1]));
}

void F_DsMapFindNext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Map* map = MapArg(args, 0)) DS_SetUnmarkedResult(result, map->FindNext(&args[1]));
}

void F_DsMapFindFirst(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Map* map = MapArg(args, 0)) DS_SetUnmarkedResult(result, map->FindFirst());
}

void F_DsMapFindLast(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Map* map = MapArg(args, 0)) DS_SetUnmarkedResult(result, map->FindLast());
}

void F_DsMapWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    char* text = map->WriteToString();
    RValue_SetString(result, text);
    MEMORY_FREE(text);
}

// A third argument is read and has no effect: maps take no legacy flag.
void F_DsMapRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    const char* text = TNGetString(args, 1);
    if (argc == 3) TNGetInt32(args, 2);
    map->ReadFromString(text);
}
