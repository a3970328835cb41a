// Timelines: the record, the TMLN chunk, the table and the moment editing.
#include "world/TimeLine.h"

#include <cstdio>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "world/Events.h"

// Keeps the table of timelines and edits their moments. TimeLine_Load fills the table from the
// chunk, TimeLine_Prepare compiles the events, and timelines added at run time go to the end.
// Three parallel arrays share one index and g_count, so they are grown and freed together. A
// moment word is either an owned CEvent pointer or a script index marked by its low bit, and that
// bit decides whether the word may be deleted or compiled.
static CTimeLine** g_timelines;
static char** g_names;
static bool* g_ownedNames;
static int g_count;

CTimeLine::CTimeLine() : momentCount(0), moments(nullptr), timeCount(0), times(nullptr) {}

CTimeLine::~CTimeLine() { Clear(); }

void CTimeLine::Clear()
{
    // Script references are dropped first, so only events are deleted.
    for (int i = momentCount - 1; i >= 0; i--) {
        // Script 5 is stored as 11, with the low bit set, which an aligned CEvent pointer never
        // has. Zeroing the word turns the delete below into a no-op for it.
        if (moments[i] & 1) moments[i] = 0;
    }
    for (int i = 0; i < momentCount; i++) delete (CEvent*)moments[i];
    MEMORY_FREE(moments);
    MEMORY_FREE(times);
    moments = nullptr;
    times = nullptr;
    momentCount = timeCount = 0;
}

bool CTimeLine::LoadFromChunk(const ChunkReader& reader, uint32_t entry)
{
    Clear();
    const uint8_t* base = reader.chunk->base;
    if (!reader.Record(entry, 8, "timeline entry")) return false;
    uint32_t count = Form_ReadU32(base + entry + 4);
    // The size is worked out in 64 bits so that a huge count cannot wrap and pass: 0x20000000
    // moments ask for 0x100000000 bytes, not 0.
    if (!reader.Record((uint64_t)entry + 8, (uint64_t)count * 8, "timeline moments")) return false;
    if (count == 0) return true;
    moments = (uintptr_t*)MEMORY_ALLOC(sizeof(uintptr_t) * count);
    times = (int32_t*)MEMORY_ALLOC(sizeof(int32_t) * count);
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* pair = base + entry + 8 + 8 * i;
        auto* event = new CEvent();
        times[i] = Form_ReadI32(pair);
        moments[i] = (uintptr_t)event;
        // The counts grow with each stored pair, so if an event fails to load, Clear still finds
        // the events made so far and never touches the unset rest of the arrays.
        momentCount = timeCount = (int32_t)i + 1;
        if (!event->LoadFromChunk(reader, Form_ReadU32(pair + 4))) return false;
    }
    return true;
}

bool CTimeLine::Compile()
{
    Current_Event_Type = EVENT_TIMELINE_MOMENT;
    for (int i = 0; i < momentCount; i++) {
        // The subtype is the moment's time, not its position in the list, and is set before the
        // event compiles.
        Current_Event_Subtype = times[i];
        if (!(moments[i] & 1) && moments[i] != 0) ((CEvent*)moments[i])->Compile();
    }
    return true;
}

uintptr_t CTimeLine::GetEvent(int moment) const
{
    return moment >= 0 && moment < momentCount ? moments[moment] : 0;
}

int CTimeLine::GetTime(int moment) const { return moment >= 0 && moment < momentCount ? times[moment] : 0; }

int CTimeLine::FindMomentByTime(int time) const
{
    for (int i = 0; i < momentCount; i++) {
        if (times[i] == time) return i;
    }
    return -1;
}

int CTimeLine::FindFirstMoment(double position) const
{
    for (int i = 0; i < momentCount; i++) {
        if ((double)times[i] >= position) return i;
    }
    return momentCount;
}

int CTimeLine::FindLastMoment(double position) const
{
    for (int i = momentCount - 1; i >= 0; i--) {
        if ((double)times[i] <= position) return i;
    }
    return -1;
}

void CTimeLine::AddScriptMoment(int time, int script)
{
    // Walks back from the end to the insertion point: with times 10, 20, 30 and a new 25, at stops
    // at 2. A time already present leaves the list as it is.
    int at = momentCount;
    while (at > 0 && times[at - 1] >= time) {
        if (times[at - 1] == time) return;
        at--;
    }
    // A moment the lists cannot grow for is left out.
    if (!MEMORY_GROW(moments, (size_t)momentCount + 1) || !MEMORY_GROW(times, (size_t)momentCount + 1)) return;
    memmove(moments + at + 1, moments + at, sizeof(uintptr_t) * (size_t)(momentCount - at));
    memmove(times + at + 1, times + at, sizeof(int32_t) * (size_t)(momentCount - at));
    moments[at] = (uintptr_t)script * 2 + 1;
    times[at] = time;
    momentCount = ++timeCount;
}

void CTimeLine::SetScriptMoment(int time, int script)
{
    int at = FindMomentByTime(time);
    if (at < 0) return;
    // The event that stood here is the timeline's: it goes rather than leak.
    if (!(moments[at] & 1)) delete (CEvent*)moments[at];
    moments[at] = (uintptr_t)script * 2 + 1;
}

void CTimeLine::DeleteMoment(int time)
{
    // Relies on the ascending order: the first time at or after the wanted one is either the match
    // or proof that there is none.
    int at = FindFirstMoment(time);
    // On an empty list this gives -1, which the next test catches before times is read.
    if (at >= momentCount) at = momentCount - 1;
    if (at < 0 || times[at] != time) return;
    if (!(moments[at] & 1)) delete (CEvent*)moments[at];
    memmove(moments + at, moments + at + 1, sizeof(uintptr_t) * (size_t)(momentCount - at - 1));
    memmove(times + at, times + at + 1, sizeof(int32_t) * (size_t)(momentCount - at - 1));
    momentCount = --timeCount;
}

