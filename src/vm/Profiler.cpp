// Frame profiler: see the header. Each Push charges its own time to the
// overhead and every start is kept net of it, so profiled code is charged only
// for itself. Node storage doubles and children are found by walking the
// current node's children, so a steady-state frame allocates nothing.
#include "vm/Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/Platform.h"
#include "core/RValue.h"
#include "core/Timing.h"
#include "vm/CCode.h"
#include "vm/Code_Function.h"
#include "vm/Debug_Wire.h"

// Measures where frame time goes by building a tree of nested scopes, one node per call path.
// StartFrame arms the profiler, BeginFrame opens the step scope, Push and Pop nest inside it,
// EndFrame closes the step, and FinishFrame adds up the frame. Init chooses the output: with a
// dump file, FinishFrame writes a text report at intervals; without one, it appends each frame to
// a capture that WriteToBuffer sends and empties. Clock values are divided by 1000 to report
// milliseconds.
CProfiler g_Profiler;
int64_t g_ProfilerPreviousOverhead;
const char* g_ProfilerGameName;

// One table serves two lookups: routine ids index it from 0, and platform codes start at
// PROFILE_ROUTINE_COUNT. A new routine name must therefore go in before the platform names, in
// step with its id.
const char* const Profiler_Names[PROFILE_ROUTINE_COUNT + 19] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame",
    // platform names, by platform code
    "Win32", "MacOSX", "PSP", "iOS", "Android", "Symbian", "Linux", "WindowsPhone", "Tizen", "Windows8Native",
    "WiiU", "3DS", "PSVita", "BB10", "PS4", "XboxOne", "PS3", "Xbox360", "Windows UWP"};

static const int kInitialScopes = 10;
static const int kInitialNodes = 128;
static const int kInitialCapture = 32768;
static const int kLineSize = 1022;  // 1,021 characters and the zero

uint32_t Profiler_KeyCode(uint32_t key) { return (key & 0x0FFFFFFF) + (key >> 28) * 100000; }

// The kind takes the top four bits and the id the lower 28. Masking the id keeps a negative one
// from spilling into the kind.
static uint32_t MakeKey(int kind, int id) { return (uint32_t)kind << 28 | ((uint32_t)id & 0x0FFFFFFF); }

static int64_t Now(const CProfiler* profiler) { return profiler->clock != nullptr ? profiler->clock() : Timing_GetTime(); }

static void FreeCodeNames(CProfiler* profiler)
{
    for (int i = 0; i < profiler->codeNameCount; i++) MEMORY_FREE(profiler->codeNames[i]);
    MEMORY_FREE(profiler->codeNames);
    profiler->codeNames = nullptr;
    profiler->codeNameCount = 0;
}

void CProfiler::Free()
{
    MEMORY_FREE(scopes);
    MEMORY_FREE(nodes);
    MEMORY_FREE(captureData);
    MEMORY_FREE(dumpPath);
    FreeCodeNames(this);
    // The clock is a setting of the caller and outlives the wipe. The wipe leaves nodes null,
    // which makes a later Push do nothing.
    ProfilerClockProc keptClock = clock;
    memset(static_cast<void*>(this), 0, sizeof *this);
    clock = keptClock;
    g_ProfilingActive = false;
}

// Gives the highest code index plus one, not the number of entries, so it can size a table:
// indexes 0, 1 and 7 give 8.
static int CodeTableCount()
{
    int count = 0;
    for (CCode* code = Code_ListHead; code != nullptr; code = code->next)
        if (code->codeIndex >= count) count = code->codeIndex + 1;
    return count;
}

// Node 0 is the root that stands for no scope, so nodes must be allocated before this runs. Open
// scopes are dropped as well, because their node indexes would point into the old tree.
void CProfiler::ResetTree()
{
    nodeCount = 1;
    nodes[0] = CProfilerNode{0, 0, 0, -1, -1, 0};
    scopeCount = 0;
    currentNode = 0;
}

void CProfiler::Init(const char* dumpFile, int interval)
{
    Free();
    initialised = 1;
    dumpMode = dumpFile != nullptr;
    captureMode = dumpFile == nullptr;
    scopeCapacity = kInitialScopes;
    scopes = static_cast<CProfilerStackEntry*>(MEMORY_ALLOC(sizeof(CProfilerStackEntry) * kInitialScopes));
    nodeCapacity = kInitialNodes;
    nodes = static_cast<CProfilerNode*>(MEMORY_ALLOC(sizeof(CProfilerNode) * kInitialNodes));
    ResetTree();
    builtinCount = g_BuiltinFunctionCount;
    codeCount = CodeTableCount();
    dumpInterval = interval;
    if (captureMode) {
        captureCapacity = kInitialCapture;
        captureData = static_cast<int32_t*>(MEMORY_ALLOC(sizeof(int32_t) * kInitialCapture));
    } else {
        enabled = 1;
        // A bare file name is placed in the save area, and is used as it stands if no path comes
        // back. A name with a slash or backslash is taken as a full path.
        if (strchr(dumpFile, '/') == nullptr && strchr(dumpFile, '\\') == nullptr) {
            char path[LOADSAVE_PATH_SIZE];
            LoadSave_SaveWritePath(path, dumpFile);
            dumpPath = VM_StrDup(path[0] != '\0' ? path : dumpFile);
        } else {
            dumpPath = VM_StrDup(dumpFile);
        }
    }
}

