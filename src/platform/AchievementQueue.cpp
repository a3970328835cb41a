// The achievement post queue: see the header.
#include "platform/AchievementQueue.h"

#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/Thread.h"
#include "platform/GameCenter.h"

// The queue's state.
struct AchievementQueueRecord {
    // Null together with tail when the list is empty. Posts are taken for sending from this end.
    AchievementPost* head = nullptr;
    AchievementPost* tail = nullptr;
    // Kept by the callers: Append and Unlink change only the links, so each insertion or removal
    // must adjust this as well.
    int count = 0;
    bool dirty = false;
    // Gates the step only; posts can still be added and saved while it is false.
    bool enabled = false;
    int state = ACHIEVEMENT_QUEUE_IDLE;
    // Points at a post that is still in the list, so it must be cleared whenever that post is
    // freed.
    AchievementPost* current = nullptr;
    int backOff = 0;
    int backOffSteps = 600;  // steps a failure waits before the next post
    // Raised for each attempt and kept across a reset, so a late completion from before the reset
    // cannot match a later post.
    uint32_t ticket = 0;
    Mutex* mutex = nullptr;
    char readFile[LOADSAVE_PATH_SIZE] = {};  // the cache file read while posts were held
};
static AchievementQueueRecord s_queue;

// Takes effect at the next failure; a countdown already running keeps its length.
void AchievementQueue_SetBackOffSteps(int steps) { s_queue.backOffSteps = steps; }

// The cache file of the authenticated player into name; false when no
// player is authenticated or the id cannot name a file of the save area's
// own folder (the id comes from the social service).
static bool CacheFileName(char* name, size_t size)
{
    const char* player = GameCenter_GetLocalPlayerId();
    if (player == nullptr || player[0] == '\0') return false;
    if (strchr(player, '/') != nullptr || strchr(player, '\\') != nullptr || player[0] == '.') return false;
    // snprintf returns the full length even when it cuts the text, so a name that does not fit
    // gives false. The id "42" gives 22 characters and needs room for 23.
    return snprintf(name, size, "%s%s", player, "achievementcache.dat") < (int)size;
}

static void Append(AchievementPost* post)
{
    post->next = nullptr;
    post->previous = s_queue.tail;
    if (s_queue.tail != nullptr) s_queue.tail->next = post;
    else s_queue.head = post;
    s_queue.tail = post;
}

// Detaches without freeing or counting. The post must be in the list, since a missing neighbour is
// taken to mean that it is the head or the tail.
static void Unlink(AchievementPost* post)
{
    if (post->previous != nullptr) post->previous->next = post->next;
    else s_queue.head = post->next;
    if (post->next != nullptr) post->next->previous = post->previous;
    else s_queue.tail = post->previous;
    post->next = post->previous = nullptr;
}

// A new post at the tail while there is room; false when it was dropped.
static bool AppendNew(int kind, const char* name, size_t nameLength, uint32_t bits)
{
    // With 2048 posts held the test still lets one in; with 2049 it refuses.
    if (s_queue.count > ACHIEVEMENT_QUEUE_LIMIT) return false;
    // One block holds the record, the name and its NUL, so a single free releases everything.
    AchievementPost* post = (AchievementPost*)MEMORY_ALLOC(sizeof(AchievementPost) + nameLength + 1);
    post->kind = kind;
    post->name = (char*)(post + 1);
    memcpy(post->name, name, nameLength);
    post->name[nameLength] = '\0';
    // The raw bits are stored whatever the kind and read back as a score or a percent later. A
    // percent of 50 is held as 0x42480000.
    post->value.bits = bits;
    Append(post);
    s_queue.count++;
    s_queue.dirty = true;
    return true;
}

static void FreeAll()
{
    while (s_queue.head != nullptr) {
        AchievementPost* post = s_queue.head;
        Unlink(post);
        MEMORY_FREE(post);
    }
    s_queue.count = 0;
    s_queue.current = nullptr;
    // Forgetting the file name lets a later load merge that file again.
    s_queue.readFile[0] = '\0';
}

void AchievementQueue_Init()
{
    if (s_queue.mutex == nullptr) s_queue.mutex = new Mutex("AchievementQueue");
    FreeAll();
    s_queue.dirty = false;
}

void AchievementQueue_Reset()
{
    FreeAll();
    s_queue.dirty = false;
    s_queue.enabled = false;
    s_queue.state = ACHIEVEMENT_QUEUE_IDLE;
    s_queue.backOff = 0;
    s_queue.backOffSteps = 600;
}

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of the data
// matters.
static uint32_t ReadU32(const uint8_t* bytes)
{
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

static void WriteU32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; i++) bytes[i] = (uint8_t)(value >> (8 * i));
}

