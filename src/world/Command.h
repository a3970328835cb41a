// Instance and room commands that scripts and the built-in variables reach.
// Game thread only.
#pragma once

// A pending change to the room of that index, transition 0; a room that does
// not exist is a fatal error and the pending change becomes -400.
void Command_RoomGoto(int room);
