// The JSON, zip and CSV built-ins of the file family: json_encode and
// json_decode over the map conversion (io/JSON.h), zip_unzip into the save
// area and load_csv into a new grid. Game thread only.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_JsonEncode);
BUILTIN(F_JsonDecode);
BUILTIN(F_ZipUnzip);
BUILTIN(F_LoadCSV);
