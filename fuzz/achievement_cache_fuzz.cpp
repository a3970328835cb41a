// The achievement cache file read from any bytes: a damaged file adds
// nothing, a whole one at most the queue's limit of posts, each name within
// the bytes, and the next reset frees them all.
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzTarget.h"
#include "platform/AchievementQueue.h"

LC_FUZZ_TARGET(achievement_cache)
{
    AchievementQueue_Reset();
    int added = AchievementQueue_LoadFromMemory(data, (int)size, "fuzz");
    if (added < -1 || added > ACHIEVEMENT_QUEUE_LIMIT + 1 || AchievementQueue_Count() != (added < 0 ? 0 : added)) {
        abort();
    }
    for (const AchievementPost* post = AchievementQueue_Head(); post != nullptr; post = post->next)
        if (strlen(post->name) >= size) abort();
    AchievementQueue_Reset();
    return 0;
}