int AchievementQueue_LoadFromMemory(const uint8_t* data, int length, const char* fileName)
{
    // Every post is checked to lie inside the bytes before any is taken.
    int at = 0;
    while (at < length) {
        // A record needs its 4-byte kind and at least one more byte before the search for the
        // name's NUL can start.
        const uint8_t* end =
            length - at > 4 ? (const uint8_t*)memchr(data + at + 4, 0, (size_t)(length - at - 4)) : nullptr;
        // Fails when the name has no end or fewer than 4 value bytes follow it. A record named
        // "abc" takes 4 + 3 + 1 + 4 = 12 bytes.
        if (end == nullptr || length - (int)(end + 1 - data) < 4) {
            dbg_csol->Output("Achievement cache %s is damaged at byte %d: ignored\n", fileName, at);
            return -1;
        }
        at = (int)(end + 1 - data) + 4;
    }
    int added = 0;
    at = 0;
    while (at < length) {
        const char* name = (const char*)data + at + 4;
        size_t nameLength = strlen(name);
        const uint8_t* value = (const uint8_t*)name + nameLength + 1;
        // The kind is not checked here; an unknown one is dropped when it reaches PostHead.
        if (AppendNew((int32_t)ReadU32(data + at), name, nameLength, ReadU32(value))) added++;
        at = (int)(value + 4 - data);
    }
    // One write for the whole file rather than one per post.
    if (added > 0) AchievementQueue_Save();
    return added;
}

void AchievementQueue_Load()
{
    char name[LOADSAVE_PATH_SIZE];
    if (!CacheFileName(name, sizeof name)) return;
    // Posts made before the player was known are kept with the player's
    // file, which is read once for them: the file's posts go first.
    bool merge = s_queue.count != 0;
    // The held posts have already been merged with this file. Without this return, each further
    // add would read the file again and duplicate its posts.
    if (merge && strcmp(s_queue.readFile, name) == 0) return;
    // Recorded before the read, so a file that could not be read also counts as done while posts
    // are held.
    snprintf(s_queue.readFile, sizeof s_queue.readFile, "%s", name);
    int length = 0;
    void* data = LoadSave_ReadSaveFile(name, &length);
    if (data == nullptr) return;
    // Detaches the held posts, so the file's posts fill an empty list and come first.
    AchievementPost* held = s_queue.head;
    s_queue.head = s_queue.tail = nullptr;
    s_queue.count = 0;
    int added = AchievementQueue_LoadFromMemory((const uint8_t*)data, length, name);
    MEMORY_FREE(data);
    while (held != nullptr) {
        AchievementPost* post = held;
        // Taken before the post is appended or freed, as either would lose the link.
        held = held->next;
        if (s_queue.count > ACHIEVEMENT_QUEUE_LIMIT) {
            // The step works on the current post, so it must not keep a pointer to one freed here.
            if (post == s_queue.current) s_queue.current = nullptr;
            MEMORY_FREE(post);
            continue;
        }
        Append(post);
        s_queue.count++;
    }
    // The load has already saved the file's posts alone; this second save adds the held ones
    // behind them.
    if (merge && added > 0) {
        s_queue.dirty = true;
        AchievementQueue_Save();
    }
}

void AchievementQueue_Save()
{
    char name[LOADSAVE_PATH_SIZE];
    // An emptied list empties the file, so that its last post is not posted
    // again by the next load.
    if (s_queue.head == nullptr && CacheFileName(name, sizeof name) && LoadSave_SaveFileExists(name)) {
        LoadSave_ReplaceFile(name, "", 0);
    } else if (s_queue.head != nullptr && CacheFileName(name, sizeof name)) {
        size_t size = 0;
        // The 9 is 4 bytes of kind, 1 for the NUL and 4 of value.
        for (AchievementPost* post = s_queue.head; post != nullptr; post = post->next) size += strlen(post->name) + 9;
        uint8_t* bytes = (uint8_t*)MEMORY_ALLOC(size);
        uint8_t* at = bytes;
        for (AchievementPost* post = s_queue.head; post != nullptr; post = post->next) {
            size_t nameLength = strlen(post->name);
            WriteU32(at, (uint32_t)post->kind);
            memcpy(at + 4, post->name, nameLength + 1);
            // For "abc" the value starts at 5 + 3 = 8, right after the NUL at 7, and the next
            // record at 12.
            WriteU32(at + 5 + nameLength, post->value.bits);
            at += nameLength + 9;
        }
        // A new file replaces the old only once complete: a failed write
        // keeps the posts the old one held.
        LoadSave_ReplaceFile(name, bytes, (int)size);
        MEMORY_FREE(bytes);
    }
    s_queue.dirty = false;
}

void AchievementQueue_Add(int kind, const char* name, const void* value)
{
    // Must come before the save below, which replaces the whole file and would otherwise lose the
    // posts cached there.
    AchievementQueue_Load();
    if (name == nullptr) name = "";
    uint32_t bits;
    // The value must point to at least 4 readable bytes; copying them keeps a float's bits intact.
    memcpy(&bits, value, 4);
    if (AppendNew(kind, name, strlen(name), bits)) AchievementQueue_Save();
}

