// JSON conversion. Printing uses json-c's spaced form with doubles as "%lf".
// Structures already being converted further up (cycles of marks) and
// structures nested beyond JSON_ENCODE_MAX_DEPTH come out as JSON null;
// JSON_EncodeMap says which of the two happened.
//
// json-c's parser keeps the last value of a name that occurs twice in one
// object, and a map keeps the first: JSON_ParseText finds such later members
// in the text json-c accepted and parses it again with them blanked out.
#include "io/JSON.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/Console.h"
#include "core/DS_Core.h"
#include "core/DS_Native.h"
#include "core/DS_Nested.h"
#include "core/MemoryManager.h"

static json_object* FromValueAt(const RValue* value, int depth);

// Set when a conversion met a cycle or the depth limit.
static bool g_cycle;
static bool g_tooDeep;

// The integer part of a real, saturated to the int32 range (NaN gives 0).
static int32_t IntegerPart(double real)
{
    if (!(real == real)) return 0;
    if (real <= INT32_MIN) return INT32_MIN;
    if (real >= INT32_MAX) return INT32_MAX;
    return (int32_t)real;
}

static json_object* FromMapAt(const CDS_Map* map, int depth)
{
    json_object* object = json_object_new_object();
    map->busy = 1;
    for (HashNode<MapEntry>* node = map->map->First(); node != nullptr; node = map->map->Next(node)) {
        const RValue* key = &node->element->key;
        char number[32];
        const char* name = nullptr;
        switch (RValue_Kind(key)) {
        case KIND_STRING:
            name = key->pRefString != nullptr && key->pRefString->text != nullptr ? key->pRefString->text : "";
            break;
        case KIND_REAL:
        case KIND_BOOL:
            name = Text_IntToString(IntegerPart(key->val), number, 10);
            break;
        case KIND_INT32:
            name = Text_IntToString(key->v32, number, 10);
            break;
        case KIND_INT64:
            name = Text_IntToString((int32_t)key->v64, number, 10);
            break;
        default:
            break;  // other keys have no member name
        }
        if (name != nullptr) json_object_object_add(object, name, FromValueAt(&node->element->value, depth + 1));
    }
    map->busy = 0;
    return object;
}

static json_object* FromListAt(const CDS_List* list, int depth)
{
    json_object* array = json_object_new_array();
    list->busy = 1;
    for (int i = 0; i < list->count; i++) json_object_array_add(array, FromValueAt(&list->items[i], depth + 1));
    list->busy = 0;
    return array;
}

