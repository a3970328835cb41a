/*
 * Drives the Game Center layer against the social service and compares what comes back as plain
 * text maps. Calls such as a login or a load put requests on a shared global list, and the tests
 * take them off it by running each request's process callback and copying the map it built. Time
 * moves by hand: SocialService_Tick lets the service answer, and AchievementQueue_Step lets the
 * queue post. The service, queue and list are global, so the fixture resets the runner before and
 * after each test. The last part registers a recording extension class to check that requests are
 * broadcast to extension objects with their arguments.
 */
#include "platform/GameCenter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/DS_TestSupport.h"
#include "core/TempRoots.h"
#include "data/Sprite.h"
#include "host/Runner_Reset.h"
#include "io/LoadSaveFOpen.h"
#include "platform/AchievementQueue.h"
#include "platform/ExtensionCallSupport.h"
#include "platform/ExtensionObjects.h"
#include "platform/SocialService.h"

namespace {

typedef std::map<std::string, std::string> MapText;

// The entries of a map, values as text (reals with %g).
MapText Contents(int handle)
{
    MapText contents;
    CDS_Map* map = DS_GetMap(handle);
    // A handle without a map reads as empty contents, so a caller cannot tell it from a map with
    // no entries.
    if (map == nullptr) return contents;
    for (RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
        const RValue& value = map->Find(key)->value;
        char number[64];
        // %g keeps six significant digits: 1002 and 1234 come out unchanged, but 1234567 would
        // become "1.23457e+06". Keep expected numbers short. The text is formatted for string
        // values too and then dropped.
        snprintf(number, sizeof number, "%g", value.val);
        // Keys are read as strings without looking at their kind, so a map with real keys must not
        // be passed here.
        contents[key->pRefString->text] =
            RValue_Kind(&value) == KIND_STRING ? std::string(value.pRefString->text) : std::string(number);
    }
    return contents;
}

struct GameCenterTest : ::testing::Test {
    TempRoots roots;
    DSCapture capture;

