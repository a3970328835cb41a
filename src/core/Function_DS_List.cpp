// The ds_list_* built-ins. The handle is read with TNGetInt32; a bad handle
// is the non-fatal "Data structure with index does not exist." and leaves the
// result as it was. Positions outside the list are no error.
#include "core/Function_DS_List.h"

#include "core/Builtin.h"
#include "core/CDS_List.h"
#include "core/DS_Core.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"

// Used by the list and map built-ins for values they hand out. The copy is made first and the
// marks are cleared on that copy, so the stored value keeps its own. A null pointer is how a
// failed lookup arrives here, and it turns into undefined instead of an error.
void DS_SetUnmarkedResult(RValue* result, const RValue* value)
{
    if (value == nullptr) {
        RValue_Release(result);
        return;
    }
    RValue_Copy(result, value);
    // The mask keeps only the base kind bits of the copy. Masking value instead would make the
    // list or map forget that it owns a nested structure.
    result->kind &= KIND_MASK;
}

// The list behind argument index, or null after reporting a bad handle.
static CDS_List* ListArg(RValue* args, int index)
{
    CDS_List* list = g_DSListTable.Get(TNGetInt32(args, index));
    if (list == nullptr) DS_ReportBadHandle();
    return list;
}

void F_DsListCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, DS_CreateList());
}

// A destroyed list's empty slot below count is no error.
void F_DsListDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int handle = TNGetInt32(args, 0);
    // Only the range is tested here: with count 3, handles 0 to 2 go on to DS_FreeList, while -1
    // and 3 are reported.
    if (handle < 0 || handle >= g_DSListTable.count) {
        DS_ReportBadHandle();
        return;
    }
    DS_FreeList(handle);
}

void F_DsListClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_List* list = ListArg(args, 0)) list->Clear();
}

// Both handles are resolved before anything changes, so a bad source leaves the destination as it
// was. Two bad handles give one report, since the first failure returns.
void F_DsListCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_List* destination = ListArg(args, 0);
    if (destination == nullptr) return;
    CDS_List* source = ListArg(args, 1);
    if (source == nullptr) return;
    destination->Copy(source);
}

void F_DsListSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_List* list = ListArg(args, 0)) RValue_SetReal(result, list->Size());
}

void F_DsListEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_List* list = ListArg(args, 0)) RValue_SetReal(result, list->Empty());
}

// With the handle alone the call is reported as a bad handle.
void F_DsListAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc < 2) {
        DS_ReportBadHandle();
        return;
    }
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    // Index 0 is the handle, so values start at 1. A call with a handle and three values has argc
    // 4 and adds args[1], args[2] and args[3] in that order.
    for (int i = 1; i < argc; i++) list->Add(&args[i]);
}

void F_DsListInsert(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The position is passed on without a range check, so dealing with one outside the list is
    // left to Insert.
    if (CDS_List* list = ListArg(args, 0)) list->Insert(TNGetInt32(args, 1), &args[2]);
}

void F_DsListReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_List* list = ListArg(args, 0)) list->Replace(TNGetInt32(args, 1), &args[2]);
}

void F_DsListDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_List* list = ListArg(args, 0)) list->Delete(TNGetInt32(args, 1));
}

void F_DsListFindIndex(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_List* list = ListArg(args, 0)) RValue_SetReal(result, list->FindIndex(&args[1]));
}

void F_DsListFindValue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_List* list = ListArg(args, 0)) DS_SetUnmarkedResult(result, list->GetValue(TNGetInt32(args, 1)));
}

// Sets a nested mark on the element in place, through the pointer GetValue returns, and hands the
// script the value without it. If there is no element, nothing is marked and the result is
// undefined.
static void MarkElement(RValue* result, RValue* args, uint32_t mark)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    RValue* element = list->GetValue(TNGetInt32(args, 1));
    // The mark is or-ed in beside the base kind, so the element's type and number stay as they
    // were. It must be set on the element itself, because a marked copy would tell the list
    // nothing.
    if (element != nullptr) element->kind |= mark;
    DS_SetUnmarkedResult(result, element);
}

void F_DsListMarkAsList(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    MarkElement(result, args, KIND_MARK_LIST);
}

void F_DsListMarkAsMap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    MarkElement(result, args, KIND_MARK_MAP);
}

void F_DsListSort(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_List* list = ListArg(args, 0)) list->Sort(TNGetBool(args, 1));
}

void F_DsListShuffle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_List* list = ListArg(args, 0)) list->Shuffle();
}

void F_DsListWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    // The text belongs to this function once WriteToString returns it, and it may be freed only
    // after RValue_SetString has read it.
    char* text = list->WriteToString();
    RValue_SetString(result, text);
    MEMORY_FREE(text);
}

void F_DsListRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    const char* text = TNGetString(args, 1);
    // Without text to parse, the list is left untouched.
    if (text == nullptr) return;
    // The flag counts only when exactly three arguments arrive: 1 turns it on, while 0, -1 or a
    // call with two arguments leaves it off.
    bool legacy = argc == 3 && TNGetInt32(args, 2) > 0;
    list->ReadFromString(text, legacy);
}

void F_DsListSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_List* list = ListArg(args, 0)) list->Set(TNGetInt32(args, 1), &args[2], nullptr);
}

// The previous value comes back without its marks: the list keeps owning
// what it owned.
void F_DsListSetPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    int position = TNGetInt32(args, 1);
    // Returns before Set, so a negative position changes neither the list nor the result.
    if (position < 0) return;
    list->Set(position, &args[2], result);
    result->kind &= KIND_MASK;
}

void F_DsListSetPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    list->Set(TNGetInt32(args, 1), &args[2], nullptr);
    // The result is taken from the argument and not read back from the list, so it is the new
    // value whatever Set did with the position.
    DS_SetUnmarkedResult(result, &args[2]);
}
