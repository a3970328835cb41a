// Saved games: the whole game state (game globals, global variables, every
// running room with its instances, the virtual keys) in a byte buffer of
// format 851. Saving writes at once; loading only queues a buffer, which the
// next step applies before any of its events.
//
// A queued save is read and checked completely before anything of it is
// applied: a damaged, truncated or foreign save changes nothing and is
// reported on the debug console. Every count in it is bounded by the bytes
// that are really there. Save files are written only inside the save area.
// Game thread only.
#pragma once

class IBuffer;

const int SAVED_GAME_VERSION = 851;

// game_save_buffer: 0 when the index names no buffer, else 1.
int Game_SaveBuffer(int index);
// Writes the state at the buffer's position.
void Game_SaveToBuffer(IBuffer* buffer);
// game_save: the state into a file of the save area.
void Game_Save(const char* name);
// game_load_buffer: queues the game's buffer (read from its start when the
// load is applied; it stays the game's); 1 when queued.
int Game_LoadFromBuffer(int index);
// game_load: reads the file (save area, else bundle) into a new buffer and
// queues it.
void Game_Load(const char* name);
// At the start of every step: applies the queued load, if any.
void Game_ApplyQueuedLoad();
// Reads and applies a whole saved state from the buffer's position; false
// (nothing changed) when it is not a complete, well-formed save.
bool Game_LoadBuffer(IBuffer* buffer);