    void SetUp() override
    {
        // Clears global state left by whatever ran earlier in the process; TearDown does the same
        // for whatever runs next.
        Runner_ResetAll();
        // This name is the source of "tester" and the player id "L:tester" in the expected maps.
        SocialService_SetUserName("tester");
        AchievementQueue_Init();
        GameCenter_Init();
    }
    void TearDown() override { Runner_ResetAll(); }
    // Undoes the set-up in the middle of a test, so that GameCenter_Init can run again under other
    // conditions.
    static void ResetAll()
    {
        AchievementQueue_Reset();
        GameCenter_Reset();
        SocialService_Reset();
        AsyncRequest_FreeAll();
    }
    // Logs in and throws away the login's own result, so that a later TakeResults sees just what
    // the test itself caused. One tick is enough for the service to answer.
    static void LogIn()
    {
        GameCenter_LoginAll();
        SocialService_Tick();
        TakeResults();
    }
    // The service ticks before the queue in each round, so an answer given in that tick is already
    // in place when the queue steps.
    static void Steps(int count)
    {
        for (int i = 0; i < count; i++) {
            SocialService_Tick();
            AchievementQueue_Step();
        }
    }
    // The results delivered so far, from the head of the request list, as
    // the asynchronous phase makes them: each with its event subtype.
    static std::vector<std::pair<int, MapText>> TakeResults()
    {
        std::vector<std::pair<int, MapText>> results;
        // The head is read afresh each time round, so a request added while another is being
        // processed is taken as well.
        while (AsyncRequestList != nullptr) {
            HTTP_REQ_CONTEXT* request = AsyncRequestList;
            // Unlinked before it is processed and freed, so the list never points at a deleted
            // request and the loop moves on.
            AsyncRequest_Unlink(request);
            // Stays -1 if process makes no map, in which case there is nothing to destroy below.
            int32_t map = -1;
            int subtype = request->process(request, request->userData, &map);
            // The contents are copied as text here because the map is destroyed on the next line.
            results.push_back({subtype, Contents(map)});
            if (map >= 0) DS_MapDestroy(map);
            // The cleanup callback gets the request itself, so it must run before the delete.
            if (request->cleanup != nullptr) request->cleanup(request);
            delete request;
        }
        return results;
    }
    // Counts the lines that contain the text, not its occurrences: a line holding it twice counts
    // once. The capture belongs to the fixture, so the count covers the whole test so far.
    int Logged(const std::string& line) const
    {
        int count = 0;
        for (const std::string& each : capture.lines()) count += each.find(line) != std::string::npos;
        return count;
    }
};

// A challenge of either kind carries the score 1234. The expected map of an achievement challenge
// has "0" there, which shows that the score is passed on for score challenges alone. The zero
// dates come out as empty text.
SocialChallenge Challenge(bool isScore)
{
    SocialChallenge challenge;
    challenge.receivingPlayerId = "L:tester";
    challenge.issuingPlayerId = "G:7";
    challenge.message = "beat this";
    challenge.completedDate = 0;
    challenge.issuedDate = 0;
    challenge.state = 1;
    challenge.isScore = isScore;
    challenge.identifier = isScore ? "board" : "ach";
    challenge.score = 1234;
    return challenge;
}

// Each result id with the map its event sees.
TEST_F(GameCenterTest, EachResultBuildsItsMap)
{
    // Without a login the check still reports, at once and with no tick, using the player id "-1".
    GameCenter_CheckLocalPlayer();  // before any login
    EXPECT_EQ(TakeResults(), (std::vector<std::pair<int, MapText>>{
                                 {70, {{"id", "1002"}, {"name", "Not logged in"}, {"playerid", "-1"}}}}));
    GameCenter_LoginAll();
    SocialService_Tick();
    EXPECT_EQ(TakeResults(), (std::vector<std::pair<int, MapText>>{
                                 {70, {{"id", "1002"}, {"name", "tester"}, {"playerid", "L:tester"}}}}));

    // The fraction is there on purpose: 37.9 is expected back as "37", cut off and not rounded.
    GameCenter_QueueAchievement("ach", 37.9f);
    GameCenter_QueueScore("board", 700);
    Steps(4);
    // The cases below load back this achievement and this score, so going on with a post still
    // queued would make them fail for the wrong reason.
    ASSERT_EQ(AchievementQueue_Count(), 0);

    const MapText challengeFields = {{"playerid", "L:tester"}, {"issuerid", "G:7"}, {"message", "beat this"},
                                     {"completeddate", ""},    {"issueddate", ""},  {"state", "1"}};
    // Copies the shared fields and fills in those that depend on the event id and the kind of
    // challenge.
    auto challengeMap = [&](int id, bool isScore) {
        MapText map = challengeFields;
        map["id"] = std::to_string(id);
        map["type"] = isScore ? "1" : "0";
        map["identifier"] = isScore ? "board" : "ach";
        map["score"] = isScore ? "1234" : "0";
        return map;
    };
    // The request is a plain function pointer, so its lambda can't capture anything. The ticks are
    // how many the service needs before the result is there; 0 means the call itself delivers it.
    // Leaderboards with entries take 2, those with nothing to show take 1 and report "-1" entries,
    // not "0".
    const struct {
        const char* what;
        void (*request)();
        int ticks;
        MapText map;
    } cases[] = {
        {"achievements", [] { GameCenter_LoadAchievements(); }, 1,
         {{"id", "1005"}, {"playerid", "L:tester"}, {"numentries", "1"}, {"Ach0", "ach"}, {"AchComp0", "37"}}},
        {"a leaderboard", [] { GameCenter_LoadLeaderboard("board", 1, 10, 0); }, 2,
         {{"id", "1004"},
          {"leaderboardid", "board"},
          {"numentries", "1"},
          {"Player0", "tester"},
          {"Score0", "700"},
          {"Rank0", "1"},
          {"Playerid0", "L:tester"}}},
        {"a leaderboard, friends only", [] { GameCenter_LoadLeaderboard("board", 1, 1, 1); }, 2,
         {{"id", "1004"},
          {"leaderboardid", "board"},
          {"numentries", "1"},
          {"Player0", "tester"},
          {"Score0", "700"},
          {"Rank0", "1"},
          {"Playerid0", "L:tester"}}},
        {"a leaderboard past the player's rank", [] { GameCenter_LoadLeaderboard("board", 2, 10, 0); }, 1,
         {{"id", "1004"}, {"leaderboardid", "board"}, {"numentries", "-1"}}},
        {"a leaderboard without scores", [] { GameCenter_LoadLeaderboard("other", 1, 10, 0); }, 1,
         {{"id", "1004"}, {"leaderboardid", "other"}, {"numentries", "-1"}}},
        {"challenges", [] { GameCenter_LoadChallenges(); }, 1, {{"id", "1010"}, {"numchallenges", "0"}}},
        {"completed", [] { GameCenter_OnChallengeCompleted(Challenge(false)); }, 0, challengeMap(1007, false)},
        {"completed by another", [] { GameCenter_OnChallengeCompletedByRemote(Challenge(true)); }, 0,
         challengeMap(1008, true)},
        {"received", [] { GameCenter_OnChallengeReceived(Challenge(false)); }, 0, challengeMap(1009, false)},
        {"received, a score", [] { GameCenter_OnChallengeReceived(Challenge(true)); }, 0, challengeMap(1009, true)},
        {"launched", [] { GameCenter_OnChallengeLaunched(Challenge(true)); }, 0, challengeMap(1011, true)},
    };
    // The cases share one login and one service, and each must leave the request list empty for
    // the next.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        each.request();
        for (int i = 0; i < each.ticks; i++) {
            // Checked before every tick, so a result that comes early fails too: with 2 ticks the
            // list must be empty at the start and again after the first.
            EXPECT_EQ(AsyncRequestList, nullptr) << "delivered before the service answered";
            SocialService_Tick();
        }
        EXPECT_EQ(TakeResults(), (std::vector<std::pair<int, MapText>>{{70, each.map}}));
    }

