// Named-variable map.
#include "vm/CVariableList.h"

#include <cstring>

#include "core/CRC.h"
#include "core/Console.h"
#include "core/DS_Core.h"
#include "core/MemoryManager.h"
#include "core/RValue_Convert.h"
#include "data/GameOptions.h"
#include "io/IBuffer.h"
#include "io/RValue_Save.h"
#include "vm/Code_Function.h"
#include "vm/Code_Variable.h"
#include "vm/VariableAccess.h"

// Implements a chained hash map together with the free list that its nodes are recycled through. A
// node is made by one of the NewNode functions, which also set its hash, then linked by Insert;
// Remove and Clear release its key and value and put it back for any map to reuse. The hash picks
// the bucket, so a key must be looked up with the kind of hash it was stored under. Save turns ids
// into names and Load turns them back, so saved data does not depend on the id numbers.
CVariableListNode* CVariableListFreeNodes;

// Keys compare with this precision, whatever the containers use.
static const double KEY_PRECISION = 0.00001;
static const double MISSING_VARIABLE_MARKER = 12345678.9;

static void SetUndefined(RValue* value)
{
    value->v64 = 0;
    value->flags = 0;
    value->kind = KIND_UNDEFINED;
}

static CVariableListNode* NewNode()
{
    CVariableListNode* node = CVariableListFreeNodes;
    if (node) {
        CVariableListFreeNodes = node->freeLink;
    } else {
        // Only a new block needs its key and value set up; a recycled node had both released by
        // FreeNode.
        node = (CVariableListNode*)MEMORY_ALLOC(sizeof(CVariableListNode));
        SetUndefined(&node->key);
        SetUndefined(&node->value);
    }
    node->next = nullptr;
    node->freeLink = nullptr;
    node->hash = 0;
    return node;
}

static void FreeNode(CVariableListNode* node)
{
    // Released now rather than at reuse, since a node may wait on the free list for long and would
    // keep its strings or arrays referenced.
    RValue_Release(&node->key);
    RValue_Release(&node->value);
    node->next = nullptr;
    node->freeLink = CVariableListFreeNodes;
    CVariableListFreeNodes = node;
}

static CVariableListNode* NewNodeById(int id)
{
    CVariableListNode* node = NewNode();
    node->key.kind = KIND_INT32;
    node->key.v32 = id;
    node->hash = id;
    return node;
}

void CVariableListNode::Assign(const CVariableListNode* other)
{
    RValue_Copy(&key, &other->key);
    RValue_Copy(&value, &other->value);
    next = nullptr;
    freeLink = nullptr;
}

CVariableList::CVariableList() : buckets{}, count(0) {}

CVariableList::~CVariableList() { Clear(); }

CVariableListNode* CVariableList::NewNodeByName(const char* name)
{
    CVariableListNode* node = NewNode();
    RValue_InitString(&node->key, name);
    node->hash = (int)CRC_CalcString(name);
    node->value.kind = KIND_REAL;
    node->value.val = 0.0;
    return node;
}

CVariableListNode* CVariableList::NewNodeByKey(const RValue* key)
{
    CVariableListNode* node = NewNode();
    node->hash = (int)RValue_Hash(key);
    RValue_Copy(&node->key, key);
    return node;
}

CVariableListNode* CVariableList::NewNodeByKey(const RValue* key, const RValue* value)
{
    CVariableListNode* node = NewNodeByKey(key);
    RValue_Copy(&node->value, value);
    return node;
}

void CVariableList::Insert(CVariableListNode* node)
{
    // The mask gives a valid bucket for negative hashes too: -1 & 63 = 63. No search for an equal
    // key is made, so an older node with that key stays in the chain behind the new one.
    CVariableListNode** bucket = &buckets[node->hash & (VARIABLE_LIST_BUCKETS - 1)];
    node->next = *bucket;
    *bucket = node;
    count++;
}

CVariableListNode* CVariableList::FindByName(const char* name)
{
    int hash = (int)CRC_CalcString(name);
    for (CVariableListNode* node = buckets[hash & (VARIABLE_LIST_BUCKETS - 1)]; node; node = node->next) {
        // The hash test spares most string compares, and the kind test keeps pRefString from being
        // read out of a key that is not a string.
        if (node->hash != hash || node->key.kind != KIND_STRING) continue;
        const RefCountedString* record = node->key.pRefString;
        if (record && record->text && name && strcmp(record->text, name) == 0) return node;
    }
    return nullptr;
}

CVariableListNode* CVariableList::FindByKey(const RValue* key)
{
    int hash = (int)RValue_Hash(key);
    for (CVariableListNode* node = buckets[hash & (VARIABLE_LIST_BUCKETS - 1)]; node; node = node->next) {
        // The precision matters only among keys of equal hash; any other node is passed over
        // before the comparison.
        if (node->hash == hash && DS_CompareValues(&node->key, key, KEY_PRECISION) == 0) return node;
    }
    return nullptr;
}

CVariableListNode* CVariableList::FindById(int id)
{
    for (CVariableListNode* node = buckets[id & (VARIABLE_LIST_BUCKETS - 1)]; node; node = node->next) {
        if (node->key.kind == KIND_INT32 && node->key.v32 == id) return node;
    }
    return nullptr;
}

