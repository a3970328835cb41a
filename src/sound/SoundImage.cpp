// Sound images: see the header.
#include "sound/SoundImage.h"

#include <cstring>

static uint32_t ReadU32LE(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | (uint32_t)at[3] << 24; }
static uint32_t ReadU32BE(const uint8_t* at) { return (uint32_t)at[0] << 24 | at[1] << 16 | at[2] << 8 | at[3]; }

// freealut walks the chunks after "WAVE" until the data chunk, skipping or
// reading each chunk's claimed length (and the pad byte of an odd one)
// without looking where the image ends: every chunk up to the data chunk
// must lie inside the image, the format chunk (at least its 16 bytes, read
// whatever its length) among them.
static bool WavFits(const uint8_t* data, uint32_t bytes)
{
    if (bytes < 12 || memcmp(data + 8, "WAVE", 4) != 0) return false;
    uint64_t at = 12;
    bool format = false;
    while (at + 8 <= bytes) {
        uint32_t length = ReadU32LE(data + at + 4);
        if (length > bytes - at - 8) return false;
        if (memcmp(data + at, "fmt ", 4) == 0) {
            if (length < 16) return false;
            format = true;
        }
        if (memcmp(data + at, "data", 4) == 0) return format;
        at += 8 + (uint64_t)length + (length & 1);
    }
    return false;
}

// The AU header: magic, data offset, data length (all ones: to the end),
// encoding, rate, channels, big-endian; the data follows at its offset.
static bool AuFits(const uint8_t* data, uint32_t bytes)
{
    if (bytes < 24) return false;
    uint32_t offset = ReadU32BE(data + 4), length = ReadU32BE(data + 8);
    if (offset < 24 || offset > bytes) return false;
    return length == 0xFFFFFFFFu || length <= bytes - offset;
}

bool SoundImage_LengthsFit(const uint8_t* data, uint32_t bytes)
{
    if (data == nullptr) return true;
    // freealut reads the first four bytes to tell the kind.
    if (bytes < 4) return false;
    if (memcmp(data, "RIFF", 4) == 0) return WavFits(data, bytes);
    if (memcmp(data, ".snd", 4) == 0) return AuFits(data, bytes);
    return true;
}
