// Chained hash map over elements owned elsewhere or by the map, as its users
// decide: ds_map entries and the instance-id map. Each bucket is a doubly
// linked chain with head and tail; a new node always goes at the tail, so a
// bucket keeps its keys in insertion order. The bucket of a hash is
// hash AND mask, so any bucket count n >= 1 with mask n - 1 stays inside the
// array. Iteration order: buckets 0 to mask, each from head to tail. Nodes and
// the bucket array come from the memory manager. Game thread only.
#pragma once

#include <cstdint>

#include "core/MemoryManager.h"

template <class T>
struct HashNode {
    HashNode* prev;
    HashNode* next;
    uint32_t hash;
    T* element;
};

template <class T>
struct HashBucket {
    HashNode<T>* head;
    HashNode<T>* tail;
};

// What Clear does with the elements: leave them to their owner, or delete them.
enum HashMapClearMode { HASHMAP_KEEP_ELEMENTS = 0, HASHMAP_DELETE_ELEMENTS = 1 };

template <class T>
class HashMap {
public:
    HashBucket<T>* buckets;
    int mask;
    int count;

    // bucketCount must be at least 1.
    explicit HashMap(int bucketCount) : mask(bucketCount - 1), count(0)
    {
        buckets = (HashBucket<T>*)MEMORY_ALLOC(sizeof(HashBucket<T>) * (size_t)bucketCount);
    }
    // Frees the nodes and the buckets; elements are left alone (Clear first to delete them).
    ~HashMap()
    {
        Clear(HASHMAP_KEEP_ELEMENTS);
        MEMORY_FREE(buckets);
    }
    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;

    int BucketCount() const { return mask + 1; }

    // Appends a node at the tail of the hash's bucket.
    HashNode<T>* Append(uint32_t hash, T* element)
    {
        HashNode<T>* node = (HashNode<T>*)MEMORY_ALLOC(sizeof(HashNode<T>));
        node->hash = hash;
        node->element = element;
        LinkAtTail(node);
        count++;
        return node;
    }

    // The first node of the hash's bucket, from the head, with that hash whose
    // element match accepts.
    template <class Match>
    HashNode<T>* Find(uint32_t hash, Match match) const
    {
        for (HashNode<T>* node = buckets[hash & (uint32_t)mask].head; node != nullptr; node = node->next) {
            if (node->hash == hash && match(node->element)) return node;
        }
        return nullptr;
    }

    // Unlinks and frees the node; hands back its element.
    T* Remove(HashNode<T>* node)
    {
        HashBucket<T>& bucket = buckets[node->hash & (uint32_t)mask];
        if (node->prev != nullptr) {
            node->prev->next = node->next;
        } else {
            bucket.head = node->next;
        }
        if (node->next != nullptr) {
            node->next->prev = node->prev;
        } else {
            bucket.tail = node->prev;
        }
        T* element = node->element;
        MEMORY_FREE(node);
        count--;
        return element;
    }

    // Empties every bucket, from the last to the first; the bucket array stays.
    void Clear(HashMapClearMode mode)
    {
        for (int b = mask; b >= 0; b--) {
            HashNode<T>* node = buckets[b].head;
            buckets[b].head = nullptr;
            buckets[b].tail = nullptr;
            while (node != nullptr) {
                HashNode<T>* next = node->next;
                if (mode == HASHMAP_DELETE_ELEMENTS) delete node->element;
                MEMORY_FREE(node);
                count--;
                node = next;
            }
        }
    }

    // Moves every node into bucketCount buckets (a power of two at least 1);
    // the nodes of one new bucket keep their order, as they all come from one
    // old bucket when the count grows.
    void Rehash(int bucketCount)
    {
        HashBucket<T>* old = buckets;
        int oldMask = mask;
        buckets = (HashBucket<T>*)MEMORY_ALLOC(sizeof(HashBucket<T>) * (size_t)bucketCount);
        mask = bucketCount - 1;
        for (int b = 0; b <= oldMask; b++) {
            for (HashNode<T>* node = old[b].head; node != nullptr;) {
                HashNode<T>* next = node->next;
                LinkAtTail(node);
                node = next;
            }
        }
        MEMORY_FREE(old);
    }

    // Iteration order.
    HashNode<T>* First() const { return FirstFrom(0); }
    HashNode<T>* Last() const { return LastFrom(mask); }
    HashNode<T>* Next(const HashNode<T>* node) const
    {
        return node->next != nullptr ? node->next : FirstFrom((int)(node->hash & (uint32_t)mask) + 1);
    }
    HashNode<T>* Previous(const HashNode<T>* node) const
    {
        return node->prev != nullptr ? node->prev : LastFrom((int)(node->hash & (uint32_t)mask) - 1);
    }

private:
    void LinkAtTail(HashNode<T>* node)
    {
        HashBucket<T>& bucket = buckets[node->hash & (uint32_t)mask];
        node->prev = bucket.tail;
        node->next = nullptr;
        if (bucket.tail != nullptr) {
            bucket.tail->next = node;
        } else {
            bucket.head = node;
        }
        bucket.tail = node;
    }

    HashNode<T>* FirstFrom(int bucket) const
    {
        for (int b = bucket; b <= mask; b++) {
            if (buckets[b].head != nullptr) return buckets[b].head;
        }
        return nullptr;
    }
    HashNode<T>* LastFrom(int bucket) const
    {
        for (int b = bucket; b >= 0; b--) {
            if (buckets[b].tail != nullptr) return buckets[b].tail;
        }
        return nullptr;
    }
};
