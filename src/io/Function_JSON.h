// The JSON, zip and CSV built-ins of the file family: json_encode and
// json_decode over the map conversion (io/JSON.h), zip_unzip into the save
// area and load_csv into a new grid. Game thread only.
#pragma once

struct RValue;
struct CInstance;

void F_JsonEncode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonDecode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ZipUnzip(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LoadCSV(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
