// CRC-32 over bytes and zero-terminated texts: the hash of strings, value
// payloads and map keys, and the packet check of reliable UDP. The register
// starts at 0xFFFFFFFF and is not inverted at the end, so results are the
// bitwise complement of the usual CRC-32. The table is built at compile time,
// so hashing is correct at any moment, also before start-up has run.
#pragma once

#include <cstdint>

// Kept for the start-up sequence; the table needs no filling at run time.
void CRC_InitTable();

// A length of 0 or less gives 0xFFFFFFFF.
uint32_t CRC_Calc(const void* bytes, int64_t length);

// The bytes before the terminator; an empty text and null give 0xFFFFFFFF.
uint32_t CRC_CalcString(const char* text);
