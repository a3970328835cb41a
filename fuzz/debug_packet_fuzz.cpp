// One whole request packet of the debugger as it arrives (magic 0xBE11C0DE,
// header size, size, command, data) through the packet handler; watches run
// within the instruction budget.
#include "fuzz/FuzzTarget.h"
#include "fuzz/VMHarness.h"
#include "io/IBuffer.h"
#include "io/tnSocket.h"
#include "vm/Debug_NetworkInterface.h"

LC_FUZZ_TARGET(debug_packet)
{
    VMHarness_Begin(4096);
    Buffer_Standard answer(256, eBuffer_Grow, 1);
    tnSocket socket = {};
    socket.descriptor = -1;
    socket.packetBuffer = &answer;
    ProcessDebugPacket(&socket, &answer, data, (int)size);
    VMHarness_End();
    Debug_ReleaseCommandState();
    return 0;
}
