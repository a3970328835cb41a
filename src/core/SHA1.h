// SHA-1 (RFC 3174, FIPS 180) in its reference interface: the caller keeps a
// SHA1Context on its stack, feeds bytes with SHA1_Input and finishes with
// SHA1_Result; the digest is then hash[0] to hash[4]. Feeding after the result
// or beyond 2^64 bits marks the context corrupted. Nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

struct SHA1Context {
    uint32_t hash[5];         // H0 to H4: intermediate, then final digest
    uint32_t lengthLow;       // message length in bits
    uint32_t lengthHigh;
    uint8_t messageBlock[64];
    int32_t blockIndex;       // bytes in messageBlock
    int32_t computed;         // the digest is final
    int32_t corrupted;
};

void SHA1_Reset(SHA1Context* context);
void SHA1_Input(SHA1Context* context, const void* bytes, size_t length);
// 1 once the digest is final (padding happens only the first time), 0 when
// the context is corrupted.
int32_t SHA1_Result(SHA1Context* context);

// The digest as 40 lower-case hexadecimal digits (H0 to H4, eight digits
// each) and a terminator.
void SHA1_DigestText(const SHA1Context* context, char text[41]);
