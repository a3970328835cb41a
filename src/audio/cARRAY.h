// The growable tables of the audio engine. cARRAY_CLASS owns its elements
// (an empty slot is null); cARRAY_MEMORY holds memory-manager blocks. Both
// grow through the memory manager and never shrink their block; setting the
// length to 0 destroys (or frees) every element and the array. The names of
// a cARRAY_MEMORY are all its own copies: a slot dropped is freed.
// SetLength answers false, with the array as it was, when it cannot grow.
#pragma once

#include <cstdint>

#include "core/MemoryManager.h"

template <typename T>
struct cARRAY_CLASS {
    int32_t count = 0;
    T** items = nullptr;

    bool SetLength(int32_t n)
    {
        if (n == count) return true;
        if (n == 0) {
            for (int32_t i = 0; i < count; i++) delete items[i];
            MEMORY_FREE(items);
            items = nullptr;
            count = 0;
            return true;
        }
        if (!MEMORY_GROW(items, (size_t)n)) return false;
        for (int32_t i = count; i < n; i++) items[i] = nullptr;
        count = n;
        return true;
    }

    // The element in slot i, null for an empty slot or an index out of range.
    T* Get(int32_t i) const { return i >= 0 && i < count ? items[i] : nullptr; }
    // The same array (the state records compare with their defaults).
    bool operator==(const cARRAY_CLASS&) const = default;
};

struct cARRAY_MEMORY {
    int32_t count = 0;
    char** items = nullptr;

    bool SetLength(int32_t n)
    {
        for (int32_t i = n; i < count; i++) {
            MEMORY_FREE(items[i]);
            items[i] = nullptr;
        }
        if (n == 0) {
            MEMORY_FREE(items);
            items = nullptr;
            count = 0;
            return true;
        }
        if (n > count) {
            if (!MEMORY_GROW(items, (size_t)n)) return false;
            for (int32_t i = count; i < n; i++) items[i] = nullptr;
        }
        count = n;
        return true;
    }
    bool operator==(const cARRAY_MEMORY&) const = default;
};
