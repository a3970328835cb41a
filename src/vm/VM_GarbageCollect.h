// Mark-and-sweep collection of script objects (script-object mode only).
// Plain script objects have no owner: each collection frees every object of
// the script-object table that no root reaches. Roots: the global object (and
// through its scope parent the built-in objects), the standard prototypes,
// the running frames, every value held in a ds container, and the instances
// of the current room and of the rooms that keep their instances. Marking
// follows object values, accessor pairs, script array elements and scope
// parents, with an explicit work list so that long chains need no deep native
// stack. Game thread only; never while script code runs in the middle of a
// step.
#pragma once

#include <cstdint>

#include "core/RValue.h"

struct TNObjectBase;

// Raised by one at the start of every collection; an object is marked in a
// collection when its mark epoch equals it.
extern uint32_t GCEpoch;

// One full collection.
void VM_GarbageCollect();

// Marks the object and everything it reaches. marks has markCount bytes, one
// per table index; an index outside it is stamped but not recorded.
void TNObjectBase_Mark(TNObjectBase* object, uint8_t* marks, uint32_t markCount);
// Marks what a value holds: the object of an object or accessor value, the
// elements of a script array; other values hold nothing to mark.
void TNObjectBase_MarkValue(const RValue* value, uint8_t* marks, uint32_t markCount);
