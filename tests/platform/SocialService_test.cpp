// The local social service's store: read once a run, written at most once a
// second and at the end, and bounded (names, entries per player), also when
// a file beyond those bounds is read.
#include "platform/SocialService.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>

#include "core/TempRoots.h"
#include "host/Runner_Reset.h"

namespace {

const char* const STORE = "save/socialservice.json";

int64_t g_now;
int64_t FakeClock() { return g_now; }

struct SocialServiceTest : ::testing::Test {
    TempRoots roots;

    void SetUp() override
    {
        Runner_ResetAll();
        SocialService_SetUserName("tester");
        g_now = 10000000;
        SocialService_SetClock(FakeClock);
        SocialService_Authenticate([](const std::string&) {});
        SocialService_Tick();
    }
    void TearDown() override { Runner_ResetAll(); }

    // A score report and the step that completes it; its error.
    static std::string Score(const std::string& board, int64_t value)
    {
        std::string error = "<none>";
        SocialService_ReportScore(board, value, [&](const std::string& e) { error = e; });
        SocialService_Tick();
        return error;
    }
    std::string Stored() const { return roots.Has(STORE) ? roots.Get(STORE) : ""; }
    static bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(SocialServiceTest, ChangesAreWrittenAtMostOnceASecondAndAtTheEnd)
{
    EXPECT_EQ(Score("a", 1), "");
    EXPECT_TRUE(Holds(Stored(), "\"a\":1"));  // the first change goes at once
    g_now += 500000;
    EXPECT_EQ(Score("b", 2), "");
    EXPECT_FALSE(Holds(Stored(), "\"b\""));
    g_now += 500000;
    SocialService_Tick();
    EXPECT_TRUE(Holds(Stored(), "\"b\":2"));
    g_now += 200000;
    EXPECT_EQ(Score("c", 3), "");
    EXPECT_EQ(Score("a", 0), "");  // not better: no change
    EXPECT_FALSE(Holds(Stored(), "\"c\""));
    SocialService_Flush();
    std::string stored = Stored();
    EXPECT_TRUE(Holds(stored, "\"a\":1") && Holds(stored, "\"b\":2") && Holds(stored, "\"c\":3")) << stored;
}

// The file is read once: what is written over it meanwhile is not read
// again, and the next write holds what the service keeps.
TEST_F(SocialServiceTest, TheFileIsReadOnceARun)
{
    roots.Put(STORE, R"({"players":{"L:tester":{"scores":{"old":5}}}})");
    EXPECT_EQ(Score("new", 1), "");
    roots.Put(STORE, R"({"players":{"L:tester":{"scores":{"other":7}}}})");
    g_now += 1000000;
    EXPECT_EQ(Score("later", 2), "");
    std::string stored = Stored();
    EXPECT_TRUE(Holds(stored, "\"old\":5") && Holds(stored, "\"new\":1") && Holds(stored, "\"later\":2")) << stored;
    EXPECT_FALSE(Holds(stored, "other"));
}

// Names of more than the limit and names beyond the count are rejected (an
// error the post queue drops the post for); names already kept still take
// reports.
TEST_F(SocialServiceTest, NamesAndTheirCountAreBounded)
{
    EXPECT_EQ(Score(std::string(SOCIAL_NAME_MAX, 'x'), 1), "");
    std::string error = Score(std::string(SOCIAL_NAME_MAX + 1, 'x'), 1);
    EXPECT_TRUE(SocialService_IsRejection(error)) << error;
    for (int i = 1; i < SOCIAL_ENTRIES_MAX; i++) ASSERT_EQ(Score("board" + std::to_string(i), i), "") << i;
    error = Score("one too many", 1);
    EXPECT_TRUE(SocialService_IsRejection(error)) << error;
    EXPECT_EQ(Score("board7", 70), "");
    std::string achievementError;
    SocialService_ReportAchievement(std::string(SOCIAL_NAME_MAX + 1, 'y'), 10,
                                    [&](const std::string& e) { achievementError = e; });
    SocialService_Tick();
    EXPECT_TRUE(SocialService_IsRejection(achievementError));
    EXPECT_FALSE(SocialService_IsRejection("The requested operation could not be completed"));
}

// A file beyond the bounds (a megabyte name, more entries than a player may
// hold, a score that is no integer) keeps what the service could have made;
// the next write no longer holds the rest.
TEST_F(SocialServiceTest, AFileBeyondTheBoundsKeepsWhatTheServiceCouldMake)
{
    std::string huge(1 << 20, 'h');
    std::string scores = "\"" + huge + "\":1,\"half\":2.5";
    for (int i = 0; i < SOCIAL_ENTRIES_MAX + 50; i++) scores += ",\"s" + std::to_string(i) + "\":" + std::to_string(i);
    roots.Put(STORE, "{\"players\":{\"" + huge + "\":{},\"L:tester\":{\"achievements\":{\"" + huge +
                         "\":50,\"ok\":60},\"scores\":{" + scores + "}}}}");
    EXPECT_EQ(Score("s3", 30), "");
    SocialService_Flush();
    std::string stored = Stored();
    EXPECT_FALSE(Holds(stored, huge.substr(0, SOCIAL_NAME_MAX + 1)));
    EXPECT_FALSE(Holds(stored, "half"));
    EXPECT_TRUE(Holds(stored, "\"ok\":60")) << stored.substr(0, 200);
    EXPECT_TRUE(Holds(stored, "\"s3\":30"));
    json_object* root = SocialService_ParseStore(stored.c_str(), (int)stored.size());
    ASSERT_NE(root, nullptr);
    json_object *players, *player, *table;
    ASSERT_TRUE(json_object_object_get_ex(root, "players", &players));
    EXPECT_EQ(json_object_object_length(players), 1);
    ASSERT_TRUE(json_object_object_get_ex(players, "L:tester", &player));
    ASSERT_TRUE(json_object_object_get_ex(player, "scores", &table));
    EXPECT_EQ(json_object_object_length(table), SOCIAL_ENTRIES_MAX);
    json_object_put(root);
    EXPECT_EQ(SocialService_ParseStore("[1,2]", 5), nullptr);
}

}  // namespace
