// The ds_* built-ins of the shared support, stacks, queues and priority
// queues, and the one registration table of every ds_* built-in. Each
// built-in reads its handle with TNGetInt32; a bad handle is the non-fatal
// "Data structure with index does not exist." and leaves the result as it was.
#include "core/Function_Data_Structures.h"

#include <cmath>

#include "core/Builtin.h"
#include "core/CDS_Priority.h"
#include "core/CDS_Queue.h"
#include "core/CDS_Stack.h"
#include "core/DS_Core.h"
#include "core/Function_DS_Grid.h"
#include "core/Function_DS_List.h"
#include "core/Function_DS_Map.h"
#include "core/MemoryManager.h"

// The structure behind the handle argument, or null after reporting a bad handle.
template <class T>
static T* HandleArg(DSTable<T>& table, RValue* args, int index)
{
    // The null test on Get is the whole handle check, so callers need only test the returned
    // pointer. Index is 0 for the structure worked on and 1 for the source of a copy.
    T* structure = table.Get(TNGetInt32(args, index));
    if (structure == nullptr) DS_ReportBadHandle();
    return structure;
}

// Destroys the structure named by the first argument for stacks, queues and priority queues alike.
// Remove takes it out of the table before the delete, so the table never holds a pointer to a
// deleted object. When Remove returns null, the handle is reported and nothing is deleted.
template <class T>
static void DestroyArg(DSTable<T>& table, RValue* args)
{
    T* structure = table.Remove(TNGetInt32(args, 0));
    if (structure == nullptr) {
        DS_ReportBadHandle();
        return;
    }
    delete structure;
}

// Takes over the text buffer: it is freed here once RValue_SetString has read it, so a caller must
// not use or free it afterwards. This lets a built-in pass the return value of WriteToString
// straight in.
static void SetTextResult(RValue* result, char* text)
{
    RValue_SetString(result, text);
    MEMORY_FREE(text);
}

// Stack, queue and priority reads get their result through this. Unlike DS_SetUnmarkedResult it
// leaves the kind bits of the copy alone. A null value means nothing was found, and releasing the
// result makes it undefined.
static void SetCopyOrUndefined(RValue* result, const RValue* value)
{
    if (value != nullptr) {
        RValue_Copy(result, value);
    } else {
        RValue_Release(result);
    }
}

// Stack and queue reads: the legacy flag is a third argument above 0.
static bool LegacyArg(int argc, RValue* args) { return argc == 3 && TNGetInt32(args, 2) > 0; }

// ---------------------------------------------------------------------------
// Shared

static void F_DsSetPrecision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The sign is dropped, so -0.01 is stored as 0.01. The setting is one global, not one per
    // structure, and a new call replaces the old value.
    g_DSPrecision = std::fabs(TNGetReal(args, 0));
}

// The script passes the handle first and the kind second, while DS_Exists takes them the other way
// round, so keep the swap. No bad handle report is made here: the answer is a plain 1 or 0.
static void F_DsExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int handle = TNGetInt32(args, 0);
    int kind = TNGetInt32(args, 1);
    RValue_SetReal(result, DS_Exists(kind, handle) ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------
// Stacks

static void F_DsStackCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Scripts hold a handle as an ordinary real, which the other built-ins read back with
    // TNGetInt32.
    RValue_SetReal(result, DS_CreateStack());
}

// DestroyArg picks the structure type from the table it is given, so each destroy built-in must
// pass the table of its own kind. The same number can be a valid handle in several tables.
static void F_DsStackDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DestroyArg(g_DSStackTable, args);
}

static void F_DsStackClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Stack* stack = HandleArg(g_DSStackTable, args, 0)) stack->Clear();
}

// Resolves both handles before copying, so a bad source handle leaves the destination stack with
// its old contents.
static void F_DsStackCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Stack* destination = HandleArg(g_DSStackTable, args, 0);
    if (destination == nullptr) return;
    CDS_Stack* source = HandleArg(g_DSStackTable, args, 1);
    if (source == nullptr) return;
    destination->Copy(source);
}

static void F_DsStackSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Stack* stack = HandleArg(g_DSStackTable, args, 0)) RValue_SetReal(result, stack->Size());
}

static void F_DsStackEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Stack* stack = HandleArg(g_DSStackTable, args, 0)) RValue_SetReal(result, stack->Empty());
}

// Registered with any number of arguments, so it checks argc itself. The test comes before
// HandleArg, which keeps args[0] from being read when the call has no arguments, and it reports a
// call with the handle alone as a bad handle.
static void F_DsStackPush(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc < 2) {
        DS_ReportBadHandle();
        return;
    }
    CDS_Stack* stack = HandleArg(g_DSStackTable, args, 0);
    if (stack == nullptr) return;
    // Values are pushed from left to right, so the last argument ends on top: pushing 1, 2, 3 in
    // one call leaves 3 to be popped first.
    for (int i = 1; i < argc; i++) stack->Push(&args[i]);
}