void TimeLine_AddScript(CTimeLine* timeline, int time, int script)
{
    if (timeline->FindMomentByTime(time) < 0) timeline->AddScriptMoment(time, script);
    else timeline->SetScriptMoment(time, script);
}

// The table.

static void SetName(int index, const char* name, bool owned)
{
    // An owned name is freed before it is replaced; a borrowed one points into the loaded file and
    // is only forgotten.
    if (g_ownedNames[index]) MEMORY_FREE(g_names[index]);
    g_names[index] = owned ? VM_StrDup(name) : (char*)name;
    g_ownedNames[index] = owned;
}

// Grows the table to count slots (new ones empty); false, with the count as
// it was, when it cannot grow.
static bool Resize(int count)
{
    // At least one slot is requested, so an empty table never asks for a block of size zero.
    size_t slots = (size_t)(count ? count : 1);
    if (!MEMORY_GROW(g_timelines, slots) || !MEMORY_GROW(g_names, slots) || !MEMORY_GROW(g_ownedNames, slots))
        return false;
    for (int i = g_count; i < count; i++) {
        g_timelines[i] = nullptr;
        g_names[i] = nullptr;
        g_ownedNames[i] = false;
    }
    g_count = count;
    return true;
}

void TimeLine_FreeAll()
{
    for (int i = 0; i < g_count; i++) {
        delete g_timelines[i];
        SetName(i, nullptr, false);
    }
    MEMORY_FREE(g_timelines);
    MEMORY_FREE(g_names);
    MEMORY_FREE(g_ownedNames);
    g_timelines = nullptr;
    g_names = nullptr;
    g_ownedNames = nullptr;
    g_count = 0;
}

bool TimeLine_Load(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    if (!reader.Table(0, &count, &entries, "timeline table")) return false;
    // The old timelines go only once the new offset table has been read, so a damaged table leaves
    // them in place.
    TimeLine_FreeAll();
    if (!Resize((int)count)) return Form_Fail(chunk, "no memory for %u timelines", count);
    for (uint32_t i = 0; i < count; i++) {
        // A zero offset leaves the slot empty but keeps its index, so later timelines are not
        // renumbered.
        if (entries[i] == 0) continue;
        const char* name;
        g_timelines[i] = new CTimeLine();
        if (!g_timelines[i]->LoadFromChunk(reader, entries[i]) ||
            !reader.Text(Form_ReadU32(chunk->base + entries[i]), &name, "timeline name")) {
            return false;
        }
        SetName((int)i, name, false);
    }
    return true;
}

int TimeLine_GetCount() { return g_count; }

bool TimeLine_Exists(int index) { return TimeLine_Get(index) != nullptr; }

CTimeLine* TimeLine_Get(int index) { return index >= 0 && index < g_count ? g_timelines[index] : nullptr; }

const char* TimeLine_GetName(int index)
{
    return TimeLine_Exists(index) && g_names[index] ? g_names[index] : "<undefined>";
}

bool TimeLine_GetMoment(int index, int moment, uintptr_t* entry, int* time)
{
    CTimeLine* timeline = TimeLine_Get(index);
    if (timeline == nullptr || moment < 0 || moment >= timeline->GetCount()) return false;
    *entry = timeline->GetEvent(moment);
    *time = timeline->GetTime(moment);
    return true;
}

int TimeLine_GetMomentCount(int index)
{
    CTimeLine* timeline = TimeLine_Get(index);
    return timeline != nullptr ? timeline->GetCount() : 0;
}

int TimeLine_FindFirstMoment(int index, double position)
{
    CTimeLine* timeline = TimeLine_Get(index);
    return timeline != nullptr ? timeline->FindFirstMoment(position) : 0;
}

int TimeLine_FindLastMoment(int index, double position)
{
    CTimeLine* timeline = TimeLine_Get(index);
    return timeline != nullptr ? timeline->FindLastMoment(position) : -1;
}

int TimeLine_Find(const char* name)
{
    for (int i = 0; name && i < g_count; i++) {
        if (g_timelines[i] && g_names[i] && strcmp(g_names[i], name) == 0) return i;
    }
    return -1;
}

bool TimeLine_Prepare()
{
    for (int i = 0; i < g_count; i++) {
        if (g_timelines[i] == nullptr) continue;
        // While timelines compile, this global carries the timeline's index.
        Current_Event_Object = i;
        if (!g_timelines[i]->Compile()) return false;
    }
    return true;
}

int TimeLine_AddNamed(const char* name)
{
    int index = g_count;
    // The index was taken before growing, so it names the new last slot; on failure the count is
    // unchanged.
    if (!Resize(g_count + 1)) return -1;
    g_timelines[index] = new CTimeLine();
    SetName(index, name, true);
    return index;
}

int TimeLine_AddNew()
{
    char name[32];
    // Uses the index the new timeline will get. Emptied slots still count, so three slots give
    // "__newtimeline3" even if one was deleted.
    snprintf(name, sizeof name, "__newtimeline%d", g_count);
    return TimeLine_AddNamed(name);
}

bool TimeLine_Delete(int index)
{
    CTimeLine* timeline = TimeLine_Get(index);
    if (timeline == nullptr) return false;
    delete timeline;
    g_timelines[index] = nullptr;
    SetName(index, nullptr, false);
    return true;
}
