// MD5 message digest (RFC 1321) in its reference interface: the caller keeps
// an MD5Context on its stack, feeds bytes in any pieces and reads the 16-byte
// digest from the context after MD5_Final. Nothing is allocated; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct MD5Context {
    uint32_t bitCount[2]; // message bits fed so far mod 2^64, low word first
    uint32_t state[4];    // A, B, C, D
    uint8_t input[64];    // the partial block not yet transformed
    uint8_t digest[16];   // written by MD5_Final
};

void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* bytes, size_t length);
void MD5_Final(MD5Context* context);

// The digest as 32 lower-case hexadecimal digits and a terminator.
void MD5_DigestText(const MD5Context* context, char text[33]);
