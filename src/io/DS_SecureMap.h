// Secure map files: a map stored as its JSON text in base64 behind an
// 80-character device header, in a file of the save area or in a script
// buffer. The header is a function of this device's identifier alone, so a
// file copied from another device does not load. The content is not
// enciphered: anyone can decode the base64 and read the map.
//
// Layout: 80 lower-case hex digits (no terminator), then the standard base64
// of the JSON text and its terminating zero byte (no terminator after it).
#pragma once

const int DS_SECURE_HEADER_LENGTH = 80;

// A new 81-byte text (80 digits and a zero), freed by the caller (MEMORY_FREE).
char* DS_SecureHeader();
// 1 when the 80 stored characters equal this device's header.
int DS_CheckSecureHeader(const char* stored);

// The content of a map (header and base64); "{ }" stands for a handle that
// names no map. A new block of *length bytes plus a zero, freed by the caller.
char* DS_SecureMap_Content(int map, int* length);
// Decodes the base64 after a header that has been checked (text ends with a
// zero) and makes a new map from its JSON; the handle, or -1.
int DS_SecureMap_FromBase64(const char* text, int length);

// The four built-ins' work: save returns nothing (file) or the buffer write's
// result; load returns the new map's handle or -1.
void DS_SecureMap_SaveFile(int map, const char* name);
int DS_SecureMap_SaveBuffer(int map, int buffer);
int DS_SecureMap_LoadFile(const char* name);
int DS_SecureMap_LoadBuffer(int buffer);
