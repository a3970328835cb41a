// Named-variable map: the hash map of variables and properties that have no
// slot of their own. Keys are names (hash CRC_CalcString), int32 variable ids
// (hash the id) or any value (hash RValue_Hash); the bucket is hash & 63 and
// chains are singly linked with new nodes at the head, so the latest insertion
// of equal keys is found first. Nodes come from one free list shared by every
// map and are never returned to the memory manager. Game thread only.
#pragma once

#include "core/RValue.h"

class IBuffer;

struct CVariableListNode {
    CVariableListNode* next;      // next node in the same bucket
    CVariableListNode* freeLink;  // next free node while on the free list
    RValue key;
    RValue value;
    int hash;

    // Copies key and value from other and clears the links.
    void Assign(const CVariableListNode* other);
};

const int VARIABLE_LIST_BUCKETS = 64;

class CVariableList {
public:
    CVariableListNode* buckets[VARIABLE_LIST_BUCKETS];
    int count;

    CVariableList();
    virtual ~CVariableList();

    // Nodes from the shared free list, or new.
    static CVariableListNode* NewNodeByName(const char* name);     // value real 0
    static CVariableListNode* NewNodeByKey(const RValue* key);     // value undefined
    static CVariableListNode* NewNodeByKey(const RValue* key, const RValue* value);

    void Insert(CVariableListNode* node);
    CVariableListNode* FindByName(const char* name);
    CVariableListNode* FindByKey(const RValue* key);
    CVariableListNode* FindById(int id);
    bool HasId(int id);
    void SetById(int id, int arrayIndex, const RValue* value);
    // A missing id gives real 0 and true, or the marker 12345678.9 and false
    // under MissingVariableMarkerOption.
    bool GetById(int id, int arrayIndex, RValue* out);
    void Remove(CVariableListNode* node);
    void Clear();
    void CopyFrom(const CVariableList* other);

    // Saved form: s32 count, then per node its variable name and its value.
    void Save(IBuffer* buffer);
    void Load(IBuffer* buffer);
};

extern CVariableListNode* CVariableListFreeNodes;
