// Secure map files: the device header and the save and load of the content.
#include "io/DS_SecureMap.h"

#include <cstdint>
#include <cstring>

#include "core/Base64.h"
#include "core/Builtin.h"
#include "core/Function_DS_Map.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/Platform.h"
#include "core/RValue.h"
#include "core/SHA1.h"
#include "io/Buffer_Manager.h"
#include "io/JSON.h"

// Two SHA-1 digests in hex: of the identifier, then of that digest and the identifier.
char* DS_SecureHeader()
{
    // Everything in the header derives from the identifier, so two calls on one device give the
    // same 80 digits. That is what lets DS_CheckSecureHeader rebuild the header instead of storing
    // it.
    char* identifier = nullptr;
    Platform_GetDeviceIdentifier(&identifier);
    size_t length = strlen(identifier);
    char* header = (char*)MEMORY_ALLOC(DS_SECURE_HEADER_LENGTH + 1);
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, identifier, length);
    SHA1_Result(&context);
    SHA1_DigestText(&context, header);
    // The context is used twice and must be reset, or the second digest would also cover the first
    // input.
    SHA1_Reset(&context);
    // The second digest takes the first one as its 40 hex characters, not as 20 raw bytes.
    // Changing that, or the order of the two inputs, makes every file saved so far fail the check.
    SHA1_Input(&context, header, 40);
    SHA1_Input(&context, identifier, length);
    SHA1_Result(&context);
    SHA1_DigestText(&context, header + 40);
    MEMORY_FREE(identifier);
    return header;
}

// Compares ten pieces of 8 bytes and goes through all of them even after a mismatch. The caller
// must supply 80 readable bytes, which is why both loaders copy into a zero-filled array first.
int DS_CheckSecureHeader(const char* stored)
{
    char* header = DS_SecureHeader();
    int same = 1;
    for (int piece = 0; piece < DS_SECURE_HEADER_LENGTH; piece += 8) {
        if (memcmp(stored + piece, header + piece, 8) != 0) same = 0;
    }
    MEMORY_FREE(header);
    return same;
}

char* DS_SecureMap_Content(int map, int* length)
{
    char* json = nullptr;
    JSON_EncodeMap(map, &json);
    const char* text = json != nullptr ? json : "{ }";
    int textLength = (int)strlen(text);
    // Base64 turns 3 bytes into 4 characters, rounded up. For "{ }" the input is 3 + 1 = 4 bytes,
    // the text 8 characters, and this gives 16 / 3 + 4 = 9, just enough for the text and its zero.
    char* base64 = (char*)MEMORY_ALLOC((size_t)(textLength * 4 + 4) / 3 + 4);
    // The terminating zero is encoded with the text, so the decoded bytes are already a C string
    // when DS_SecureMap_FromBase64 hands them to the JSON reader.
    Base64Encode(text, textLength + 1, base64);
    int base64Length = (int)strlen(base64);

    char* header = DS_SecureHeader();
    // Header, base64 and a zero: for "{ }" that is 80 + 8 + 1 = 89 bytes, of which *length counts
    // 88.
    char* content = (char*)MEMORY_ALLOC((size_t)DS_SECURE_HEADER_LENGTH + base64Length + 1);
    memcpy(content, header, DS_SECURE_HEADER_LENGTH);
    memcpy(content + DS_SECURE_HEADER_LENGTH, base64, (size_t)base64Length + 1);
    *length = DS_SECURE_HEADER_LENGTH + base64Length;
    MEMORY_FREE(header);
    MEMORY_FREE(base64);
    MEMORY_FREE(json);
    return content;
}

int DS_SecureMap_FromBase64(const char* text, int length)
{
    // Three bytes for every four characters, with some room to spare: 8 characters give 9 * 3 / 4
    // + 4 = 10 bytes for 4 decoded ones.
    int capacity = (length + 1) * 3 / 4 + 4;
    uint8_t* decoded = (uint8_t*)MEMORY_ALLOC((size_t)capacity);
    Base64Decode(text, capacity, decoded, false);
    int handle = JSON_DecodeToMap((const char*)decoded, -1);
    MEMORY_FREE(decoded);
    return handle;
}

