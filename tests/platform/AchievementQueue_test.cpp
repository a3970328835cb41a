#include "platform/AchievementQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/DS_TestSupport.h"
#include "core/TempRoots.h"
#include "host/Runner_Reset.h"
#include "io/LoadSaveFOpen.h"
#include "platform/GameCenter.h"
#include "platform/SocialService.h"

namespace {

const char* const CACHE = "save/L:testerachievementcache.dat";

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values) bytes += (char)value;
    return bytes;
}

// One post as the cache file holds it.
std::string Record(int32_t kind, const std::string& name, uint32_t bits)
{
    std::string bytes;
    for (int i = 0; i < 4; i++) bytes += (char)((uint32_t)kind >> (8 * i));
    bytes += name;
    bytes += '\0';
    for (int i = 0; i < 4; i++) bytes += (char)(bits >> (8 * i));
    return bytes;
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

struct AchievementQueueTest : ::testing::Test {
    TempRoots roots;
    DSCapture capture;

    void SetUp() override
    {
        Runner_ResetAll();
        SocialService_SetUserName("tester");
        AchievementQueue_Init();
        GameCenter_Init();
    }
    void TearDown() override { Runner_ResetAll(); }
    static void ResetAll()
    {
        AchievementQueue_Reset();
        GameCenter_Reset();
        SocialService_Reset();
    }

    // The player logs in; the service answers a step later.
    static void LogIn()
    {
        GameCenter_LoginAll();
        SocialService_Tick();
        ASSERT_TRUE(GameCenter_IsLoggedIn());
    }
    // One platform step of the queue.
    static void Step()
    {
        SocialService_Tick();
        AchievementQueue_Step();
    }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const AchievementPost* post = AchievementQueue_Head(); post != nullptr; post = post->next)
            names.push_back(post->name);
        return names;
    }
    int Logged(const std::string& line) const
    {
        int count = 0;
        for (const std::string& each : capture.lines()) count += each.find(line) != std::string::npos;
        return count;
    }
};

TEST_F(AchievementQueueTest, TheCacheFileHoldsThePostsBackToBack)
{
    LogIn();
    GameCenter_QueueAchievement("abc", 50.0f);
    EXPECT_EQ(roots.Get(CACHE), Bytes({2, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0x48, 0x42}));
    GameCenter_QueueScore("board", -2);
    GameCenter_QueueIncrement("", 1.5f);
    EXPECT_EQ(roots.Get(CACHE), Record(2, "abc", FloatBits(50)) + Record(1, "board", 0xFFFFFFFEu) +
                                    Record(3, "", FloatBits(1.5f)));
    EXPECT_FALSE(AchievementQueue_IsDirty());
}

// Logged out, a score is held in memory only, fails when its turn comes,
// goes to the tail and waits the back-off; a post made before any login is
// saved under the player's name by the first change after it.
TEST_F(AchievementQueueTest, PostsWhileLoggedOutFailAndWaitTheBackOff)
{
    AchievementQueue_SetBackOffSteps(3);
    GameCenter_QueueScore("first", 1);
    GameCenter_QueueScore("second", 2);
    GameCenter_QueueAchievement("not queued", 10);  // achievements only once they may be
    EXPECT_EQ(Names(), (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(roots.Has(CACHE));

    // The state after each step: posted and failed at once, then the back-off
    // of 3 steps and one more before the next post.
    std::vector<int> states;
    for (int i = 0; i < 7; i++) {
        Step();
        states.push_back(AchievementQueue_GetState());
    }
    EXPECT_EQ(states, (std::vector<int>{3, 4, 4, 4, 4, 0, 3}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"second", "first"}));
    EXPECT_FALSE(roots.Has(CACHE));

    LogIn();
    EXPECT_FALSE(roots.Has(CACHE));
    GameCenter_QueueAchievement("now", 100);
    EXPECT_EQ(roots.Get(CACHE), Record(1, "second", 2) + Record(1, "first", 1) + Record(2, "now", FloatBits(100)));
}

// Logged in, each post goes to the service, its completion comes a step
// later and the next step takes the post off; removing the last post empties
// the file, so neither the next post nor the next start posts it again.
TEST_F(AchievementQueueTest, PostsWhileLoggedInLeaveTheQueueOneAtATime)
{
    LogIn();
    GameCenter_QueueScore("board", 700);
    GameCenter_QueueAchievement("ach", 25);
    std::vector<int> states;
    std::vector<int> counts;
    for (int i = 0; i < 5; i++) {
        Step();
        states.push_back(AchievementQueue_GetState());
        counts.push_back(AchievementQueue_Count());
    }
    // post, (completed and) removed, post, removed, nothing left
    EXPECT_EQ(states, (std::vector<int>{1, 0, 1, 0, 0}));
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 1, 0, 0}));
    EXPECT_EQ(roots.Get(CACHE), "");
    GameCenter_QueueScore("next", 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"next"}));
    EXPECT_EQ(roots.Get(CACHE), Record(1, "next", 1));
    Step();
    Step();
    EXPECT_EQ(roots.Get(CACHE), "");
    SocialService_Flush();  // the end of the run
    ResetAll();
    SocialService_SetUserName("tester");
    AchievementQueue_Init();
    GameCenter_Init();
    LogIn();
    EXPECT_EQ(AchievementQueue_Count(), 0);
    std::string store = roots.Get("save/socialservice.json");
    EXPECT_NE(store.find("\"board\":700"), std::string::npos) << store;
    EXPECT_NE(store.find("\"ach\":25"), std::string::npos) << store;
}

