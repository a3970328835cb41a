// Frame profiler: per frame, the time spent in each built-in, code object and
// runner routine, kept as a call tree (one node per distinct call path, linked
// by index: first child, next sibling; node 0 is the root). Capture mode keeps
// every frame's tree for the remote debugger's status answer; dump mode writes
// totals to a text file every few seconds. Times are microseconds net of the
// profiler's own overhead. Game thread only.
#pragma once

#include <cstdint>

#include "core/ProfilerScope.h"

class IBuffer;

enum ProfilerKind : int {
    PROFILE_BUILTIN = 0,
    PROFILE_CODE = 1,
    PROFILE_ROUTINE = 6,
};

struct CProfilerNode {
    uint32_t key;  // kind << 28 | id
    uint64_t calls;
    uint64_t total;
    int32_t firstChild;
    int32_t nextSibling;
    uint32_t frameTime;
};

struct CProfilerStackEntry {
    int32_t kind;
    int32_t id;
    int32_t node;
    int64_t start;
};

// The profiler's time source; tests replace it.
typedef int64_t (*ProfilerClockProc)();

class CProfiler {
public:
    int64_t overhead;
    CProfilerStackEntry* scopes;
    int32_t scopeCount;
    int32_t scopeCapacity;
    CProfilerNode* nodes;
    int32_t nodeCount;
    int32_t nodeCapacity;
    uint8_t initialised, enabled, paused, capturing, captureMode, dumpMode;
    char* dumpPath;
    int64_t lastDump;
    char** codeNames;
    int32_t codeNameCount;
    int32_t dumpInterval;
    int32_t frameCount;
    int32_t builtinCount;
    int32_t codeCount;
    int64_t frameStart;
    int64_t frameTotal;
    int64_t periodTotal;
    int64_t stepStart;
    int64_t stepTotal;
    int64_t lastStep;
    int32_t currentNode;
    int32_t* captureData;
    int32_t captureCapacity;
    int32_t captureUsed;
    ProfilerClockProc clock;

    // Capture mode without a path, dump mode with one (a bare file name goes
    // into the save area). May be called again: the old state is freed.
    void Init(const char* dumpFile, int interval);
    void SetEnabled(int flag);
    void SetPaused(int flag);
    void StartFrame();
    void BeginFrame();
    void EndFrame();
    void Push(int kind, int id);
    void Pop();
    void FinishFrame();
    void WriteToBuffer(IBuffer* buffer);
    void Dump();
    // Frees everything and returns to the never-initialised state.
    void Free();

    int32_t FindOrAddNode(int kind, int id);
    void ResetTree();
};

extern CProfiler g_Profiler;
// The profiler's calls for the folders outside vm, which never name the
// record: CProfiler's members of the same names.
void Profiler_Init(const char* dumpFile, int interval);
void Profiler_SetPaused(int flag);
void Profiler_StartFrame();
void Profiler_BeginFrame();
void Profiler_EndFrame();
void Profiler_FinishFrame();
void Profiler_Free();
// The previous frame's overhead, which the frame loop takes off its timing.
extern int64_t g_ProfilerPreviousOverhead;
// The "-game" argument named in the dump header; null until given.
extern const char* g_ProfilerGameName;

// A runner routine's scope (kind 6) pushed and popped: the profiler's side
// of core/ProfilerScope.h.
void Profiler_BeginRoutine(int routine);
void Profiler_EndRoutine();

// The wire and capture form of a node key: id + kind x 100000.
uint32_t Profiler_KeyCode(uint32_t key);
// Kind 6 routine names (ids 0-26) followed by the 19 platform names.
extern const char* const Profiler_Names[PROFILE_ROUTINE_COUNT + 19];
