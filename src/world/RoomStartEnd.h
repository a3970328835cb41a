// Moving the game between rooms. StartGame prepares a fresh game and enters
// the first room; StartRoom makes a room current (a persistent room kept in
// its running-room slot, else a new copy of the room's template) and runs
// the creation events; EndRoom runs the closing events, carries persistent
// instances over as copies and keeps or destroys the room; EndGame ends the
// last room and destroys all rooms. The frame loop calls them for the pending
// room changes; the cameras' script instance and the window size go through
// RunHooks.
//
// Between EndRoom and the next StartRoom the persistent instances live only
// as copies in the carried list (owned here). A kept persistent room holds
// its other instances outside the object lists, the id map and the spatial
// index until it is entered again. Game thread only.
#pragma once

#include <cstdint>

void StartGame();
void EndGame();
// gameStart: the first room of a game (the input is cleared and the game
// start event performed). A room that does not exist is the fatal
// "Unexisting room number" error and starts nothing.
void StartRoom(int room, bool gameStart);
// gameEnd: the game end event follows the room end event.
void EndRoom(bool gameEnd);

extern int32_t Run_LastStartedRoom;  // -1 before any start
// The number of persistent instances waiting to be carried into a room.
int Room_CarriedCount();
// Frees the carried copies and forgets the last started room.
void RoomStartEnd_Reset();
