// Timelines: sorted moments (a step count and what runs then: an event the
// timeline owns, or a script index s stored as s * 2 + 1), the TMLN chunk,
// the timeline table with its names, the moment lookups of the timeline step
// and the editing operations behind the timeline built-ins. Times are kept
// strictly ascending. A deleted timeline leaves its slot empty; the other
// indices never move. Names loaded from the file point into it; names made
// at run time are owned. Game thread only.
#pragma once

#include <cstdint>

#include "data/ChunkReader.h"

struct CEvent;

struct CTimeLine {
    int32_t momentCount;
    uintptr_t* moments;  // CEvent pointer, or script * 2 + 1
    int32_t timeCount;   // always momentCount
    int32_t* times;

    CTimeLine();
    virtual ~CTimeLine();
    void Clear();
    // The entry at an image offset: name offset, moment count n, then n
    // pairs {time, action-list offset}. False on damage.
    bool LoadFromChunk(const ChunkReader& reader, uint32_t entry);
    bool Compile();
    int GetCount() const { return momentCount; }
    uintptr_t GetEvent(int moment) const;  // 0 outside 0..count-1
    int GetTime(int moment) const;         // 0 outside 0..count-1
    int FindMomentByTime(int time) const;  // -1 when none
    int FindFirstMoment(double position) const;
    int FindLastMoment(double position) const;
    void AddScriptMoment(int time, int script);
    void SetScriptMoment(int time, int script);
    void DeleteMoment(int time);
};

void TimeLine_FreeAll();
// The TMLN chunk handler: false on damage (reported through Form_Fail).
bool TimeLine_Load(const FormChunk* chunk);
CTimeLine* TimeLine_Get(int index);
bool TimeLine_Prepare();
// A new empty timeline at the end of the table under a copy of name.
int TimeLine_AddNamed(const char* name);
// timeline_add: named "__newtimeline" and the index.
int TimeLine_AddNew();
// timeline_delete: destroys the timeline and empties its slot; false for a
// missing one.
bool TimeLine_Delete(int index);
// timeline_moment_add_script: adds the moment, or sets the one at that time.
void TimeLine_AddScript(CTimeLine* timeline, int time, int script);

// Slots (empty ones included), whether a slot is filled, its name
// ("<undefined>" when none), and moment i's entry (a CEvent pointer, or a
// script index s as s * 2 + 1) and time; false when either is missing.
int TimeLine_GetCount();
bool TimeLine_Exists(int index);
const char* TimeLine_GetName(int index);
bool TimeLine_GetMoment(int index, int moment, uintptr_t* entry, int* time);
int TimeLine_Find(const char* name);  // first filled slot of that name; -1 when none
// The moment count (0 for a missing timeline), and the moment searches of the
// timeline step: the first moment at or after a position (the count when
// none), the last one at or before it (-1 when none).
int TimeLine_GetMomentCount(int index);
int TimeLine_FindFirstMoment(int index, double position);
int TimeLine_FindLastMoment(int index, double position);
