// One UDP datagram into a reliable socket's receiving side: the checksum (made
// right for inputs whose first byte is odd, so the fuzzer gets past it), the
// type, receipts, acknowledgement lists, then the plain framing of what is
// delivered. The payload must lie inside the datagram.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/CRC.h"
#include "fuzz/FuzzTarget.h"
#include "io/Reliable.h"
#include "io/tnSocket.h"

LC_FUZZ_TARGET(reliable_datagram)
{
    std::vector<uint8_t> datagram(data, data + size);
    if (size >= 4 && (data[0] & 1) != 0) {
        uint32_t crc = CRC_Calc(datagram.data() + 4, (int64_t)size - 4);
        memcpy(datagram.data(), &crc, 4);
    }
    for (int round = 0; round < 2; round++) {
        int offset = -1;
        if (Reliable_Receive(0, datagram.data(), (int)size, "127.0.0.1", 9, &offset)) {
            if (offset < 0 || offset > (int)size) __builtin_trap();
            int payloadOffset, payloadSize;
            Network_FramedPayload(datagram.data() + offset, (int)size - offset, &payloadOffset, &payloadSize);
            if (payloadOffset + payloadSize > (int)size - offset) __builtin_trap();
        }
    }
    Reliable_Update();
    Reliable_Reset();
    return 0;
}
