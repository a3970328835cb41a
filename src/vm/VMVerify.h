// The verifying half of the prepare pass: a data-flow walk over one unit's
// branches from its entry offset that gives every stack entry its kind (the
// typed entries, a value, a string record, a with-block record) at every
// instruction it reaches. An instruction that reads an entry of another kind
// than its type fields name, reads below its level, or meets a path whose
// entries differ is refused; so are returns of anything but a value. Code
// that no path reaches is never run and is not checked. The walk also gives
// the stack bound of a call level, the try statements of the unit (whose
// handler offsets must be constants) and whether every end of the unit
// leaves either nothing or a value on top. Game thread only.
#pragma once

#include <cstdint>

#include "vm/VMBuffer.h"

struct VMVerifyOutcome {
    const char* refusal;  // null when the unit may run
    int refusalOffset;
    int maxStack;
    bool resultOnTop;
    VMTrySite* trySites;  // memory-manager block, owned by the caller
    int trySiteCount;
};

// Entry kinds of VMVerify_EntriesAt beyond the type codes 0-6 (the typed
// entries, a value, a string record).
enum VMEntryKind : uint8_t {
    VMENTRY_WITH = 7,  // a with-block record (24, 32 or 40 bytes, its first word says which)
    VMENTRY_TRY = 8,   // an open try statement: no bytes
};


// The instruction word at offset as compiled (an armed breakpoint stands for
// the word it replaced).
uint32_t VMVerify_CodeWord(const VMBuffer* buffer, int offset);

// Walks the unit from buffer->entryOffset. starts[k] is the offset of
// instruction k; offsetMap the instruction number of each code word.
void VMVerify_Unit(const VMBuffer* buffer, int count, const int32_t* starts, const int32_t* offsetMap,
                   VMVerifyOutcome* outcome);

// Bytes of an entry of the kind (a with-block record counts as its largest).
int VMVerify_EntryBytes(int kind);

// The kinds of the entries on a call level of the prepared unit at the
// instruction at offset, top first, before it runs or as it leaves them for
// the next instruction, in a memory-manager block stored at kinds; returns
// their count, -1 when no path reaches that instruction. Walks the whole unit
// again: for the paths that abandon a run, never the loops.
int VMVerify_EntriesAt(const VMBuffer* buffer, int offset, bool after, uint8_t** kinds);

// The distinct states a run of the prepared unit at depth 0 may end with
// (off the end, a branch there, a return or an exit), each in a new block;
// their count, -1 when there are more than VMVERIFY_END_SHAPES.
const int VMVERIFY_END_SHAPES = 8;
struct VMEntryShape {
    uint8_t* kinds;
    int count;
};
int VMVerify_EndShapes(const VMBuffer* buffer, VMEntryShape* shapes);
