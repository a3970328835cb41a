// Instance and room commands.
#include "world/Command.h"

#include <cstdio>

#include "core/Error.h"
#include "room/Room.h"
#include "world/Run.h"
#include "world/Run_Globals.h"

void Command_RoomGoto(int room)
{
    New_Room = room;
    Run_TransitionKind = 0;
    if (Room_Data(room) != nullptr) return;
    char message[64];
    snprintf(message, sizeof message, "Unexisting room number: %d", room);
    Error_Report(message, 1);
    New_Room = -400;
}