// The head post becomes the one being made, under a new ticket.
static void PostHead()
{
    // The caller must make sure that the list is not empty.
    AchievementPost* post = s_queue.head;
    s_queue.current = post;
    s_queue.ticket++;
    // Set before the service is called, so an outcome reported during the call is not overwritten.
    s_queue.state = ACHIEVEMENT_QUEUE_WAITING;
    switch (post->kind) {
        case ACHIEVEMENT_POST_ACHIEVEMENT:
        case ACHIEVEMENT_POST_INCREMENT:
            GameCenter_PostAchievement(post->kind, post->name, post->value.percent);
            break;
        case ACHIEVEMENT_POST_SCORE:
            GameCenter_PostScore(ACHIEVEMENT_POST_SCORE, post->name, post->value.score);
            break;
        // No request is made for an unknown kind, so no completion would ever end the wait. The
        // post is removed at once and the queue backs off.
        default:
            Unlink(post);
            MEMORY_FREE(post);
            s_queue.count--;
            s_queue.current = nullptr;
            s_queue.dirty = true;
            AchievementQueue_Save();
            s_queue.backOff = s_queue.backOffSteps;
            s_queue.state = ACHIEVEMENT_QUEUE_BACK_OFF;
            break;
    }
}

void AchievementQueue_Step()
{
    // While the queue is disabled or empty nothing advances, not even a back-off countdown.
    if (!s_queue.enabled || s_queue.head == nullptr) return;
    if (s_queue.mutex == nullptr) s_queue.mutex = new Mutex("AchievementQueue");
    s_queue.mutex->Lock();
    switch (s_queue.state) {
        case ACHIEVEMENT_QUEUE_IDLE:
            PostHead();
            break;
        case ACHIEVEMENT_QUEUE_WAITING:
            break;
        case ACHIEVEMENT_QUEUE_DONE:
        case ACHIEVEMENT_QUEUE_REJECTED:
            // The post may have gone already (the list was reloaded empty).
            if (s_queue.current != nullptr) {
                if (s_queue.state == ACHIEVEMENT_QUEUE_REJECTED)
                    dbg_csol->Output("Achievement post %.64s dropped: the social service cannot take it\n",
                                     s_queue.current->name);
                // Removes the current post rather than the head, because a merge may have put the
                // file's posts in front of it.
                Unlink(s_queue.current);
                MEMORY_FREE(s_queue.current);
                s_queue.current = nullptr;
                s_queue.count--;
                s_queue.dirty = true;
                AchievementQueue_Save();
            }
            // The next post goes out on the following step, not in this one.
            s_queue.state = ACHIEVEMENT_QUEUE_IDLE;
            break;
        case ACHIEVEMENT_QUEUE_FAILED:
            // With 600, the next 600 steps count down to 0, the 601st returns to idle and the
            // 602nd posts.
            s_queue.backOff = s_queue.backOffSteps;
            s_queue.state = ACHIEVEMENT_QUEUE_BACK_OFF;
            if (s_queue.current != nullptr) {
                // Moves the post behind the others so that it does not hold them up; the count
                // stays the same.
                Unlink(s_queue.current);
                Append(s_queue.current);
                s_queue.dirty = true;
                AchievementQueue_Save();
            }
            s_queue.current = nullptr;
            break;
        case ACHIEVEMENT_QUEUE_BACK_OFF:
            if (s_queue.backOff > 0) s_queue.backOff--;
            else s_queue.state = ACHIEVEMENT_QUEUE_IDLE;
            break;
        default:
            s_queue.state = ACHIEVEMENT_QUEUE_IDLE;
            break;
    }
    s_queue.mutex->Unlock();
}

// Applies without a ticket check, whether or not a post is being made.
void AchievementQueue_SetState(int state) { s_queue.state = state; }

void AchievementQueue_SetStateFor(uint32_t ticket, int state)
{
    // A retry gets a new ticket, so a late answer to the earlier attempt is ignored. So is one
    // that arrives after the step has cleared the current post.
    if (ticket == s_queue.ticket && s_queue.current != nullptr) s_queue.state = state;
}

uint32_t AchievementQueue_CurrentTicket() { return s_queue.ticket; }

void AchievementQueue_SetEnabled(bool enabled) { s_queue.enabled = enabled; }
bool AchievementQueue_IsEnabled() { return s_queue.enabled; }
int AchievementQueue_Count() { return s_queue.count; }
int AchievementQueue_GetState() { return s_queue.state; }
// The queue still owns the post, so the pointer is good only until that post is freed.
const AchievementPost* AchievementQueue_Head() { return s_queue.head; }
bool AchievementQueue_IsDirty() { return s_queue.dirty; }
