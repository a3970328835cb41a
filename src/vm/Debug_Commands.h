// Remote debugger commands: what each request asks and what its answer
// holds. Pause, run, step, breakpoints and restart act on the game; the others
// answer through Debug_ReadCommand, alone or inside a batch. A watch is byte
// code compiled by the IDE: it is checked like any loaded unit before it runs,
// and runs with runtime errors suppressed.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class IBuffer;
struct DebugReader;
struct VMBuffer;

enum DebugCommand : int {
    DEBUG_CMD_STATUS = 1,
    DEBUG_CMD_STRUCTURE = 2,
    DEBUG_CMD_PAUSE = 3,
    DEBUG_CMD_RUN = 4,
    DEBUG_CMD_STEP = 6,
    DEBUG_CMD_INSTANCES = 7,
    DEBUG_CMD_OBJECTS = 8,
    DEBUG_CMD_SET_BREAKPOINTS = 9,
    DEBUG_CMD_WATCHES = 10,
    DEBUG_CMD_UPDATE = 11,
    DEBUG_CMD_ARRAYS = 12,
    DEBUG_CMD_CONTAINERS = 13,
    DEBUG_CMD_RESTART = 14,
    DEBUG_CMD_PING = 15,
    DEBUG_CMD_BUFFERS = 16,
    DEBUG_CMD_SET_ELEMENT = 17,
    DEBUG_CMD_PIXELS = 18,
    DEBUG_CMD_BATCH = 19,
};

// Reads the command's data from request (after the header) and writes its
// answer data; unknown commands are logged and write nothing.
void Debug_ReadCommand(int command, IBuffer* answer, DebugReader* request);

void Debug_Pause();
void Debug_Run();
void Debug_Step(int mode);
void Debug_SetBreakpoints(const uint8_t* packet, int size);
// The instruction word at address when it starts an instruction of a live
// code object's byte code, else null.
uint32_t* Debug_FindInstruction(uint64_t address);

// Runs one prepared watch; result gets its value or "Unable to evaluate".
void Debug_EvaluateWatch(VMBuffer* code, RValue* result);
bool Debug_IsEvaluatingWatch();

// Memory in use less the debugger's own buffers (status and update answers).
uint32_t Debug_MemoryInUse(const IBuffer* answer);
// Frees the watch instance (server stop).
void Debug_ReleaseCommandState();
