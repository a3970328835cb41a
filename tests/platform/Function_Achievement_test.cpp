/*
 * Exercises the achievement built-ins first as plain table lookups, then by direct calls through a
 * fixture, and last from a small assembled game stepped by the runner. Posts land in the
 * achievement queue, while logins, banners and name maps land in the Game Center state, and the
 * tests read both back. That state is global and outlives a test, so it is reset around the direct
 * calls. A login needs a tick of the social service before the tests count on it, which is why
 * login and tick come as a pair.
 */
#include "platform/Function_Achievement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/DS_TestSupport.h"
#include "core/LoadSave.h"
#include "core/TempRoots.h"
#include "core/ValueTestSupport.h"
#include "draw/GameDrawTestSupport.h"
#include "host/Runner_Reset.h"
#include "io/LoadSaveFOpen.h"
#include "platform/AchievementQueue.h"
#include "platform/GameCenter.h"
#include "platform/SocialService.h"
#include "vm/Code_Function.h"

namespace {

// The older names are the same built-ins as the newer ones.
TEST(AchievementFunctions, OlderNamesAreTheSameBuiltins)
{
    // The lookups need the built-ins registered. Registration runs once for the whole test
    // program, so whichever test comes first does it.
    loadertest::RegisterOnce();
    const std::pair<const char*, BuiltinFunctionProc> names[] = {
        {"Tarn_LoginAchievements", F_Achievement_Login},
        {"achievement_login", F_Achievement_Login},
        {"Tarn_LogoutAchievements", F_Achievement_Logout},
        {"Tarn_PostAchievement", F_Achievement_Post},
        {"Tarn_PostScore", F_Achievement_PostScore},
        {"Tarn_AchievementsAvailable", F_Achievement_Available},
        {"Tarn_OF_IsOnline", F_Achievement_LoginStatus},
        {"achievement_login_status", F_Achievement_LoginStatus},
        {"Tarn_OF_AddAchievement", F_Achievement_MapAchievement},
        {"Tarn_OF_AddLeaderboard", F_Achievement_MapLeaderboard},
    };
    for (const auto& [name, function] : names) EXPECT_EQ(Builtin_Find(name), function) << name;
    // No fixture cleans up after this test, so it resets the queue and the Game Center state
    // itself before the next one runs.
    AchievementQueue_Reset();
    GameCenter_Reset();
}

struct AchievementBuiltinsTest : ::testing::Test {
    TempRoots roots;
    DSCapture capture;
    bool dialogs = false;

