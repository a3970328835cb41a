// List: an indexed, growable sequence of script values (ds_list). The list
// owns copies of its elements. An element that is a real carrying the nested
// list or map mark (KIND_MARK_LIST / KIND_MARK_MAP) is the handle of a
// structure this list owns: Clear and the destructor destroy it. Slots from
// count to capacity keep a value that Set exposes when it extends the list:
// real 0 in storage never used or vacated by Delete, undefined after Clear.
// Game thread only.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class CDS_List {
public:
    int count = 0;
    int capacity = 0;
    RValue* items = nullptr;
    mutable uint8_t busy = 0;  // set while Clear or Copy walks the elements (cycles of marks)

    CDS_List() = default;
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;
    virtual ~CDS_List();

    void Add(const RValue* value);
    void Insert(int position, const RValue* value);
    // Extends the list to position + 1 when needed; old (if given) receives
    // the slot's previous value before it is replaced.
    void Set(int position, const RValue* value, RValue* old);
    void Replace(int position, const RValue* value);
    void Delete(int position);
    RValue* GetValue(int position);
    int FindIndex(const RValue* value) const;
    void Sort(bool ascending);
    void Shuffle();
    // Destroys marked nested structures, leaves every slot undefined; keeps the storage.
    void Clear();
    // Takes the source's count, capacity and slots. Marked nested structures
    // are copied deeply into new handles, so no structure has two owners.
    void Copy(const CDS_List* source);
    int Size() const { return count; }
    int Empty() const { return count == 0 ? 1 : 0; }

    // Passes every held value to the visitor (the collector marks through it).
    void VisitValues(const ValueVisitor* visitor) const;

    // Text form 302. The caller frees the text (MEMORY_FREE).
    char* WriteToString() const;
    // 1 when read (forms 301 and 302); 0 when the text is not a list form or
    // is damaged, the list then unchanged.
    int ReadFromString(const char* text, bool legacy);

private:
    bool Grow(int slots);
};

// Native creation and destruction through the list table (no error reports).
int DS_CreateList();
// Destroys the list of a valid handle with its nested structures and empties
// its slot; an invalid handle does nothing.
void DS_FreeList(int handle);