// Switching off takes effect at once, while switching on waits for the next StartFrame, so a frame
// is not measured from its middle.
void CProfiler::SetEnabled(int flag)
{
    enabled = flag != 0;
    if (!enabled) g_ProfilingActive = false;
}

void CProfiler::SetPaused(int flag)
{
    paused = flag != 0;
    if (paused) g_ProfilingActive = false;
}

void CProfiler::StartFrame()
{
    if (!enabled || paused) {
        // A zero start marks a break, so the time spent disabled or paused does not enter
        // periodTotal when profiling resumes.
        frameStart = 0;
        g_ProfilingActive = false;
        return;
    }
    g_ProfilingActive = true;
    capturing = 1;
    g_ProfilerPreviousOverhead = overhead;
    // Overhead restarts with each frame. Scope starts are stored net of it and make sense only
    // within the same frame, which is why leftover scopes are cleared too.
    overhead = 0;
    scopeCount = 0;
    currentNode = 0;
    int64_t t = Now(this);
    if (frameStart != 0) periodTotal += t - frameStart;
    frameStart = t;
}

void CProfiler::BeginFrame()
{
    stepStart = Now(this) - overhead;
    lastStep = 0;
    Push(PROFILE_ROUTINE, PROFILE_DoAStep);
}

// Looks among the children of the current node only, so one routine called from two places gets
// two nodes. A new child goes to the end of the sibling list, which last remembers.
int32_t CProfiler::FindOrAddNode(int kind, int id)
{
    uint32_t key = MakeKey(kind, id);
    int32_t last = -1;
    for (int32_t child = nodes[currentNode].firstChild; child >= 0; child = nodes[child].nextSibling) {
        if (nodes[child].key == key) return child;
        last = child;
    }
    // Growing may move the array, so links and scopes hold node indexes instead of pointers. With
    // a capacity of 128 it doubles once 127 nodes are in use.
    if (nodeCount >= nodeCapacity - 1) {
        // One node per call path of the game's code, whose size bounds it.
        MEMORY_GROW_OR_EXIT(nodes, (size_t)nodeCapacity * 2);
        nodeCapacity *= 2;
    }
    int32_t index = nodeCount++;
    nodes[index] = CProfilerNode{key, 0, 0, -1, -1, 0};
    if (last < 0)
        nodes[currentNode].firstChild = index;
    else
        nodes[last].nextSibling = index;
    return index;
}

void Profiler_BeginRoutine(int routine) { g_Profiler.Push(PROFILE_ROUTINE, routine); }
void Profiler_EndRoutine() { g_Profiler.Pop(); }

void Profiler_Init(const char* dumpFile, int interval) { g_Profiler.Init(dumpFile, interval); }

void Profiler_SetPaused(int flag) { g_Profiler.SetPaused(flag); }

void Profiler_StartFrame() { g_Profiler.StartFrame(); }

void Profiler_BeginFrame() { g_Profiler.BeginFrame(); }

void Profiler_EndFrame() { g_Profiler.EndFrame(); }

void Profiler_FinishFrame() { g_Profiler.FinishFrame(); }

void Profiler_Free() { g_Profiler.Free(); }

void CProfiler::Push(int kind, int id)
{
    if (nodes == nullptr) return;
    int64_t t0 = Now(this);
    int32_t node = FindOrAddNode(kind, id);
    currentNode = node;
    if (scopeCount == scopeCapacity) {
        // Bounded by the call depth limit.
        MEMORY_GROW_OR_EXIT(scopes, (size_t)scopeCapacity + 10);
        scopeCapacity += 10;
    }
    CProfilerStackEntry* entry = &scopes[scopeCount++];
    entry->kind = kind;
    entry->id = id;
    entry->node = node;
    // With an overhead of 10, t0 = 100 and t1 = 104, overhead becomes 14 and start 90. If nested
    // pushes raise it to 20 and Pop comes at 150, the scope is charged 150 - 20 - 90 = 40: the 46
    // units since 104 less the 6 of nested overhead.
    int64_t t1 = Now(this);
    overhead += t1 - t0;
    entry->start = t1 - overhead;
}

