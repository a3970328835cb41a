// The ini_* built-ins over one open INI at a time (core/IniFile.h). Changes
// reach the file only when it is flushed: by ini_close, by the next open, or
// by the flush request the INI itself understands. Game thread only.
#pragma once

#include "core/Builtin.h"

struct IniFile;

// The open INI, or null.
extern IniFile* CurrentIni;

// Flushes and closes the open INI, then opens the named file (save area,
// else bundle) or parses a copy of the text.
void Ini_Open(const char* name);
void Ini_OpenFromString(const char* text);
// Drops the open INI without writing it (start-up and tests).
void Ini_Reset();

BUILTIN(F_IniOpenFromString);
BUILTIN(F_IniOpen);
BUILTIN(F_IniClose);
BUILTIN(F_IniReadString);
BUILTIN(F_IniReadReal);
BUILTIN(F_IniWriteString);
BUILTIN(F_IniWriteReal);
BUILTIN(F_IniKeyExists);
BUILTIN(F_IniSectionExists);
BUILTIN(F_IniKeyDelete);
BUILTIN(F_IniSectionDelete);
