// JSON, zip and CSV built-ins. json_decode wraps a text that is not a JSON
// object under the key "default": an array as it stands, anything else as a
// JSON string whose value is the text exactly (quotes and backslashes kept),
// so every text decodes to a map. json_encode of a structure that contains
// itself, or that nests deeper than it writes, is a runtime error and gives an
// empty string.
#include "io/Function_JSON.h"

#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "core/Support_Various.h"
#include "io/Command_Unzip.h"
#include "io/JSON.h"

BUILTIN(F_JsonEncode)
{
    char* text = nullptr;
    int done = JSON_EncodeMap(TNGetInt32(args, 0), &text);
    if (done == JSON_ENCODE_CYCLE || done == JSON_ENCODE_TOO_DEEP) {
        char message[128];
        if (done == JSON_ENCODE_CYCLE)
            snprintf(message, sizeof message, "json_encode: a map or list contains itself");
        else
            snprintf(message, sizeof message, "json_encode: maps and lists nest deeper than %d levels",
                     JSON_ENCODE_MAX_DEPTH);
        Error_Report(message, 0);
        RValue_SetString(result, "");
    } else {
        RValue_SetString(result, text != nullptr ? text : "");
    }
    MEMORY_FREE(text);
}

// A map holding the text as a string under "default".
static int MapOfText(const char* text)
{
    json_object* object = json_object_new_object();
    json_object_object_add(object, "default", json_object_new_string(text));
    int map = JSON_NewMap(object);
    json_object_put(object);
    return map;
}

// The text parsed as a JSON object into a new map; -1 when it is no object.
static int MapOfObjectText(const char* text)
{
    json_object* object = JSON_ParseText(text);
    int map = -1;
    if (object != nullptr && json_object_get_type(object) == json_type_object) map = JSON_NewMap(object);
    json_object_put(object);
    return map;
}

BUILTIN(F_JsonDecode)
{
    std::string text;
    const char* given = RValue_Kind(&args[0]) == KIND_STRING && args[0].pRefString != nullptr
                            ? args[0].pRefString->text
                            : nullptr;
    if (given == nullptr || given[0] == '\0') {
        char number[400];
        snprintf(number, sizeof number, "%.2f", RValue_ToReal(&args[0]));
        RValue_SetReal(result, MapOfText(number));
        return;
    }
    text = given;
    size_t first = text.find_first_not_of(" \t\r\n\v\f");
    size_t last = text.find_last_not_of(" \t\r\n\v\f");
    int map = -1;
    if (first != std::string::npos && text[first] == '{' && text[last] == '}') {
        map = MapOfObjectText(text.c_str());
    } else if (first != std::string::npos && text[first] == '[' && text[last] == ']') {
        map = MapOfObjectText(("{ \"default\" : " + text + " }").c_str());
    }
    if (map < 0) map = MapOfText(text.c_str());
    RValue_SetReal(result, map);
}

BUILTIN(F_ZipUnzip)
{
    RValue_SetReal(result, 0);
    const char* archive = TNGetString(args, 0);
    const char* folder = TNGetString(args, 1);
    char archivePath[LOADSAVE_PATH_SIZE];
    if (!LoadSave_SaveFileExists(archive) && LoadSave_BundleFileExists(archive))
        LoadSave_BundlePath(archivePath, archive);
    else
        LoadSave_SavePath(archivePath, archive);
    char folderPath[LOADSAVE_PATH_SIZE];
    LoadSave_SaveWritePath(folderPath, folder);
    if (archivePath[0] == '\0' || folderPath[0] == '\0') return;
    RValue_SetReal(result, Command_Unzip(archivePath, folderPath));
}

BUILTIN(F_LoadCSV)
{
    RValue_SetReal(result, -1);
    if (RValue_Kind(&args[0]) != KIND_STRING) {
        Error_Report("load_csv - parameter should be a filename", 0);
        return;
    }
    RValue_SetReal(result, Support_LoadCSV(TNGetString(args, 0)));
}