    // A picture: a new sprite of the service's image.
    GameCenter_LoadPlayerPhoto("L:tester");
    SocialService_Tick();
    SocialService_Tick();
    std::vector<std::pair<int, MapText>> picture = TakeResults();
    // Stops the test here if nothing came, since the next line reads the first element.
    ASSERT_EQ(picture.size(), 1u);
    MapText map = picture[0].second;
    EXPECT_EQ(map["id"], "1006");
    EXPECT_EQ(map["playerid"], "L:tester");
    // The sprite's number is not fixed, so it is looked up instead of compared. If the entry were
    // missing, stoi would throw on the empty text and the test would fail.
    int sprite = std::stoi(map["spriteid"]);
    ASSERT_NE(Sprite_Get(sprite), nullptr);
    EXPECT_EQ(Logged("loaded info for 1 players"), 1);
    EXPECT_EQ(Logged("Loaded pic ok"), 1);
}

// Loads that find nothing to report deliver nothing: no friends, an unknown
// player's picture, achievements while logged out of the service.
TEST_F(GameCenterTest, EmptyAndFailedLoadsDeliverNothing)
{
    // No login has been made yet, so the service refuses the achievements: the failure shows in
    // the log and not as a result.
    GameCenter_LoadAchievements();
    GameCenter_LoadFriends();
    SocialService_Tick();
    EXPECT_EQ(TakeResults().size(), 0u);
    EXPECT_EQ(Logged("Error attempting to load our achievements"), 1);

    LogIn();
    GameCenter_LoadFriends();
    GameCenter_LoadPlayerPhoto("G:stranger");
    // A null id is accepted and gives no result.
    GameCenter_LoadPlayerPhoto(nullptr);
    // One tick more than a successful picture load takes, so that a late result would still be
    // noticed.
    for (int i = 0; i < 3; i++) SocialService_Tick();
    EXPECT_EQ(TakeResults().size(), 0u);
    EXPECT_EQ(Logged("Error loading player info for identifier G:stranger"), 1);
}

