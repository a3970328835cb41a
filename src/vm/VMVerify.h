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

// The instruction word at offset as compiled (an armed breakpoint stands for
// the word it replaced).
uint32_t VMVerify_CodeWord(const VMBuffer* buffer, int offset);

// Walks the unit from buffer->entryOffset. starts[k] is the offset of
// instruction k; offsetMap the instruction number of each code word.
void VMVerify_Unit(const VMBuffer* buffer, int count, const int32_t* starts, const int32_t* offsetMap,
                   VMVerifyOutcome* outcome);
