// Helpers for the list and map tests: a short text of values, marked handles,
// list contents as text and a look-up of live structures by handle.
#pragma once

#include <cstdio>
#include <string>

#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/DS_Core.h"
#include "core/DS_TestSupport.h"
#include "io/JSON.h"

// 1, 'a', undef, L3 / M3 for a marked real, i7 for an int32, other kinds as #kind.
inline std::string Show(const RValue* value)
{
    if (value == nullptr) return "null";
    char text[64];
    uint32_t kind = value->kind & KIND_MASK;
    if ((value->kind & KIND_MARK_MAP) && kind == KIND_REAL) {
        snprintf(text, sizeof text, "M%g", value->val);
    } else if ((value->kind & KIND_MARK_LIST) && kind == KIND_REAL) {
        snprintf(text, sizeof text, "L%g", value->val);
    } else if (kind == KIND_REAL) {
        snprintf(text, sizeof text, "%g", value->val);
    } else if (kind == KIND_STRING) {
        return "'" + std::string(value->pRefString && value->pRefString->text ? value->pRefString->text : "") + "'";
    } else if (kind == KIND_UNDEFINED) {
        return "undef";
    } else if (kind == KIND_INT32) {
        snprintf(text, sizeof text, "i%d", value->v32);
    } else {
        snprintf(text, sizeof text, "#%u", kind);
    }
    return text;
}

inline std::string Show(const RValue& value) { return Show(&value); }

// For results of built-in calls.
inline std::string ShowAndRelease(RValue value)
{
    std::string text = Show(value);
    RValue_Release(&value);
    return text;
}

const char* const BAD_HANDLE = "Data structure with index does not exist.";

inline std::string ListText(const CDS_List* list)
{
    std::string text = "[";
    for (int i = 0; i < list->count; i++) text += (i ? ", " : "") + Show(&list->items[i]);
    return text + "]";
}

// Keys in iteration order, then " = value" for each.
inline std::string MapText(const CDS_Map* map)
{
    std::string text = "{";
    bool first = true;
    for (HashNode<MapEntry>* node = map->map->First(); node != nullptr; node = map->map->Next(node)) {
        text += (first ? "" : ", ") + Show(&node->element->key) + "=" + Show(&node->element->value);
        first = false;
    }
    return text + "}";
}

inline RValue Marked(int handle, uint32_t mark)
{
    RValue value = Real(handle);
    value.kind |= mark;
    return value;
}

inline CDS_List* ListOf(int handle) { return g_DSListTable.Get(handle); }
inline CDS_Map* MapOf(int handle) { return g_DSMapTable.Get(handle); }

// A list in the table holding the values (released afterwards).
inline int MakeList(std::initializer_list<RValue> values)
{
    int handle = DS_CreateList();
    for (RValue value : values) {
        ListOf(handle)->Add(&value);
        RValue_Release(&value);
    }
    return handle;
}

// Adds key/value to a map, releasing both.
inline int MapPut(CDS_Map* map, RValue key, RValue value)
{
    int added = map->Add(&key, &value);
    RValue_Release(&key);
    RValue_Release(&value);
    return added;
}

// The JSON text of a map, "(none)" when the handle names no map.
inline std::string EncodeMap(int map)
{
    char* text = nullptr;
    JSON_EncodeMap(map, &text);
    std::string copy = text != nullptr ? text : "(none)";
    MEMORY_FREE(text);
    return copy;
}