    void SetUp() override
    {
        // The flag is global. Its old value is kept for TearDown, and dialogs stay off because
        // some tests raise argument errors on purpose.
        dialogs = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
        // The reset comes before the user name and the Game Center set-up, so that both apply to a
        // fresh state.
        Runner_ResetAll();
        SocialService_SetUserName("tester");
        GameCenter_Init();
    }
    void TearDown() override
    {
        // The reset still runs with dialogs off; the saved flag goes back last.
        Runner_ResetAll();
        g_ShowErrorDialogs = dialogs;
    }
};

// The posting built-ins check their arguments, then queue only while the
// queue is enabled; the result is 0 either way.
TEST_F(AchievementBuiltinsTest, PostsCheckTheirArgumentsFirst)
{
    // With the login finished, the zero queue counts in the loop come from the bad arguments and
    // not from a missing login.
    BuiltinCall(F_Achievement_Login, {});
    SocialService_Tick();
    const struct {
        const char* what;
        // Passed apart from the vector: the "one argument" case holds two values but says 1, so it
        // is the count that gets refused.
        int argc;
        // A function rather than a ready vector, because the values are released after each call
        // and the next built-in needs new ones.
        std::vector<RValue> (*args)();
        const char* error;
    } cases[] = {
        {"one argument", 1, [] { return std::vector<RValue>{Str("a"), Real(1)}; }, "Illegal argument count"},
        {"three arguments", 3, [] { return std::vector<RValue>{Str("a"), Real(1), Real(2)}; }, "Illegal argument count"},
        {"a number first", 2, [] { return std::vector<RValue>{Real(1), Real(1)}; }, "Illegal argument type"},
        {"a string second", 2, [] { return std::vector<RValue>{Str("a"), Str("1")}; }, "Illegal argument type"},
        {"an integer second", 2, [] { return std::vector<RValue>{Str("a"), Int32(1)}; }, "Illegal argument type"},
    };
    const std::pair<const char*, BuiltinFunctionProc> posts[] = {{"achievement_post", F_Achievement_Post},
                                                                 {"achievement_increment", F_Achievement_Increment},
                                                                 {"achievement_post_score", F_Achievement_PostScore}};
    for (const auto& [name, post] : posts) {
        for (const auto& each : cases) {
            SCOPED_TRACE(std::string(name) + ", " + each.what);
            Error_ResetState();
            std::vector<RValue> args = each.args();
            // Starts at 5 so that a 0 afterwards proves the built-in wrote its result even when it
            // refused the arguments.
            RValue result = Real(5);
            post(&result, nullptr, nullptr, each.argc, args.data());
            // A direct call leaves the arguments with the caller, so their strings are released
            // here, once the built-in is done with them.
            for (RValue& arg : args) RValue_Release(&arg);
            EXPECT_EQ(result.val, 0);
            EXPECT_EQ(capture.LastError(), each.error);
            EXPECT_EQ(AchievementQueue_Count(), 0);
        }
    }
    BuiltinCall(F_Achievement_Post, {Str("ach"), Real(50)});
    BuiltinCall(F_Achievement_Increment, {Str("inc"), Real(2)});
    BuiltinCall(F_Achievement_PostScore, {Str("board"), Real(12.7)});
    ASSERT_EQ(AchievementQueue_Count(), 3);
    // Entries keep the order of posting, so the score is third. The ASSERT on the count guards
    // this walk along the next pointers.
    const AchievementPost* score = AchievementQueue_Head()->next->next;
    EXPECT_EQ(score->kind, ACHIEVEMENT_POST_SCORE);
    // The score is stored whole: 12.7 loses its fraction and becomes 12, not 13.
    EXPECT_EQ(score->value.score, 12);

    // Disabling keeps the three entries already queued and stops a fourth, so the count stays 3.
    // The availability built-in follows the same switch.
    AchievementQueue_SetEnabled(false);
    BuiltinCall disabled(F_Achievement_PostScore, {Str("board"), Real(1)});
    EXPECT_EQ(AchievementQueue_Count(), 3);
    EXPECT_EQ(BuiltinCall(F_Achievement_Available, {}).Real(), 0);
    AchievementQueue_SetEnabled(true);
    EXPECT_EQ(BuiltinCall(F_Achievement_Available, {}).Real(), 1);
}

TEST_F(AchievementBuiltinsTest, StatusBannersMapsAndTheEventLine)
{
    EXPECT_EQ(BuiltinCall(F_Achievement_LoginStatus, {}).Real(), 0);
    BuiltinCall(F_Achievement_Login, {});
    SocialService_Tick();
    EXPECT_EQ(BuiltinCall(F_Achievement_LoginStatus, {}).Real(), 1);
    BuiltinCall(F_Achievement_Logout, {});
    EXPECT_EQ(BuiltinCall(F_Achievement_LoginStatus, {}).Real(), 1);  // the service keeps the player

    // With just the middle argument set, a value that slipped to a neighbouring banner would fail
    // one of the three checks.
    BuiltinCall(F_Achievement_ShowChallengeNotifications, {Real(0), Real(1), Real(0)});
    EXPECT_FALSE(GameCenter_ChallengeBanner(0));
    EXPECT_TRUE(GameCenter_ChallengeBanner(1));
    EXPECT_FALSE(GameCenter_ChallengeBanner(2));

    BuiltinCall(F_Achievement_MapAchievement, {Str("a"), Str("com.a")});
    BuiltinCall(F_Achievement_MapLeaderboard, 2, {Str("b"), Str("com.b")});
    EXPECT_EQ(GameCenter_AchievementMapCount(), 1);
    EXPECT_EQ(GameCenter_LeaderboardMapCount(), 1);

    EXPECT_EQ(BuiltinCall(F_Achievement_GetInfo, {Real(3)}).Real(), 0);

    BuiltinCall(F_Tarn_AchievementEvent, {Str("hello")});
    // Passes whether or not the captured line keeps its line break.
    EXPECT_TRUE(capture.Logged("Calling F_Tarn_AchievementEvent\n") || capture.Logged("Calling F_Tarn_AchievementEvent"));
}

// Through a game: the social event's handler posts again, logs in again and
// logs out while the request list is walked; the queue goes on with what it
// holds, and posts made after the logout keep failing.
class AchievementGameTest : public drawtest::GameDrawTest {
protected:
    // As the start-up sets the queue up (the registration runs once for
    // the whole test program).
    void SetUp() override
    {
        GameDrawTest::SetUp();
        SocialService_SetUserName("tester");
        AchievementQueue_Init();
        GameCenter_Init();
        AchievementQueue_SetBackOffSteps(2);
    }
};

TEST_F(AchievementGameTest, AHandlerPostsAndLogsOutDuringTheWalk)
{
    gamebuild::GameFile file;
    int create = file.AddAsm("Object_obj_social_Create_0", R"asm(
call.i achievement_login, 0
popz.v
exit.i
)asm");
    // Arguments are pushed last first: 5, then "first", makes achievement_post_score("first", 5).
    // The branch on 1002 lets the later event be printed without running the posts and the logout
    // again.
    int social = file.AddAsm("Object_obj_social_Other_70", R"asm(
push.s "id "
push.s "id"
conv.s.v
push.v builtin.$async_load
call.i ds_map_find_value, 2
call.i string, 1
add.v.s
call.i show_debug_message, 1
popz.v
push.s "id"
conv.s.v
push.v builtin.$async_load
call.i ds_map_find_value, 2
push.d 1002
set.d.v eq
bf done
push.d 5
conv.d.v
push.s "first"
conv.s.v
call.i achievement_post_score, 2
popz.v
call.i achievement_login, 0
popz.v
push.d 10
conv.d.v
push.s "dropped"
conv.s.v
call.i achievement_post, 2
popz.v
call.i achievement_logout, 0
popz.v
call.i achievement_load_progress, 0
popz.v
done:
exit.i
)asm");
    gamebuild::FileObject object;
    object.name = "obj_social";
    // Event type, event number and code index: 7 and 70 match the Other_70 in the code's name.
    object.events = {{0, 0, create}, {7, 70, social}};
    file.objects = {object};
    gamebuild::FileRoom room;
    room.name = "rm_social";
    room.instances = {{0, 0, 0, 100001}};
    ASSERT_NO_FATAL_FAILURE(Start(file, room));

    for (int i = 0; i < 8; i++) TickRunner();
    // 1002, then the achievements (1005) its handler asked for; the handler
    // queued its score but not its achievement (the second login cleared
    // the permission first). The score keeps failing after the logout.
    std::vector<std::string> ids;
    // Matches at the start of the line only, then cuts the line break: in "id 1002" the last kept
    // character is at index 6, so 7 characters remain.
    for (const std::string& line : loadertest::Lines())
        if (line.rfind("id ", 0) == 0) ids.push_back(line.substr(0, line.find_last_not_of("\n") + 1));
    EXPECT_EQ(ids, (std::vector<std::string>{"id 1002", "id 1005"}));
    ASSERT_EQ(AchievementQueue_Count(), 1);
    EXPECT_STREQ(AchievementQueue_Head()->name, "first");
    EXPECT_EQ(LoadSave_SaveFileExists("socialservice.json"), 0);  // nothing reached the service
    EXPECT_FALSE(GameCenter_IsLoggedIn());
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
}

}  // namespace
