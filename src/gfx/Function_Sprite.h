// The sprite built-ins of the Resource family: queries, collision masks,
// origins and boxes, sprites added and replaced from files, web addresses,
// the screen and surfaces, duplicating, assigning, merging, saving, deleting,
// prefetching and flushing, and what the background family shares with it
// (the registration by form and the walk of index arrays). Game thread only.
#pragma once

#include "core/Builtin.h"

// Registers the family in its order: the older forms when the format word is
// below 800, else the newer ones.
void InitSpriteFunctions(int formatWord);

// The walk of the *_prefetch_multi and *_flush_multi built-ins over an array
// of indices, with their console lines (verb first) for an argument that is
// not an array, an array that is not one row, and an entry that is not a
// real; visit gets each real entry and answers false to stop the walk.
// -1 when the argument was refused or the walk stopped, else 0.
double Resource_PrefetchArray(const RValue* argument, const char* verb, bool (*visit)(int index, const char* verb));

// A row of a family's registration table: the forms are 0 all, 1 newer
// (format word 800 and above), 2 older.
struct ResourceFunction {
    const char* name;
    BuiltinFunctionProc function;
    int argumentCount;
    int flag;
    int form;
};
// Registers the rows in their order, those of the other form left out.
void Resource_RegisterForms(const ResourceFunction* table, int count, int formatWord);
