// Stack: a last-in, first-out sequence of script values, reached by a handle
// in the stack table. The stack owns its values: pushing stores a copy, and a
// popped value passes to the caller. Storage grows by 16 slots.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class CDS_Stack {
public:
    int count = 0;
    int capacity = 0;
    RValue* items = nullptr;  // items[0] is the bottom, items[count - 1] the top

    CDS_Stack() = default;
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;
    ~CDS_Stack();

    void Push(const RValue* value);
    // Moves the top value into out (released first); false when empty.
    bool Pop(RValue* out);
    RValue* Top();  // null when empty
    int Empty() const { return count == 0 ? 1 : 0; }
    int Size() const { return count; }
    void Clear();
    void Copy(const CDS_Stack* source);

    // Passes every held value to the visitor (the collector marks through it).
    void VisitValues(const ValueVisitor* visitor) const;

    // Text form 102: count, then the values bottom first. The caller frees the text.
    char* WriteToString() const;
    // 1 when read; 0 when the text is not a stack form or is damaged (the stack is then unchanged).
    int ReadFromString(const char* text, bool legacy);
};
