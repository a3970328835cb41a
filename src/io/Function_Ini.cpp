// INI built-ins: see the header.
#include "io/Function_Ini.h"

#include <cstdio>
#include <cstdlib>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"

// Keeps a single open INI in CurrentIni, which every built-in here shares. A script opens a file
// or a text, reads and changes keys in that object, then closes it and receives the file text.
// Opening another INI first flushes and closes the current one. With nothing open, reads and
// changes report an error, while ini_close just returns "".
IniFile* CurrentIni;

static const char* const READ_UNDEFINED = "Trying to read from undefined INI file";
static const char* const CHANGE_UNDEFINED = "Trying to change undefined INI file";

// Flushes the open INI (written when changed) and closes it; the file text.
static char* CloseCurrent()
{
    if (CurrentIni == nullptr) return nullptr;
    // Flush has to run before the delete, as it needs the object. The text it returns outlives the
    // INI and belongs to the caller, who releases it with MEMORY_FREE.
    char* text = CurrentIni->Flush();
    delete CurrentIni;
    CurrentIni = nullptr;
    return text;
}

void Ini_Open(const char* name)
{
    // The old INI is flushed before the new one is opened, so reopening the same name finds the
    // changes already written.
    MEMORY_FREE(CloseCurrent());
    CurrentIni = new IniFile;
    CurrentIni->OpenFile(name, 0);
}

void Ini_OpenFromString(const char* text)
{
    MEMORY_FREE(CloseCurrent());
    CurrentIni = new IniFile;
    CurrentIni->OpenFromString(text != nullptr ? text : "");
}

void Ini_Reset()
{
    delete CurrentIni;
    CurrentIni = nullptr;
}

BUILTIN(F_IniOpenFromString)
{
    Ini_OpenFromString(TNGetString(args, 0));
}

BUILTIN(F_IniOpen)
{
    const char* name = TNGetString(args, 0);
    // A null name leaves the current INI open and unflushed.
    if (name != nullptr) Ini_Open(name);
}

BUILTIN(F_IniClose)
{
    char* text = CloseCurrent();
    RValue_SetString(result, text != nullptr ? text : "");
    MEMORY_FREE(text);
}

BUILTIN(F_IniReadString)
{
    if (CurrentIni == nullptr) {
        Error_Report(READ_UNDEFINED, 0);
        return;
    }
    IniKey* key = CurrentIni->FindKey(TNGetString(args, 0), TNGetString(args, 1));
    if (key != nullptr) {
        RValue_SetString(result, key->value);
        return;
    }
    int capacity = 256;
    char* text = (char*)MEMORY_ALLOC(capacity);
    char* cursor = text;
    text[0] = '\0';
    // The default may be any kind of value, so it is turned into text here. The call gets the
    // addresses of the buffer and its capacity and may replace the buffer, so only text as it
    // stands afterwards is used and freed.
    RValue_AppendText(&cursor, &text, &capacity, &args[2]);
    RValue_SetString(result, text);
    MEMORY_FREE(text);
}

BUILTIN(F_IniReadReal)
{
    IniKey* key = nullptr;
    if (CurrentIni == nullptr) Error_Report(READ_UNDEFINED, 0);
    else key = CurrentIni->FindKey(TNGetString(args, 0), TNGetString(args, 1));
    // The default serves a missing key and also the case of no open INI. A key that exists goes
    // through atof, so "12abc" gives 12 and "abc" gives 0, not the default.
    RValue_SetReal(result, key != nullptr ? atof(key->value) : TNGetReal(args, 2));
}

static void WriteString(const char* section, const char* key, const char* value)
{
    if (CurrentIni == nullptr) {
        Error_Report(CHANGE_UNDEFINED, 0);
        return;
    }
    CurrentIni->WriteString(section, key, value);
}

BUILTIN(F_IniWriteString)
{
    WriteString(TNGetString(args, 0), TNGetString(args, 1), TNGetString(args, 2));
}

BUILTIN(F_IniWriteReal)
{
    char text[256];
    // %f keeps six decimals: 1.5 is stored as "1.500000".
    snprintf(text, sizeof text, "%f", TNGetReal(args, 2));
    WriteString(TNGetString(args, 0), TNGetString(args, 1), text);
}

BUILTIN(F_IniKeyExists)
{
    if (CurrentIni == nullptr) {
        Error_Report(READ_UNDEFINED, 0);
        return;
    }
    // Only the key's presence counts; one with an empty value still gives 1.
    RValue_SetReal(result, CurrentIni->FindKey(TNGetString(args, 0), TNGetString(args, 1)) != nullptr ? 1 : 0);
}

BUILTIN(F_IniSectionExists)
{
    if (CurrentIni == nullptr) {
        Error_Report(READ_UNDEFINED, 0);
        return;
    }
    RValue_SetReal(result, CurrentIni->FindSection(TNGetString(args, 0)) != nullptr ? 1 : 0);
}

BUILTIN(F_IniKeyDelete)
{
    if (CurrentIni == nullptr) Error_Report(CHANGE_UNDEFINED, 0);
    else CurrentIni->DeleteKey(TNGetString(args, 0), TNGetString(args, 1));
}

BUILTIN(F_IniSectionDelete)
{
    if (CurrentIni == nullptr) Error_Report(CHANGE_UNDEFINED, 0);
    else CurrentIni->DeleteSection(TNGetString(args, 0));
}
