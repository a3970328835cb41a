// The achievement post queue: scores and achievements the game posts wait
// here, oldest first, and the platform step hands them one at a time to the
// social glue (platform/GameCenter.h), whose completions report each outcome
// back as a state. A failed post goes to the tail and the queue waits 601
// steps; a post the service can never take is dropped with a console line.
// The queue is kept in a cache file of the authenticated player in the save
// area ("<player id>achievementcache.dat": per post its kind (i32), its name
// and a NUL, its value (i32 score or f32 percent), little endian, back to
// back), so posts survive restarts; the file is emptied when the last post
// leaves. At most 2049 posts are held.
// Game thread only; the step holds the queue's mutex.
#pragma once

#include <cstdint>

enum AchievementPostKind {
    ACHIEVEMENT_POST_SCORE = 1,
    ACHIEVEMENT_POST_ACHIEVEMENT = 2,
    ACHIEVEMENT_POST_INCREMENT = 3,
};

enum AchievementQueueState {
    ACHIEVEMENT_QUEUE_IDLE = 0,
    ACHIEVEMENT_QUEUE_WAITING = 1,
    ACHIEVEMENT_QUEUE_DONE = 2,
    ACHIEVEMENT_QUEUE_FAILED = 3,
    ACHIEVEMENT_QUEUE_BACK_OFF = 4,
    ACHIEVEMENT_QUEUE_REJECTED = 5,  // the service can never take the post: it is dropped
};

// One post, allocated as one block with its name right after the record.
struct AchievementPost {
    AchievementPost* next;      // towards the tail
    AchievementPost* previous;  // towards the head
    int32_t kind;
    char* name;
    union {
        int32_t score;  // kind 1
        float percent;  // kinds 2 and 3
        uint32_t bits;
    } value;
};

// Posts beyond this count are dropped (the queue holds one more).
const int ACHIEVEMENT_QUEUE_LIMIT = 2048;
// Steps a failure waits before the next post (test seam; 600 by default and
// after a reset).
void AchievementQueue_SetBackOffSteps(int steps);

// Start-up: the mutex and an empty list.
void AchievementQueue_Init();
// Frees every post and forgets the state, enabled flag and back-off (tests,
// start-up).
void AchievementQueue_Reset();

// Loads the cache first, then appends the post (value: its 4 bytes) while
// the queue holds at most the limit, and saves.
void AchievementQueue_Add(int kind, const char* name, const void* value);
// Only while the queue is empty and a player is authenticated: appends the
// posts of that player's cache file. A damaged file (a post cut short) is
// ignored whole, with a console line.
void AchievementQueue_Load();
// The posts of a cache file's bytes, appended in file order (those past the
// limit skipped); -1 and nothing appended when the bytes are damaged.
int AchievementQueue_LoadFromMemory(const uint8_t* data, int length, const char* fileName);
// Writes the whole list to the authenticated player's cache file; an empty
// list leaves the file as it is. Clears dirty in every case.
void AchievementQueue_Save();
// Once a step: the state machine that works the head post off.
void AchievementQueue_Step();

// The outcome of the post being made. A completion that arrives later names
// the post it belongs to by the ticket it was handed: a ticket that is no
// longer the current post's changes nothing.
void AchievementQueue_SetState(int state);
void AchievementQueue_SetStateFor(uint32_t ticket, int state);
uint32_t AchievementQueue_CurrentTicket();

void AchievementQueue_SetEnabled(bool enabled);
bool AchievementQueue_IsEnabled();

// Inspection (tests, the debugger).
int AchievementQueue_Count();
int AchievementQueue_GetState();
const AchievementPost* AchievementQueue_Head();
bool AchievementQueue_IsDirty();