void DS_SecureMap_SaveFile(int map, const char* name)
{
    if (name == nullptr) return;
    int length = 0;
    char* content = DS_SecureMap_Content(map, &length);
    // Only length bytes are written, so the zero after the content stays out of the file.
    LoadSave_WriteFile(name, content, length);
    MEMORY_FREE(content);
}

int DS_SecureMap_SaveBuffer(int map, int buffer)
{
    int length = 0;
    char* content = DS_SecureMap_Content(map, &length);
    RValue text = {};
    RValue_InitString(&text, content);
    int written = Buffer_WriteValue(buffer, eBuffer_Text, &text);
    // The value is released before the block it was made from is freed.
    RValue_Release(&text);
    MEMORY_FREE(content);
    return written;
}

int DS_SecureMap_LoadFile(const char* name)
{
    if (name == nullptr) return -1;
    int size = 0;
    char* data = (char*)LoadSave_ReadSaveFile(name, &size);
    if (data == nullptr) return -1;
    int handle = -1;
    char header[DS_SECURE_HEADER_LENGTH + 1] = {};
    // A file shorter than 80 bytes leaves zeros at the end of the array. A zero is not a hex
    // digit, so such a file fails the check and the result stays -1.
    memcpy(header, data, (size_t)(size < DS_SECURE_HEADER_LENGTH ? size : DS_SECURE_HEADER_LENGTH));
    if (DS_CheckSecureHeader(header)) {
        int restLength = size > DS_SECURE_HEADER_LENGTH ? size - DS_SECURE_HEADER_LENGTH : 0;
        char* rest = (char*)MEMORY_ALLOC((size_t)restLength + 1);
        memcpy(rest, data + DS_SECURE_HEADER_LENGTH, (size_t)restLength);
        handle = DS_SecureMap_FromBase64(rest, restLength);
        MEMORY_FREE(rest);
    }
    MEMORY_FREE(data);
    return handle;
}

int DS_SecureMap_LoadBuffer(int buffer)
{
    IBuffer* source = Buffer_Get(buffer);
    if (source == nullptr) return -1;
    char header[DS_SECURE_HEADER_LENGTH + 1] = {};
    // No seek comes first, so the caller has to place the buffer at the start of the header. The
    // second read goes on from where this one ends.
    IBuffer::ReadBytes(source, header, 1, DS_SECURE_HEADER_LENGTH);
    if (!DS_CheckSecureHeader(header)) return -1;
    int wanted = source->size - (DS_SECURE_HEADER_LENGTH - 1);
    if (wanted < 0) wanted = 0;
    char* rest = (char*)MEMORY_ALLOC((size_t)wanted + 1);
    // The count really read, not the count asked for, sets the length that is decoded.
    int got = IBuffer::ReadBytes(source, rest, 1, wanted);
    int handle = DS_SecureMap_FromBase64(rest, got);
    MEMORY_FREE(rest);
    return handle;
}

// ---------------------------------------------------------------------------
// The secure map built-ins (declared with the map family, core/Function_DS_Map.h)

void F_DsMapSecureSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The result is 0 whether or not a file was written; a script learns nothing of a failure
    // here.
    RValue_SetReal(result, 0);
    int map = TNGetInt32(args, 0);
    const char* name = TNGetString(args, 1);
    DS_SecureMap_SaveFile(map, name);
}

void F_DsMapSecureSaveBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int map = TNGetInt32(args, 0);
    int buffer = TNGetInt32(args, 1);
    RValue_SetReal(result, DS_SecureMap_SaveBuffer(map, buffer));
}

void F_DsMapSecureLoad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, DS_SecureMap_LoadFile(TNGetString(args, 0)));
}

void F_DsMapSecureLoadBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, DS_SecureMap_LoadBuffer(TNGetInt32(args, 0)));
}