void CProfiler::Pop()
{
    // A Pop without its Push (a scope opened before profiling became active)
    // has nothing to close.
    if (scopeCount <= 0) return;
    int64_t t = Now(this);
    CProfilerStackEntry* entry = &scopes[--scopeCount];
    uint32_t elapsed = (uint32_t)(t - overhead - entry->start);
    CProfilerNode* node = &nodes[entry->node];
    node->calls++;
    // The time includes nested scopes; only the profiler's overhead has been taken out.
    node->total += elapsed;
    node->frameTime += elapsed;
    currentNode = scopeCount > 0 ? scopes[scopeCount - 1].node : 0;
}

void CProfiler::EndFrame()
{
    // Closes the scope that BeginFrame opened, so the pushes and pops in between must balance.
    Pop();
    lastStep = Now(this) - overhead - stepStart;
    stepTotal += lastStep;
}

void CProfiler::FinishFrame()
{
    capturing = 0;
    if (!g_ProfilingActive) return;
    g_ProfilingActive = false;
    frameCount++;
    int64_t t = Now(this);
    int64_t frameTime = t - frameStart - overhead;
    frameTotal += frameTime;
    int32_t n = nodeCount;
    // Three header words, plus three per node when there is more than the root: 5 nodes need 18.
    // Space is secured before anything is written, so a frame is recorded whole or not at all.
    int64_t needed = (int64_t)captureUsed + 3 + (n > 1 ? 3 * (int64_t)n : 0);
    bool room = true;
    if (captureMode && needed > captureCapacity) {
        int64_t grown = captureCapacity > 0 ? captureCapacity : kInitialCapture;
        while (grown < needed) grown *= 2;
        // A capture that cannot grow leaves this frame out.
        room = grown <= INT32_MAX && MEMORY_GROW(captureData, (size_t)grown);
        if (room) captureCapacity = (int32_t)grown;
    }
    if (captureMode && room) {
        captureData[captureUsed++] = (int32_t)frameTime;
        captureData[captureUsed++] = (int32_t)lastStep;
        captureData[captureUsed++] = n;
        if (n > 1) {
            for (int32_t i = 0; i < n; i++) {
                CProfilerNode* node = &nodes[i];
                captureData[captureUsed++] = (int32_t)Profiler_KeyCode(node->key);
                captureData[captureUsed++] = (int32_t)node->frameTime;
                // Both links share one word, next sibling in the upper half and first child in the
                // lower. A missing link of -1 becomes 0xFFFF, so sibling 4 without a child is
                // 0x0004FFFF.
                captureData[captureUsed++] =
                    (int32_t)((uint32_t)node->nextSibling << 16 | ((uint32_t)node->firstChild & 0xFFFF));
                node->frameTime = 0;
            }
        }
    }
    if (dumpMode && dumpInterval > 0) {
        // The first finished frame only sets the reference time, so the first dump comes after a
        // full interval.
        if (lastDump == 0) lastDump = t;
        if (t - lastDump > (int64_t)dumpInterval * 1000000) {
            Dump();
            lastDump = t;
        }
    }
}

void CProfiler::WriteToBuffer(IBuffer* buffer)
{
    // Between StartFrame and FinishFrame the tree is still changing, so a lone 0 in place of the
    // frame count tells the reader that nothing follows.
    if (capturing || frameCount == 0 || nodes == nullptr) {
        Debug_WriteS32(buffer, 0);
        return;
    }
    Debug_WriteS32(buffer, frameCount);
    Debug_WriteF32(buffer, (float)frameTotal / 1000.0f);
    Debug_WriteF32(buffer, (float)stepTotal / 1000.0f);
    Debug_WriteF32(buffer, (float)periodTotal / 1000.0f);
    Debug_WriteS32(buffer, nodeCount);
    if (nodeCount > 1) {
        for (int32_t i = 0; i < nodeCount; i++) {
            const CProfilerNode& node = nodes[i];
            Debug_WriteU32(buffer, Profiler_KeyCode(node.key));
            Debug_WriteU32(buffer, (uint32_t)node.calls);
            Debug_WriteU32(buffer, (uint32_t)node.total);
            Debug_WriteS32(buffer, node.firstChild);
            Debug_WriteS32(buffer, node.nextSibling);
        }
    }
    if (captureMode) {
        Debug_WriteU32(buffer, 1);
        Debug_WriteBytes(buffer, captureData, captureUsed * 4);
        captureUsed = 0;
    } else {
        Debug_WriteU32(buffer, 0);
    }
    // Counters and tree are cleared together, so the next message covers the frames since this one
    // and its averages match its nodes.
    frameCount = 0;
    stepTotal = 0;
    frameTotal = 0;
    periodTotal = 0;
    ResetTree();
}

