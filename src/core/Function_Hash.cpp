// The hash and base64 built-ins: see the header.
#include "core/Function_Hash.h"

#include <cstdio>
#include <cstring>

#include "core/Base64.h"
#include "core/LoadSave.h"
#include "core/MD5.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/SHA1.h"
#include "core/UTF8.h"

// Text arguments: a missing text reads as empty.
static const char* Text(RValue* args, int index)
{
    const char* text = TNGetString(args, index);
    return text != nullptr ? text : "";
}

BUILTIN(F_Base64Encode)
{
    const char* text = Text(args, 0);
    int length = (int)strlen(text);
    // Three bytes become four characters; the extra 8 cover a last partial group and the
    // terminator. Five bytes give 4 * 1 + 8 = 12, enough for 8 characters and the zero.
    char* out = (char*)MemoryManager_Alloc((size_t)(4 * (length / 3) + 8), __FILE__, __LINE__, true);
    Base64Encode(text, length, out);
    RValue_SetString(result, out);
    MemoryManager_Free(out);
}

BUILTIN(F_Base64Decode)
{
    const char* text = Text(args, 0);
    // Four characters hold 3 bytes, and the extra 4 leave room for an unpadded tail: 7 characters
    // give 3 * 1 + 4 = 7, enough for 5 bytes.
    int size = 3 * ((int)strlen(text) / 4) + 4;
    uint8_t* out = (uint8_t*)MemoryManager_Alloc((size_t)size, __FILE__, __LINE__, true);
    Base64Decode(text, size, out, true);
    RValue_SetString(result, (const char*)out);
    MemoryManager_Free(out);
}

// One digest over the bytes fed to it, MD5 or SHA-1.
struct Digest {
    // Fixed at construction. The context not chosen stays uninitialised, so each method has to
    // branch on this flag.
    bool sha1;
    MD5Context md5;
    SHA1Context sha;

    explicit Digest(bool useSha1) : sha1(useSha1)
    {
        if (sha1) SHA1_Reset(&sha);
        else MD5_Init(&md5);
    }
    void Feed(const void* bytes, size_t length)
    {
        if (sha1) SHA1_Input(&sha, bytes, length);
        else MD5_Update(&md5, bytes, length);
    }
    // Call once, after the last Feed: the digest has to be finalised before its text can be
    // written.
    void Finish(RValue* result)
    {
        // SHA-1 needs 5 words of 8 digits plus the terminator, 41; MD5's 32 digits fit as well.
        char text[41];
        if (sha1) {
            SHA1_Result(&sha);
            SHA1_DigestText(&sha, text);
        } else {
            MD5_Final(&md5);
            MD5_DigestText(&md5, text);
        }
        RValue_SetString(result, text);
    }
};

static void HashUTF8(RValue* result, RValue* args, bool sha1)
{
    const char* text = Text(args, 0);
    Digest digest(sha1);
    digest.Feed(text, strlen(text));
    digest.Finish(result);
}

static void HashUnicode(RValue* result, RValue* args, bool sha1)
{
    const char* text = Text(args, 0);
    size_t characters = 0;
    for (const char* cursor = text; *cursor != 0; characters++) UTF8_NextChar(&cursor);
    // Two bytes for each character counted above; the extra 1 keeps the request above zero for an
    // empty text.
    uint8_t* units = (uint8_t*)MemoryManager_Alloc(2 * characters + 1, __FILE__, __LINE__, true);
    size_t at = 0;
    for (const char* cursor = text; *cursor != 0;) {
        uint32_t character = UTF8_NextChar(&cursor);
        // Low byte first, so "A" gives 41 00 in hexadecimal. Bits above the 16th are dropped:
        // U+1F600 is hashed as F600, not as a surrogate pair.
        units[at++] = (uint8_t)character;
        units[at++] = (uint8_t)(character >> 8);
    }
    Digest digest(sha1);
    digest.Feed(units, at);
    digest.Finish(result);
    MemoryManager_Free(units);
}

// The save area's copy is read in pieces; the bundle's whole.
static void HashFile(RValue* result, RValue* args, bool sha1)
{
    const char* name = Text(args, 0);
    Digest digest(sha1);
    // The save area comes first, so a saved file hides a bundle file of the same name, even when
    // it then fails to open.
    if (LoadSave_SaveFileExists(name)) {
        char path[LOADSAVE_PATH_SIZE];
        LoadSave_SavePath(path, name);
        FILE* file = path[0] != 0 ? fopen(path, "rb") : nullptr;
        if (file == nullptr) {
            // An unreadable file gives an empty string, while an empty file still gives the digest
            // of zero bytes.
            RValue_SetString(result, "");
            return;
        }
        uint8_t piece[2048];
        size_t got;
        while ((got = fread(piece, 1, sizeof piece, file)) > 0) digest.Feed(piece, got);
        fclose(file);
    } else if (LoadSave_BundleFileExists(name)) {
        int length = 0;
        void* data = LoadSave_ReadBundleFile(name, &length);
        if (data == nullptr) {
            RValue_SetString(result, "");
            return;
        }
        digest.Feed(data, (size_t)length);
        MemoryManager_Free(data);
    } else {
        RValue_SetString(result, "");
        return;
    }
    digest.Finish(result);
}

BUILTIN(F_MD5StringUnicode) { HashUnicode(result, args, false); }
BUILTIN(F_MD5StringUTF8) { HashUTF8(result, args, false); }
BUILTIN(F_MD5File) { HashFile(result, args, false); }
BUILTIN(F_SHA1StringUnicode) { HashUnicode(result, args, true); }
BUILTIN(F_SHA1StringUTF8) { HashUTF8(result, args, true); }
BUILTIN(F_SHA1File) { HashFile(result, args, true); }
