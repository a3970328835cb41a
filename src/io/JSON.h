// Conversion between maps and lists and JSON texts (json-c): json_encode and
// json_decode build on it, and so do the secure map files. A value with the
// nested map or list mark becomes a JSON object or array; JSON objects and
// arrays become new maps and lists held with the marks. Game thread only.
#pragma once

#include "core/RValue.h"

struct json_object;
class CDS_Map;
class CDS_List;

enum JSONEncodeResult {
    JSON_ENCODE_DONE = 1,
    JSON_ENCODE_NO_MAP = 0,     // *text left as it was
    JSON_ENCODE_CYCLE = -1,     // a structure contains itself: null there
    JSON_ENCODE_TOO_DEEP = -2,  // structures nest deeper than JSON_ENCODE_MAX_DEPTH: null there
};
// The deepest nesting json_encode writes.
const int JSON_ENCODE_MAX_DEPTH = 1024;
// When map names a map, frees *text (if any) and stores a new memory-manager
// JSON text of it there; otherwise *text is left as it was.
int JSON_EncodeMap(int map, char** text);
// Parses text, which must hold a JSON object. map < 0: a new map (4096
// buckets) in a reserved slot, its handle returned. map >= 0: the members are
// added to that map and the result is -1. -1 as well when the text does not
// parse, is not an object, or map names no map (nothing is made then).
int JSON_DecodeToMap(const char* text, int map);
// json-c's parse of the text, except that of two members of one name in an
// object the first is kept; null when the text does not parse. The caller
// releases it (json_object_put).
json_object* JSON_ParseText(const char* text);
// A new map (4096 buckets) in a reserved slot filled from a JSON object; its handle.
int JSON_NewMap(json_object* object);

// Script to JSON: new json-c objects, owned by the caller (json_object_put).
json_object* JSON_FromValue(const RValue* value);
json_object* JSON_FromMap(const CDS_Map* map);
// JSON to script: members (elements) added in text order; JSON nulls are
// skipped in objects and become real 0 in arrays.
void JSON_FillMap(json_object* object, CDS_Map* map);
void JSON_FillList(json_object* array, CDS_List* list);
// null: undefined; boolean: real 1 or 0; number: real; string: string. Any
// other type leaves value undefined.
void JSON_ToValue(json_object* object, RValue* value);