static void BuildCodeNames(CProfiler* profiler)
{
    int count = CodeTableCount();
    // At least one entry is allocated, since Dump takes a non-null table as the sign that the
    // names are built.
    profiler->codeNames = static_cast<char**>(MEMORY_ALLOC(sizeof(char*) * (size_t)(count > 0 ? count : 1)));
    profiler->codeNameCount = count;
    for (CCode* code = Code_ListHead; code != nullptr; code = code->next)
        if (code->codeIndex >= 0 && code->name != nullptr && profiler->codeNames[code->codeIndex] == nullptr)
            profiler->codeNames[code->codeIndex] = VM_StrDup(code->name);
}

static const char* NodeName(const CProfiler* profiler, uint32_t key, char* scratch, size_t scratchSize)
{
    int kind = (int)(key >> 28);
    int id = (int)(key & 0x0FFFFFFF);
    switch (kind) {
    case PROFILE_BUILTIN:
        return id < profiler->builtinCount && id < g_BuiltinFunctionCount ? g_BuiltinFunctions[id].name : "<?>";
    case PROFILE_CODE:
        return id < profiler->codeNameCount && profiler->codeNames[id] != nullptr ? profiler->codeNames[id] : "<?>";
    case PROFILE_ROUTINE:
        if (id >= PROFILE_ROUTINE_COUNT) return "<?>";
        // The name is built in the caller's scratch buffer and lasts until the next call with that
        // buffer.
        snprintf(scratch, scratchSize, "[%s]", Profiler_Names[id]);
        return scratch;
    default:
        return "<?>";
    }
}

struct ProfileTotal {
    uint32_t key;
    uint64_t calls;
    uint64_t total;
};

static void WriteLine(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void WriteLine(FILE* file, const char* format, ...)
{
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    fputs(line, file);
    fputc('\n', file);
}

void CProfiler::Dump()
{
    if (dumpPath == nullptr) return;
    dbg_csol->Output("Dumping profile data to %s\n", dumpPath);
    FILE* file = fopen(dumpPath, "w");
    if (file == nullptr) {
        dbg_csol->Output("...FAILED to open file\n");
        return;
    }
    if (codeNames == nullptr) BuildCodeNames(this);

    ProfileTotal* totals = static_cast<ProfileTotal*>(MEMORY_ALLOC(sizeof(ProfileTotal) * (size_t)nodeCount));
    int totalCount = 0;
    // Starts past the root and folds the call paths of one key into a single row: 300 under one
    // caller and 200 under another give 500.
    for (int32_t i = 1; i < nodeCount; i++) {
        int j = 0;
        while (j < totalCount && totals[j].key != nodes[i].key) j++;
        if (j == totalCount) totals[totalCount++] = ProfileTotal{nodes[i].key, 0, 0};
        totals[j].calls += nodes[i].calls;
        totals[j].total += nodes[i].total;
    }
    std::stable_sort(totals, totals + totalCount,
                     [](const ProfileTotal& a, const ProfileTotal& b) { return a.total > b.total; });

    int platform = Platform_GetOSType();
    const char* platformName = platform >= 0 && platform <= 18 ? Profiler_Names[PROFILE_ROUTINE_COUNT + platform] : "?";
    float frames = (float)frameCount;
    float frameMs = (float)frameTotal / 1000.0f;
    float stepMs = (float)stepTotal / 1000.0f;
    WriteLine(file, "%s (%s)\n", g_ProfilerGameName != nullptr ? g_ProfilerGameName : "", platformName);
    WriteLine(file, "%-30s %d", "Frame Count:", frameCount);
    WriteLine(file, "%-30s %d", "Frame total ms:", (int)(frameTotal / 1000));
    // FinishFrame counts the frame before it calls Dump, so on that path the divisor is at least
    // 1.
    WriteLine(file, "%-30s %.2f", "Average frame time(ms):", (double)(frameMs / frames));
    WriteLine(file, "%-30s %.2f", "Average step time(ms):", (double)(stepMs / frames));
    WriteLine(file, "%s", "");
    WriteLine(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    char scratch[64];
    for (int i = 0; i < totalCount; i++) {
        float total = (float)totals[i].total;
        float calls = (float)totals[i].calls;
        // Calls are counted in Pop, so a scope still open can have a node with no calls. A total
        // of 5000 over 10 calls in 5 frames prints 1.000 per frame, 0.500 per call and 2.000
        // calls.
        float perCall = calls > 0.0f ? total / calls * 0.001f : 0.0f;
        WriteLine(file, "%-50s %-12.3f %-12.3f %.3f", NodeName(this, totals[i].key, scratch, sizeof scratch),
                  (double)(total / frames * 0.001f), (double)perCall, (double)(calls / frames));
    }
    MEMORY_FREE(totals);
    fclose(file);
}
