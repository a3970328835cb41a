// The base64, MD5 and SHA-1 built-ins of the platform-service family. Results
// are strings of lower-case hexadecimal digits (MD5: the 16 digest bytes,
// SHA-1: the five digest words, most significant digit first). The "unicode"
// forms hash each character as one 16-bit little-endian unit; the file forms
// read a game-named file from the save area, else from the bundle, never from
// anywhere else (an empty string when it is in neither). Game thread only.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_Base64Encode);
BUILTIN(F_Base64Decode);
BUILTIN(F_MD5StringUnicode);
BUILTIN(F_MD5StringUTF8);
BUILTIN(F_MD5File);
BUILTIN(F_SHA1StringUnicode);
BUILTIN(F_SHA1StringUTF8);
BUILTIN(F_SHA1File);
