// Nested ownership between lists and maps: a real held in a list element or a
// map value whose kind word carries KIND_MARK_MAP (bit 31, first) or
// KIND_MARK_LIST (bit 30) is the handle of a map or list that the holder owns.
// Owned structures are destroyed with their holder and copied deeply with it,
// so one structure never has two owners. A structure that is busy (being
// cleared or copied further up the same walk) is neither destroyed nor copied
// again, which ends cycles of marks.
#pragma once

#include "core/RValue.h"

// True for a real (low 16 bits of the kind word 0) with either mark.
bool DS_IsNested(const RValue* value);
// The handle a nested value names, or -1 when its real is not an int32.
int DS_NestedHandle(const RValue* value);
// Destroys the structure a nested value owns and empties its table slot; a
// value that is not nested, an invalid handle or a busy structure is skipped.
// What the destroyed structure owns goes with it, without recursion.
void DS_DestroyNested(const RValue* value);
// target := a copy of source; a nested value that names a live, non-busy
// structure becomes the marked handle of a new deep copy of it, one that
// names nothing (or a busy one) a plain real without the marks.
void DS_CopyElement(RValue* target, const RValue* source);