// After a logout a login does not log the player in again during the run:
// achievements are not queued and queued scores keep failing.
TEST_F(GameCenterTest, ALogoutLastsTheRun)
{
    LogIn();
    GameCenter_Logout();
    EXPECT_FALSE(GameCenter_IsLoggedIn());
    // The player's id is still available after the logout, though the player no longer counts as
    // logged in.
    EXPECT_NE(GameCenter_GetLocalPlayerId(), nullptr);
    GameCenter_LoginAll();
    SocialService_Tick();
    EXPECT_FALSE(GameCenter_IsLoggedIn());
    EXPECT_FALSE(GameCenter_MayQueue());
    // The achievement is dropped at once while the score is queued, which gives the count of 1
    // below.
    GameCenter_QueueAchievement("ach", 10);
    GameCenter_QueueScore("board", 1);
    EXPECT_EQ(AchievementQueue_Count(), 1);
    // The score is tried and fails, stays in the queue, and the queue is left backing off instead
    // of losing it.
    Steps(2);
    EXPECT_EQ(AchievementQueue_Count(), 1);
    EXPECT_EQ(AchievementQueue_GetState(), ACHIEVEMENT_QUEUE_BACK_OFF);
}

TEST_F(GameCenterTest, WithoutTheServiceNothingIsQueuedOrLoggedIn)
{
    // SetUp has already initialised with the service present, so everything is reset before it is
    // made unavailable and initialised again.
    ResetAll();
    SocialService_SetAvailable(false);
    GameCenter_Init();
    EXPECT_FALSE(AchievementQueue_IsEnabled());
    GameCenter_LoginAll();
    SocialService_Tick();
    EXPECT_EQ(GameCenter_GetLocalPlayerId(), nullptr);
    // The login attempt leaves no result either, not even one that says it failed.
    EXPECT_EQ(AsyncRequestList, nullptr);
}

TEST_F(GameCenterTest, BannersAndNameMaps)
{
    // The three flags are read back by index: 0, 1, 0 gives true for index 1 alone.
    GameCenter_SetChallengeBanners(0, 1, 0);
    EXPECT_FALSE(GameCenter_ChallengeBanner(0));
    EXPECT_TRUE(GameCenter_ChallengeBanner(1));
    EXPECT_FALSE(GameCenter_ChallengeBanner(2));
    // One call more than the tables hold: the 51st leaves the count at 50. The same name is used
    // each time, so repeated names take an entry each.
    for (int i = 0; i < 51; i++) {
        GameCenter_MapAchievement("name", "id");
        GameCenter_MapLeaderboard("name", "id", 1);
    }
    EXPECT_EQ(GameCenter_AchievementMapCount(), 50);
    EXPECT_EQ(GameCenter_LeaderboardMapCount(), 50);
}

TEST_F(GameCenterTest, ScreensAreConsoleLinesForTheAuthenticatedPlayer)
{
    // Before the login the request is ignored without a line in the log.
    GameCenter_ShowAchievements();
    EXPECT_EQ(Logged("Social service:"), 0);
    LogIn();
    GameCenter_ShowAchievements();
    GameCenter_ShowLeaderboards();
    EXPECT_EQ(Logged("Social service: the achievements screen"), 1);
    EXPECT_EQ(Logged("Social service: the leaderboards screen"), 1);
    GameCenter_ResetAchievements();
    // The reset is confirmed once the service has answered, hence the tick.
    SocialService_Tick();
    EXPECT_EQ(Logged("Achievements reset"), 1);
}

// An extension class that serves the social requests: each call recorded
// with its arguments.
std::vector<std::string>& Served()
{
    // Shared by every Serve function, which has no access to the fixture. It outlives a test, so a
    // test must clear it before use.
    static std::vector<std::string> served;
    return served;
}

