// CRC-32 with the reflected polynomial 0xEDB88320; see CRC.h.
#include "core/CRC.h"

#include <array>

// Folds bytes into a 32-bit register with one table lookup per byte. The block form stops at a
// length and the text form at the zero byte, so equal bytes give equal results.
static constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table {};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t entry = n;
        // For n = 128, seven shifts leave 1 and the eighth step yields 0xEDB88320 itself.
        for (int bit = 0; bit < 8; bit++) entry = (entry & 1) ? (entry >> 1) ^ 0xEDB88320u : entry >> 1;
        table[n] = entry;
    }
    return table;
}

static constexpr std::array<uint32_t, 256> s_Table = MakeTable();

void CRC_InitTable() {}

uint32_t CRC_Calc(const void* bytes, int64_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    if (bytes == nullptr) return crc;
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    for (int64_t i = 0; i < length; i++) crc = s_Table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t CRC_CalcString(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    if (text == nullptr) return crc;
    for (const uint8_t* data = reinterpret_cast<const uint8_t*>(text); *data != 0; data++)
        crc = s_Table[(crc ^ *data) & 0xFF] ^ (crc >> 8);
    return crc;
}
