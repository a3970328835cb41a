// Base64 decoding into a buffer whose size byte 0 picks, and the round trip
// of what was decoded.
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzTarget.h"
#include "core/Base64.h"

LC_FUZZ_TARGET(base64)
{
    if (size == 0) return 0;
    std::string text = Fuzz_Text(data + 1, size - 1);
    int outSize = data[0] == 0 ? (int)text.size() + 1 : data[0];
    uint8_t* out = new uint8_t[outSize];
    int decoded = Base64Decode(text.c_str(), outSize, out, (data[0] & 1) != 0);
    if (decoded < 0 || decoded > outSize - 1) abort();

    char* encoded = new char[4 * ((decoded + 2) / 3) + 1];
    Base64Encode(out, decoded, encoded);
    uint8_t* again = new uint8_t[decoded + 1];
    if (Base64Decode(encoded, decoded + 1, again, false) != decoded || memcmp(again, out, decoded) != 0) abort();
    delete[] again;
    delete[] encoded;
    delete[] out;
    return 0;
}