// One function per selector, because the method table holds plain function pointers. The selector
// comes in as the address of a named constant, since a string literal can't be a template
// argument. N is how many arguments are read and must match the method's signature.
template <const char* const* Selector, int N>
void Serve(void*, const ExtensionValue* args, ExtensionValue*)
{
    std::string line = *Selector;
    for (int k = 0; k < N; k++) {
        const ExtensionValue& v = args[k];
        // Arguments are set off by spaces and written by their type letter, so
        // "Show:OptArg:NumArg:" with 2, "board" and 7 becomes "Show:OptArg:NumArg: 2 board 7".
        line += " ";
        if (v.type == 'i') line += std::to_string(v.i);
        if (v.type == '*') line += v.text != nullptr ? v.text : "(null)";
        if (v.type == '@') line += v.object != nullptr ? v.object->text : "(nil)";
    }
    Served().push_back(line);
}

const char* const LOGIN = "Login";
const char* const LOGOUT = "Logout";
const char* const POST_SCORE = "PostScore:Score:";
const char* const EVENT = "Event:";
const char* const SHOW = "Show:OptArg:NumArg:";
const char* const LOAD_FRIENDS = "LoadFriends";
const char* const LOAD_LEADERBOARD = "LoadLeaderboard:MinIndex:MaxIndex:Filter:";
// The instance is a dummy int, as the methods ignore it; FreeServer must cast back to the same
// type to delete it.
void* MakeServer() { return new int(0); }
void FreeServer(void* self) { delete (int*)self; }
// The letters after the first in each signature are the arguments, and their number must equal the
// N given to Serve: "v*iii" has four, so Serve reads 4.
const ExtensionMethod SERVER_METHODS[] = {
    {LOGIN, "v", Serve<&LOGIN, 0>},
    {LOGOUT, "v", Serve<&LOGOUT, 0>},
    {POST_SCORE, "v@i", Serve<&POST_SCORE, 2>},
    {EVENT, "v*", Serve<&EVENT, 1>},
    {SHOW, "vi*i", Serve<&SHOW, 3>},
    {LOAD_FRIENDS, "v", Serve<&LOAD_FRIENDS, 0>},
    {LOAD_LEADERBOARD, "v*iii", Serve<&LOAD_LEADERBOARD, 4>},
};
const ExtensionClass SERVER_CLASS = {"SocialServer", nullptr, MakeServer, FreeServer, SERVER_METHODS,
                                     (int)(sizeof SERVER_METHODS / sizeof SERVER_METHODS[0])};

// The requests go to the extension objects too, with their arguments; a
// score an object took leaves the post done until the service answers, and
// one posted while logged out still fails, so the queue tries it again.
TEST_F(GameCenterTest, RequestsAreBroadcastToTheExtensionObjects)
{
    // The class is registered before it is set up by name.
    ExtensionClass_Register(&SERVER_CLASS);
    exttest::SetupClasses({"SocialServer"});
    Served().clear();
    GameCenter_LoginAll();
    GameCenter_Event("level 3");
    GameCenter_Show(2, "board", 7);
    GameCenter_LoadFriends();
    // The last argument is 5 here but is expected as 1 in the recorded call: the filter reaches
    // the objects as a flag.
    GameCenter_LoadLeaderboard("board", 1, 10, 5);
    // No tick has followed the login, so the post fails, yet the object has been given the score,
    // as the recorded list shows.
    EXPECT_EQ(GameCenter_PostScore(ACHIEVEMENT_POST_SCORE, "board", 1234), 0);  // not logged in yet
    EXPECT_EQ(AchievementQueue_GetState(), ACHIEVEMENT_QUEUE_FAILED);
    GameCenter_Logout();
    // Compared as a whole, so the order of the calls and the absence of extra ones are checked
    // too.
    EXPECT_EQ(Served(), (std::vector<std::string>{"Login", "Event: level 3", "Show:OptArg:NumArg: 2 board 7",
                                                   "LoadFriends", "LoadLeaderboard:MinIndex:MaxIndex:Filter: board 1 10 1",
                                                   "PostScore:Score: board 1234", "Logout"}));
    // The objects go before their class is unregistered, as the class holds the function that
    // frees them.
    ExtensionObjects_Reset();
    InfoPlist_LoadFromString(nullptr);
    ExtensionClass_Unregister("SocialServer");
}

}  // namespace