// Pop writes the value into result itself and tells by its return value whether there was one. On
// false the result is released here, so popping an empty stack gives undefined and not the old
// contents of result.
static void F_DsStackPop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Stack* stack = HandleArg(g_DSStackTable, args, 0);
    if (stack == nullptr) return;
    if (!stack->Pop(result)) RValue_Release(result);
}

// Only looks at the top value, so the stack keeps it and the script gets a copy. An empty stack
// comes out as undefined through the null case of SetCopyOrUndefined.
static void F_DsStackTop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Stack* stack = HandleArg(g_DSStackTable, args, 0)) SetCopyOrUndefined(result, stack->Top());
}

static void F_DsStackWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Stack* stack = HandleArg(g_DSStackTable, args, 0)) SetTextResult(result, stack->WriteToString());
}

// The handle is resolved first, so with a bad one neither the text nor the legacy flag is read.
static void F_DsStackRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Stack* stack = HandleArg(g_DSStackTable, args, 0)) {
        stack->ReadFromString(TNGetString(args, 1), LegacyArg(argc, args));
    }
}

// ---------------------------------------------------------------------------
// Queues

void F_DsQueueCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The new queue is owned by the table from here on, until DestroyArg removes and deletes it.
    // This function, like the clear, size, enqueue and dequeue ones, is not static, so other
    // source files can link to it; the remaining queue built-ins are reached only through the
    // registration table.
    RValue_SetReal(result, g_DSQueueTable.Add(new CDS_Queue));
}

static void F_DsQueueDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DestroyArg(g_DSQueueTable, args);
}

void F_DsQueueClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Queue* queue = HandleArg(g_DSQueueTable, args, 0)) queue->Clear();
}

// The first argument is the queue that is overwritten, the second the one that is read. The copy
// starts only when both handles are good.
static void F_DsQueueCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Queue* destination = HandleArg(g_DSQueueTable, args, 0);
    if (destination == nullptr) return;
    CDS_Queue* source = HandleArg(g_DSQueueTable, args, 1);
    if (source == nullptr) return;
    destination->Copy(source);
}

void F_DsQueueSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Queue* queue = HandleArg(g_DSQueueTable, args, 0)) RValue_SetReal(result, queue->Size());
}

static void F_DsQueueEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Queue* queue = HandleArg(g_DSQueueTable, args, 0)) RValue_SetReal(result, queue->Empty());
}

// Takes any number of values and adds them from left to right, so the first argument after the
// handle is the first to come out again. With the handle alone the loop does not run and the queue
// stays as it was, with no report, unlike ds_stack_push.
void F_DsQueueEnqueue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Queue* queue = HandleArg(g_DSQueueTable, args, 0);
    if (queue == nullptr) return;
    for (int i = 1; i < argc; i++) queue->Enqueue(&args[i]);
}

// Dequeue returns a pointer where the stack's Pop fills the result itself. The value is copied out
// at once and the pointer is not kept, so nothing here depends on how long the queue leaves that
// value in place.
void F_DsQueueDequeue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Queue* queue = HandleArg(g_DSQueueTable, args, 0)) SetCopyOrUndefined(result, queue->Dequeue());
}

// Reads the value that the next dequeue would return, without removing it.
static void F_DsQueueHead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Queue* queue = HandleArg(g_DSQueueTable, args, 0)) SetCopyOrUndefined(result, queue->Head());
}

static void F_DsQueueTail(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Queue* queue = HandleArg(g_DSQueueTable, args, 0)) SetCopyOrUndefined(result, queue->Tail());
}

static void F_DsQueueWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Queue* queue = HandleArg(g_DSQueueTable, args, 0)) SetTextResult(result, queue->WriteToString());
}

static void F_DsQueueRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Queue* queue = HandleArg(g_DSQueueTable, args, 0)) {
        // LegacyArg accepts only a call with exactly three arguments whose last one is above 0, so
        // a plain two-argument read is never legacy.
        queue->ReadFromString(TNGetString(args, 1), LegacyArg(argc, args));
    }
}

// ---------------------------------------------------------------------------
// Priority queues

static void F_DsPriorityCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // As with queues, the object is made here and handed to its table, which holds it until
    // DestroyArg takes it out.
    RValue_SetReal(result, g_DSPriorityTable.Add(new CDS_Priority));
}

static void F_DsPriorityDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DestroyArg(g_DSPriorityTable, args);
}

static void F_DsPriorityClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) queue->Clear();
}

// Follows the same order as the stack and queue copies, destination first, but the method that
// does the work is named Assign here.
static void F_DsPriorityCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CDS_Priority* destination = HandleArg(g_DSPriorityTable, args, 0);
    if (destination == nullptr) return;
    CDS_Priority* source = HandleArg(g_DSPriorityTable, args, 1);
    if (source == nullptr) return;
    destination->Assign(source);
}

