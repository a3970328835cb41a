// The ini_* built-ins over one open INI at a time (core/IniFile.h). Changes
// reach the file only when it is flushed: by ini_close, by the next open, or
// by the flush request the INI itself understands. Game thread only.
#pragma once

struct RValue;
struct CInstance;
struct IniFile;

// The open INI, or null.
extern IniFile* CurrentIni;

// Flushes and closes the open INI, then opens the named file (save area,
// else bundle) or parses a copy of the text.
void Ini_Open(const char* name);
void Ini_OpenFromString(const char* text);
// Drops the open INI without writing it (start-up and tests).
void Ini_Reset();

void F_IniOpenFromString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniOpen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniClose(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniReadString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniReadReal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniWriteString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniWriteReal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniKeyExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniSectionExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniKeyDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniSectionDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