// A restart: the cache of the first run is loaded at the next login.
TEST_F(AchievementQueueTest, PostsSurviveARestartThroughTheCacheFile)
{
    LogIn();
    GameCenter_QueueScore("kept", 5);
    GameCenter_QueueIncrement("inc", 2);
    GameCenter_Logout();  // so the score fails and stays
    Step();
    ASSERT_EQ(AchievementQueue_Count(), 2);

    ResetAll();
    SocialService_SetUserName("tester");
    AchievementQueue_Init();
    AchievementQueue_Load();  // start-up: no player yet
    EXPECT_EQ(AchievementQueue_Count(), 0);
    GameCenter_Init();
    LogIn();
    EXPECT_EQ(Names(), (std::vector<std::string>{"kept", "inc"}));
    AchievementQueue_SetBackOffSteps(0);
    for (int i = 0; i < 8; i++) Step();
    EXPECT_EQ(AchievementQueue_Count(), 0);
}

// The local service takes increments: they add up from nothing to 100 at
// most and never lower what an achievement reached. A post the service can
// never take (a name too long) is dropped with a line at once, with no
// back-off, and the posts behind it go on.
TEST_F(AchievementQueueTest, IncrementsAddUpAndPostsTheServiceCannotTakeAreDropped)
{
    LogIn();
    std::string longName(SOCIAL_NAME_MAX + 1, 'n');
    GameCenter_QueueIncrement("inc", 30);
    GameCenter_QueueIncrement("inc", 50);
    GameCenter_QueueIncrement(longName.c_str(), 1);
    GameCenter_QueueIncrement("inc", 40);
    GameCenter_QueueAchievement("inc", 20);
    GameCenter_QueueScore(longName.c_str(), 3);
    GameCenter_QueueScore("board", 9);
    std::vector<int> states;
    for (int i = 0; i < 14; i++) {
        Step();
        states.push_back(AchievementQueue_GetState());
    }
    EXPECT_EQ(states, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(AchievementQueue_Count(), 0);
    EXPECT_EQ(Logged("dropped: the social service cannot take it"), 2);
    EXPECT_EQ(Logged("Achievement post " + longName.substr(0, 64) + " dropped"), 2);
    bool done = false;
    SocialService_LoadAchievements([&](const std::vector<SocialAchievement>& achievements, const std::string& error) {
        EXPECT_EQ(error, "");
        ASSERT_EQ(achievements.size(), 1u);
        EXPECT_EQ(achievements[0].identifier, "inc");
        EXPECT_EQ(achievements[0].percentComplete, 100);
        done = true;
    });
    SocialService_Tick();
    EXPECT_TRUE(done);
}

// A damaged file is ignored whole with one line; it is never read past its
// end. What a whole file holds is not checked: an unknown kind is dropped by
// the step, which then backs off.
TEST_F(AchievementQueueTest, ADamagedCacheIsIgnored)
{
    const std::string good = Record(1, "a", 1);
    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"a kind cut short", Bytes({1, 0, 0})},
        {"a kind alone", Bytes({1, 0, 0, 0})},
        {"a name without its end", Bytes({1, 0, 0, 0, 'a', 'b'})},
        {"a value cut short", Bytes({1, 0, 0, 0, 'a', 0, 7, 0})},
        {"a good post, then a cut one", good + Bytes({2, 0, 0, 0, 'x'})},
        {"a good post and a stray byte", good + Bytes({0})},
    };
    for (const auto& form : damaged) {
        SCOPED_TRACE(form.what);
        capture.Lines().clear();
        AchievementQueue_Reset();
        EXPECT_EQ(AchievementQueue_LoadFromMemory((const uint8_t*)form.bytes.data(), (int)form.bytes.size(),
                                                  "cache.dat"),
                  -1);
        EXPECT_EQ(AchievementQueue_Count(), 0);
        EXPECT_EQ(Logged("Achievement cache cache.dat is damaged"), 1);
    }

    // Through a login: the file stays as it was and the queue empty.
    AchievementQueue_SetEnabled(true);
    roots.Put(CACHE, good + Bytes({9}));
    LogIn();
    EXPECT_EQ(AchievementQueue_Count(), 0);
    EXPECT_EQ(roots.Get(CACHE), good + Bytes({9}));

    const std::string odd = Record(7, "odd", 0) + Record(1, "b", 2);
    EXPECT_EQ(AchievementQueue_LoadFromMemory((const uint8_t*)odd.data(), (int)odd.size(), "cache.dat"), 2);
    AchievementQueue_SetBackOffSteps(2);
    Step();
    EXPECT_EQ(Names(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(AchievementQueue_GetState(), ACHIEVEMENT_QUEUE_BACK_OFF);
    EXPECT_EQ(roots.Get(CACHE), Record(1, "b", 2));
}

// Posts made before the login are not allowed to wipe the player's cache:
// the file's posts (older) go first, then theirs, and the file holds both.
TEST_F(AchievementQueueTest, PostsHeldBeforeTheLoginJoinThePlayersCache)
{
    roots.Put(CACHE, Record(1, "old", 1));
    GameCenter_QueueScore("new", 2);
    LogIn();
    EXPECT_EQ(Names(), (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(roots.Get(CACHE), Record(1, "old", 1) + Record(1, "new", 2));
    GameCenter_QueueScore("newer", 3);  // the file is not read again
    EXPECT_EQ(Names(), (std::vector<std::string>{"old", "new", "newer"}));
}

// The player id names the cache file only as a plain name in the save area.
TEST_F(AchievementQueueTest, TheCacheStaysInTheSaveArea)
{
    SocialService_SetUserName("../up/here");
    LogIn();
    GameCenter_QueueScore("board", 1);
    EXPECT_STREQ(GameCenter_GetLocalPlayerId(), "L:.._up_here");
    EXPECT_EQ(roots.Get("save/L:.._up_hereachievementcache.dat"), Record(1, "board", 1));
}

TEST_F(AchievementQueueTest, TheQueueHoldsAtMost2049Posts)
{
    for (int i = 0; i < 2050; i++) GameCenter_QueueScore(std::to_string(i).c_str(), i);
    EXPECT_EQ(AchievementQueue_Count(), 2049);
    EXPECT_EQ(std::string(AchievementQueue_Head()->name), "0");

    std::string file;
    for (int i = 0; i < 2051; i++) file += Record(1, "s" + std::to_string(i), (uint32_t)i);
    AchievementQueue_Reset();
    EXPECT_EQ(AchievementQueue_LoadFromMemory((const uint8_t*)file.data(), (int)file.size(), "cache.dat"), 2049);
    EXPECT_EQ(AchievementQueue_Count(), 2049);
}

// A completion that arrives after its post left the queue (the extension
// path marks it done at once) acts on nothing else.
TEST_F(AchievementQueueTest, ALateCompletionTouchesNoOtherPost)
{
    LogIn();
    GameCenter_QueueScore("one", 1);
    GameCenter_QueueScore("two", 2);
    AchievementQueue_Step();  // "one" handed over, its completion pending
    uint32_t first = AchievementQueue_CurrentTicket();
    AchievementQueue_SetState(ACHIEVEMENT_QUEUE_DONE);
    AchievementQueue_Step();  // "one" removed
    AchievementQueue_Step();  // "two" handed over
    ASSERT_EQ(Names(), (std::vector<std::string>{"two"}));
    AchievementQueue_SetStateFor(first, ACHIEVEMENT_QUEUE_FAILED);
    EXPECT_EQ(AchievementQueue_GetState(), ACHIEVEMENT_QUEUE_WAITING);
    Step();  // both completions run: "one"'s again (ignored), then "two"'s
    Step();
    EXPECT_EQ(AchievementQueue_Count(), 0);
}

TEST_F(AchievementQueueTest, NothingMovesWhileDisabled)
{
    AchievementQueue_SetEnabled(false);
    GameCenter_QueueScore("held", 1);
    for (int i = 0; i < 3; i++) Step();
    EXPECT_EQ(AchievementQueue_GetState(), ACHIEVEMENT_QUEUE_IDLE);
    EXPECT_EQ(AchievementQueue_Count(), 1);
}

}  // namespace