bool CVariableList::HasId(int id) { return FindById(id) != nullptr; }

void CVariableList::SetById(int id, int arrayIndex, const RValue* value)
{
    ArrayIndexError.set = 0;
    CVariableListNode* node = FindById(id);
    if (node == nullptr) {
        node = NewNodeById(id);
        // Keeps just the bucket number, 100070 & 63 = 38 for example. That is enough, because
        // Insert and Remove mask the hash again and FindById compares the key itself.
        node->hash = id & (VARIABLE_LIST_BUCKETS - 1);
        // A new node starts as real 0, so the indexed assignment below finds a defined value to
        // work on.
        node->value.kind = KIND_REAL;
        node->value.val = 0.0;
        Insert(node);
    }
    RValue_AssignIndexed(&node->value, value, arrayIndex);
}

bool CVariableList::GetById(int id, int arrayIndex, RValue* out)
{
    ArrayIndexError.set = 0;
    ScopeNotFoundFlag = 0;
    CVariableListNode* node = FindById(id);
    if (node) return Array_GetElement(out, &node->value, arrayIndex);
    if (MissingVariableMarkerOption) {
        RValue_SetReal(out, MISSING_VARIABLE_MARKER);
        return false;
    }
    RValue_SetReal(out, 0.0);
    return true;
}

void CVariableList::Remove(CVariableListNode* node)
{
    // Walks the links instead of the nodes, so the head of a chain needs no special case. A node
    // that is not in this map is neither freed nor counted.
    for (CVariableListNode** link = &buckets[node->hash & (VARIABLE_LIST_BUCKETS - 1)]; *link; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            FreeNode(node);
            count--;
            return;
        }
    }
}

void CVariableList::Clear()
{
    for (CVariableListNode*& head : buckets) {
        while (head) {
            CVariableListNode* node = head;
            // The head moves on before FreeNode clears the node's next link.
            head = node->next;
            FreeNode(node);
        }
    }
    count = 0;
}

void CVariableList::CopyFrom(const CVariableList* other)
{
    // Without this test, Clear would empty the map before anything was copied from it.
    if (other == this) return;
    Clear();
    // Copying bucket for bucket needs no new hashing, as every map has the same number of buckets.
    for (int bucket = 0; bucket < VARIABLE_LIST_BUCKETS; bucket++) {
        for (const CVariableListNode* source = other->buckets[bucket]; source; source = source->next) {
            CVariableListNode* node = NewNode();
            node->Assign(source);
            // Assign leaves the hash alone, and Remove needs it to find the node's bucket.
            node->hash = source->hash;
            node->next = buckets[bucket];
            buckets[bucket] = node;
            count++;
        }
    }
}

// The saved form holds at least a name terminator and a kind word per entry.
static const int SAVED_ENTRY_MIN_BYTES = 5;

void CVariableList::Save(IBuffer* buffer)
{
    IBuffer::WriteS32(buffer, count);
    for (CVariableListNode* head : buckets) {
        for (CVariableListNode* node = head; node; node = node->next) {
            // The key is taken as an int32 id without looking at its kind, so this form is for
            // maps keyed by variable id.
            IBuffer::WriteString(buffer, Code_Variable_GetName(nullptr, -1, node->key.v32));
            RValue_WriteToBuffer(&node->value, buffer);
        }
    }
}

void CVariableList::Load(IBuffer* buffer)
{
    Clear();
    int entries;
    if (!IBuffer::ReadS32(buffer, &entries) || entries <= 0) return;
    int bytesLeft = buffer->size - buffer->position;
    // Cuts a count that the remaining bytes cannot hold: 23 bytes left allow at most 23 / 5 = 4
    // entries.
    if (entries > bytesLeft / SAVED_ENTRY_MIN_BYTES) entries = bytesLeft / SAVED_ENTRY_MIN_BYTES;
    for (int i = 0; i < entries; i++) {
        char* name = IBuffer::ReadString(buffer);
        if (name == nullptr) return;
        // Newer game data names instance variables by slot, which is how
        // Save wrote them; names added at run time are in the flat list.
        int slot = Code_Variable_FindInstanceSlot(name);
        // Slot 12 gives id 100012. The flat list is asked only when no instance slot has the name.
        int id = slot >= 0 ? CODE_ID_SCRIPT_BASE + slot : Variable_Find(name);
        if (id < 0) {
            dbg_csol->Output("WARNING: Load game failed to find variable \"%s\"\n", name);
            MEMORY_FREE(name);
            RValue skipped;
            SetUndefined(&skipped);
            // The value of an unknown name is still read, because only that moves the buffer on to
            // the next entry.
            bool read = RValue_ReadFromBuffer(&skipped, buffer);
            RValue_Release(&skipped);
            if (!read) return;
            continue;
        }
        MEMORY_FREE(name);
        CVariableListNode* node = NewNodeById(id);
        if (!RValue_ReadFromBuffer(&node->value, buffer)) {
            // The node is in no bucket yet, so it goes straight back to the free list; entries
            // loaded before it stay in the map.
            FreeNode(node);
            return;
        }
        Insert(node);
    }
}