static json_object* FromValueAt(const RValue* value, int depth)
{
    if (depth > JSON_ENCODE_MAX_DEPTH) {
        g_tooDeep = true;
        return nullptr;
    }
    if (value->kind & (KIND_MARK_MAP | KIND_MARK_LIST)) {
        if (!DS_IsNested(value)) return nullptr;
        int handle = DS_NestedHandle(value);
        if (value->kind & KIND_MARK_MAP) {
            CDS_Map* map = g_DSMapTable.Get(handle);
            if (map == nullptr) return nullptr;
            if (map->busy) g_cycle = true;
            return !map->busy ? FromMapAt(map, depth) : nullptr;
        }
        CDS_List* list = g_DSListTable.Get(handle);
        if (list == nullptr) return nullptr;
        if (list->busy) g_cycle = true;
        return !list->busy ? FromListAt(list, depth) : nullptr;
    }
    switch (value->kind) {
    case KIND_REAL:
        return json_object_new_double(value->val);
    case KIND_STRING:
        return json_object_new_string(
            value->pRefString != nullptr && value->pRefString->text != nullptr ? value->pRefString->text : "");
    case KIND_ARRAY: {
        json_object* array = json_object_new_array();
        const RefCountedArray* rows = value->pRefArray;
        for (int r = 0; rows != nullptr && r < rows->rowCount; r++) {
            for (int i = 0; i < rows->rows[r].length; i++) {
                json_object_array_add(array, FromValueAt(&rows->rows[r].elements[i], depth + 1));
            }
        }
        return array;
    }
    case KIND_PTR: {
        char text[32];
        snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    case KIND_UNDEFINED:
        return json_object_new_object();
    case KIND_INT32:
        return json_object_new_int(value->v32);
    case KIND_INT64:
        return json_object_new_int((int32_t)value->v64);
    case KIND_BOOL:
        return json_object_new_boolean(value->val != 0.0);
    default:
        return nullptr;
    }
}

json_object* JSON_FromValue(const RValue* value) { return FromValueAt(value, 0); }

json_object* JSON_FromMap(const CDS_Map* map) { return FromMapAt(map, 0); }

int JSON_EncodeMap(int map, char** text)
{
    CDS_Map* source = g_DSMapTable.Get(map);
    if (source == nullptr) return JSON_ENCODE_NO_MAP;
    static bool formatSet = false;
    if (!formatSet) {
        json_c_set_serialization_double_format("%lf", JSON_C_OPTION_GLOBAL);
        formatSet = true;
    }
    g_cycle = false;
    g_tooDeep = false;
    json_object* object = JSON_FromMap(source);
    const char* printed = json_object_to_json_string(object);
    MEMORY_FREE(*text);
    *text = VM_StrDup(printed);
    json_object_put(object);
    return g_cycle ? JSON_ENCODE_CYCLE : g_tooDeep ? JSON_ENCODE_TOO_DEEP : JSON_ENCODE_DONE;
}

void JSON_ToValue(json_object* object, RValue* value)
{
    RValue_Release(value);
    switch (json_object_get_type(object)) {
    case json_type_boolean:
        RValue_SetReal(value, json_object_get_boolean(object) ? 1.0 : 0.0);
        break;
    case json_type_double:
    case json_type_int:
        RValue_SetReal(value, json_object_get_double(object));
        break;
    case json_type_string:
        RValue_SetString(value, json_object_get_string(object));
        break;
    default:
        break;
    }
}

// An object or array becomes a new map or list in a reserved slot, held marked.
static bool NestedFromJSON(json_object* object, RValue* value)
{
    json_type type = json_object_get_type(object);
    if (type == json_type_object) {
        CDS_Map* map = new CDS_Map;
        JSON_FillMap(object, map);
        int handle = DS_ReserveMapIndex();
        g_DSMapTable.slots[handle] = map;
        RValue_SetReal(value, handle);
        value->kind |= KIND_MARK_MAP;
        return true;
    }
    if (type == json_type_array) {
        CDS_List* list = new CDS_List;
        JSON_FillList(object, list);
        int handle = DS_ReserveListIndex();
        g_DSListTable.slots[handle] = list;
        RValue_SetReal(value, handle);
        value->kind |= KIND_MARK_LIST;
        return true;
    }
    return false;
}

void JSON_FillMap(json_object* object, CDS_Map* map)
{
    json_object_object_foreach(object, name, member)
    {
        if (member == nullptr || json_object_get_type(member) == json_type_null) continue;
        RValue key = {};
        RValue value = {};
        RValue_InitString(&key, name);
        if (!NestedFromJSON(member, &value)) JSON_ToValue(member, &value);
        if (!map->Add(&key, &value)) DS_DestroyNested(&value);
        value.kind &= KIND_MASK;
        RValue_Release(&value);
        RValue_Release(&key);
    }
}

void JSON_FillList(json_object* array, CDS_List* list)
{
    size_t length = json_object_array_length(array);
    for (size_t i = 0; i < length; i++) {
        json_object* element = json_object_array_get_idx(array, i);
        RValue value = {};
        if (element != nullptr && json_object_get_type(element) != json_type_null &&
            !NestedFromJSON(element, &value)) {
            JSON_ToValue(element, &value);
        }
        list->Add(&value);
        value.kind &= KIND_MASK;
        RValue_Release(&value);
    }
}

int JSON_NewMap(json_object* object)
{
    CDS_Map* created = new CDS_Map;
    JSON_FillMap(object, created);
    int handle = DS_ReserveMapIndex();
    g_DSMapTable.slots[handle] = created;
    return handle;
}

// ---- Parsing: the first of two members of one name wins ----

// One open object or array of the scan.
struct ScanFrame {
    bool object;
    std::unordered_set<std::string> names;
    size_t comma;       // offset of the comma before the current member (npos: first member)
    bool later;         // the current member's name stood earlier in this object
    bool expectName;    // an object waiting for a member's name
};

// The name a quoted token stands for, decoded as json-c decodes it (up to a
// zero character, as json-c keeps names).
static bool TokenName(const char* token, size_t length, std::string* name)
{
    if (memchr(token, '\\', length) == nullptr) {
        name->assign(token + 1, length - 2);
        name->resize(strlen(name->c_str()));
        return true;
    }
    std::string quoted(token, length);
    json_object* parsed = json_tokener_parse(quoted.c_str());
    if (parsed == nullptr || json_object_get_type(parsed) != json_type_string) {
        json_object_put(parsed);
        return false;
    }
    name->assign(json_object_get_string(parsed));
    json_object_put(parsed);
    return true;
}

// The end of a quoted token starting at text[at], or npos.
static size_t TokenEnd(const char* text, size_t at)
{
    char quote = text[at];
    for (size_t i = at + 1; text[i] != '\0'; i++) {
        if (text[i] == '\\' && text[i + 1] != '\0') i++;
        else if (text[i] == quote) return i + 1;
    }
    return std::string::npos;
}

// Blanks every member of the text (one json-c accepted) whose name already
// stood earlier in its object, from the comma before it to its end. False
// when there was none, or the text holds a form this scan does not know
// (the text is then left to json-c as it stands).
static bool BlankLaterMembers(std::string* text)
{
    std::vector<ScanFrame> frames;
    std::vector<std::pair<size_t, size_t>> blanks;
    const char* t = text->c_str();
    for (size_t i = 0; t[i] != '\0'; i++) {
        char c = t[i];
        ScanFrame* top = frames.empty() ? nullptr : &frames.back();
        if (c == '/' && t[i + 1] == '*') {
            const char* end = strstr(t + i + 2, "*/");
            if (end == nullptr) return false;
            i = (size_t)(end - t) + 1;
        } else if (c == '/' && t[i + 1] == '/') {
            while (t[i + 1] != '\0' && t[i + 1] != '\n') i++;
        } else if (c == '"' || c == '\'') {
            size_t end = TokenEnd(t, i);
            if (end == std::string::npos) return false;
            if (top != nullptr && top->object && top->expectName) {
                std::string name;
                if (!TokenName(t + i, end - i, &name)) return false;
                top->later = !top->names.insert(name).second;
                top->expectName = false;
            }
            i = end - 1;
            if (frames.empty()) return false;  // a string alone holds no object
        } else if (c == '{' || c == '[') {
            if (top != nullptr && top->object && top->expectName) return false;
            frames.push_back(ScanFrame{c == '{', {}, std::string::npos, false, c == '{'});
        } else if (c == '}' || c == ']') {
            if (top == nullptr || top->object != (c == '}')) return false;
            if (top->later) blanks.emplace_back(top->comma, i);
            frames.pop_back();
            if (frames.empty()) break;
        } else if (c == ',') {
            if (top == nullptr) return false;
            if (top->object) {
                if (top->later) blanks.emplace_back(top->comma, i);
                top->later = false;
                top->comma = i;
                top->expectName = true;
            }
        } else if (frames.empty() && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return false;  // a number or word alone holds no object
        }
    }
    for (const auto& blank : blanks) {
        if (blank.first == std::string::npos) return false;
        for (size_t i = blank.first; i < blank.second; i++) (*text)[i] = ' ';
    }
    return !blanks.empty();
}

json_object* JSON_ParseText(const char* text)
{
    if (text == nullptr) return nullptr;
    enum json_tokener_error error = json_tokener_success;
    json_object* object = json_tokener_parse_verbose(text, &error);
    if (object == nullptr || error != json_tokener_success) {
        json_object_put(object);
        return nullptr;
    }
    std::string firstOnly = text;
    if (!BlankLaterMembers(&firstOnly)) return object;
    json_object* again = json_tokener_parse_verbose(firstOnly.c_str(), &error);
    if (again == nullptr || error != json_tokener_success) {
        json_object_put(again);
        return object;
    }
    json_object_put(object);
    return again;
}

int JSON_DecodeToMap(const char* text, int map)
{
    if (text == nullptr) return -1;
    CDS_Map* target = nullptr;
    if (map >= 0) {
        target = g_DSMapTable.Get(map);
        if (target == nullptr) return -1;
    }
    json_object* object = JSON_ParseText(text);
    if (object == nullptr) return -1;
    int handle = -1;
    if (json_object_get_type(object) == json_type_object) {
        if (target != nullptr) {
            JSON_FillMap(object, target);
        } else {
            handle = JSON_NewMap(object);
        }
    }
    json_object_put(object);
    return handle;
}
