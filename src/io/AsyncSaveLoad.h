// Asynchronous save and load of buffers in groups. buffer_save_async and
// buffer_load_async collect entries on a pending list (saves or loads, never
// both; newest first); outside an open group each call starts its own
// request in the folder "default" at once, inside one buffer_async_group_end
// starts the one request of the group (the group "" saves into the save
// area's own folder). The request (on the asynchronous
// request list) does the whole group in its first poll, in the next step's
// asynchronous phase, and fires event 72 with {"id", "status", "error"}.
// Saves copy the bytes at the time of the call. A load whose target buffer
// was deleted before the poll (its slot maybe reused since) writes nothing
// and makes "status" 0. Group and
// file names stay inside the save area or the bundle (core/LoadSave.h).
// Game thread only.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_BUFFER_Save_Async);
BUILTIN(F_BUFFER_Load_Async);
BUILTIN(F_BUFFER_Async_Group_Begin);
BUILTIN(F_BUFFER_Async_Group_End);
BUILTIN(F_BUFFER_Async_Group_Option);

// Drops the pending lists, the open group and the options (tests, game end).
// Requests already started stay on the request list.
void AsyncSaveLoad_Reset();
