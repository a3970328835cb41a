// A JSON text decoded into a new map (with nested maps and lists), encoded
// again, then destroyed. The parse that keeps the first of two members with
// one name accepts exactly what json-c accepts, and its objects have json-c's
// names in json-c's order.
#include <json-c/json.h>

#include <cstdlib>
#include <cstring>

#include "core/CDS_Map.h"
#include "core/MemoryManager.h"
#include "fuzz/FuzzTarget.h"
#include "io/JSON.h"

// The same shape: types alike, objects with the same names in the same
// order, arrays of the same length, down to the first member that differs.
static bool SameNames(json_object* a, json_object* b)
{
    if (json_object_get_type(a) != json_object_get_type(b)) return false;
    if (json_object_get_type(a) == json_type_array)
        return json_object_array_length(a) == json_object_array_length(b);
    if (json_object_get_type(a) != json_type_object) return true;
    struct json_object_iterator at = json_object_iter_begin(a), end = json_object_iter_end(a);
    struct json_object_iterator other = json_object_iter_begin(b), otherEnd = json_object_iter_end(b);
    for (; !json_object_iter_equal(&at, &end); json_object_iter_next(&at), json_object_iter_next(&other)) {
        if (json_object_iter_equal(&other, &otherEnd)) return false;
        if (strcmp(json_object_iter_peek_name(&at), json_object_iter_peek_name(&other)) != 0) return false;
    }
    return json_object_iter_equal(&other, &otherEnd);
}

LC_FUZZ_TARGET(json)
{
    std::string text = Fuzz_Text(data, size);
    json_object* plain = json_tokener_parse(text.c_str());
    json_object* firstKept = JSON_ParseText(text.c_str());
    if ((plain == nullptr) != (firstKept == nullptr)) abort();
    if (plain != nullptr && !SameNames(plain, firstKept)) abort();
    json_object_put(plain);
    json_object_put(firstKept);
    int map = JSON_DecodeToMap(text.c_str(), -1);
    if (map >= 0) {
        char* encoded = nullptr;
        JSON_EncodeMap(map, &encoded);
        MEMORY_FREE(encoded);
        DS_FreeMap(map);
    }
    return 0;
}
