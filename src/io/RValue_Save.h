// Saved-game encoding of one script value in a byte buffer: an s32 kind word,
// then by kind an f64, a string, or an array as a row count and per row a
// length and that many encoded values. A stored format: every byte is fixed.
// Int32, int64 and bool values are stored as reals so that their number
// survives. Game thread only.
#pragma once

#include "core/RValue.h"

class IBuffer;

// Appends the encoding at the buffer's position; false when the buffer refused
// a field (a full fixed buffer).
bool RValue_WriteToBuffer(const RValue* value, IBuffer* buffer);

// Reads one encoding at the buffer's position into value (its old content is
// released; flags 0). Damaged data (a field past the end, a negative count, a
// count larger than the bytes left could hold, nesting too deep) gives false and
// leaves value undefined.
bool RValue_ReadFromBuffer(RValue* value, IBuffer* buffer);