static void F_DsPrioritySize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) RValue_SetReal(result, queue->Size());
}

// Empty is turned into 1 or 0 by hand, so the script sees a real like that of the other empty
// tests.
static void F_DsPriorityEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) {
        RValue_SetReal(result, queue->Empty() ? 1.0 : 0.0);
    }
}

// args[1] is the value and args[2] its priority. Both go in as RValue pointers without being
// converted to numbers here, so what types are accepted is up to the queue.
static void F_DsPriorityAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) queue->Add(&args[1], &args[2]);
}

// The value in args[1] picks the entry and args[2] is its new priority, the same argument order as
// for adding.
static void F_DsPriorityChangePriority(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) queue->ChangePriority(&args[1], &args[2]);
}

// Looks up by value and returns the priority, the reverse of the find_min and find_max built-ins.
// A value that is not found gives undefined.
static void F_DsPriorityFindPriority(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) {
        SetCopyOrUndefined(result, queue->FindPriority(&args[1]));
    }
}

static void F_DsPriorityDeleteValue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) queue->DeleteValue(&args[1]);
}

// DeleteMin gets result directly and nothing is done after it, so the method also decides what the
// script sees for an empty queue. ds_priority_find_min differs: there an empty lookup is turned
// into undefined on this side.
static void F_DsPriorityDeleteMin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) queue->DeleteMin(result);
}

// Leaves the queue unchanged and copies what FindMin points to, so the same call can be repeated
// with the same answer.
static void F_DsPriorityFindMin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) SetCopyOrUndefined(result, queue->FindMin());
}

// The counterpart of F_DsPriorityDeleteMin at the other end, again with the result filled by the
// queue's own method.
static void F_DsPriorityDeleteMax(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) queue->DeleteMax(result);
}

static void F_DsPriorityFindMax(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) SetCopyOrUndefined(result, queue->FindMax());
}

static void F_DsPriorityWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) SetTextResult(result, queue->WriteToString());
}

// The legacy flag is read with TNGetBool here, not with LegacyArg, so the "above 0" test of stacks
// and queues does not apply. It still counts only with exactly three arguments.
static void F_DsPriorityRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CDS_Priority* queue = HandleArg(g_DSPriorityTable, args, 0)) {
        bool legacy = argc == 3 && TNGetBool(args, 2);
        queue->ReadFromString(TNGetString(args, 1), legacy);
    }
}

// ---------------------------------------------------------------------------
// Registration

struct DSFunctionEntry {
    // Besides being the name scripts call, this is the key by which DS_SetReleaseMode later finds
    // an entry, so renaming a grid accessor here means changing it there too.
    const char* name;
    // Every built-in shares this signature, which is what lets one table hold them all and lets
    // one function replace another under the same name.
    BuiltinFunctionProc function;
    // A built-in registered with -1 has to work from argc itself, as the push, enqueue and list
    // add functions do with their loops.
    int argumentCount;  // -1: any number
};

// Call ids follow this order: it must not change.
static const DSFunctionEntry DS_FUNCTIONS[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},
    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},
    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_max", F_DsGridGetMax, 5},
    {"ds_grid_get_min", F_DsGridGetMin, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_value_exists", F_DsGridValueExists, 6},
    {"ds_grid_value_x", F_DsGridValueX, 6},
    {"ds_grid_value_y", F_DsGridValueY, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};

// Checked (release mode off) and unchecked forms of the two grid accessors.
static const BuiltinFunctionProc GRID_SET_CHECKED = F_DsGridSet;
// Must take the same arguments as F_DsGridSet, because a swap changes only the function: the count
// of 4 given at registration is not passed again.
static const BuiltinFunctionProc GRID_SET_UNCHECKED = F_DsGridSetUnchecked;
static const BuiltinFunctionProc GRID_GET_CHECKED = F_DsGridGet;
// Stands in for F_DsGridGet under the same name and so must read the same three arguments.
static const BuiltinFunctionProc GRID_GET_UNCHECKED = F_DsGridGetUnchecked;

// Adds the entries one by one in table order, which is what fixes their call ids. It has to run
// before DS_SetReleaseMode, which replaces functions that are already registered under their
// names.
void InitDSFunctions()
{
    for (const DSFunctionEntry& entry : DS_FUNCTIONS) {
        Code_Function_Add(entry.name, entry.function, entry.argumentCount, 1);
    }
}

// A nonzero flag installs the checked forms and zero the unchecked ones. Each call sets both
// accessors outright, so it can be repeated or reversed without regard to the earlier state.
void DS_SetReleaseMode(int flag)
{
    // The name must match the table entry exactly. The set and get accessors are switched on the
    // same flag, so they always end up in the same mode.
    Code_Function_Replace("ds_grid_set", flag != 0 ? GRID_SET_CHECKED : GRID_SET_UNCHECKED);
    Code_Function_Replace("ds_grid_get", flag != 0 ? GRID_GET_CHECKED : GRID_GET_UNCHECKED);
}
