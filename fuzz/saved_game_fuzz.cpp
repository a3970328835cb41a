// A saved game read from any bytes: it is refused whole or applied, and an
// applied one is freed again.
#include <cstring>

#include "fuzz/FuzzTarget.h"
#include "io/IBuffer.h"
#include "room/Room.h"
#include "world/Game_Save.h"

LC_FUZZ_TARGET(saved_game)
{
    if (size > (1u << 20)) return 0;
    Buffer_Standard buffer((int)size + 1, eBuffer_Fixed, 1);
    if (size > 0) memcpy(buffer.data, data, size);
    buffer.size = buffer.usedSize = (int)size;
    if (Game_LoadBuffer(&buffer)) {
        RoomArray_SetLength(&Room_Running, 0);
        Current_Room = nullptr;
    }
    return 0;
}
