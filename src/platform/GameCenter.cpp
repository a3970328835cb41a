// The social glue: see the header.
#include "platform/GameCenter.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/DS_Native.h"
#include "gfx/Sprite_Image.h"
#include "io/LoadSaveFOpen.h"
#include "platform/AchievementQueue.h"
#include "platform/ExtensionObjects.h"
#include "platform/SocialService.h"

// Passes requests from scripts and the post queue to the social service and turns its answers into
// asynchronous results. A load's completion copies what it found into a builder, Deliver wraps
// that in a complete request, and the map is made when the request list is processed. Reports
// return their outcome to the queue through a ticket instead. The login flags, cached friends,
// banners and name maps live in s_gc; GameCenter_CheckLocalPlayer is what sets the login flags, so
// posts are refused until it has found a player.
struct NameMapEntry {
    std::string name, id;
    int type;
};

// The glue's state.
struct GameCenterState {
    // Posts and sent challenges need this flag. GameCenter_Logout clears it but leaves
    // authenticated, which GameCenter_Login tests, as it was.
    bool loggedIn = false;
    bool authenticated = false;
    uint32_t mayQueue = 0;
    bool handlerInstalled = false;
    // Tells a list that was loaded from one never loaded: friend results report -1 while this is
    // false.
    bool haveFriends = false;
    std::vector<SocialPlayer> friends;
    // Indexed in the argument order of GameCenter_SetChallengeBanners; all are on until it is
    // called.
    bool banners[3] = {true, true, true};
    NameMapEntry achievementMap[GAMECENTER_MAP_SIZE];
    int achievementMapCount = 0;
    NameMapEntry leaderboardMap[GAMECENTER_MAP_SIZE];
    int leaderboardMapCount = 0;
};
static GameCenterState s_gc;

// ---- Delivering results ----

// A result's map maker: it stores the new map's handle (or leaves -1).
typedef std::function<void(int32_t* asyncMap)> ResultBuilder;

static int BuildResult(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncMap)
{
    (void)request;
    (*(ResultBuilder*)userData)(asyncMap);
    // The return value names the event to raise. A builder that returns early leaves asyncMap
    // untouched, and the subtype is returned all the same.
    return SOCIAL_EVENT_SUBTYPE;
}

// The builder owns what the result carries; it goes with the request, built
// or not (the list may be freed before its drain).
static void FreeResult(HTTP_REQ_CONTEXT* request)
{
    // Deleting the builder also frees the vectors and strings it captured. The pointer is cleared
    // so that a second call would delete null, which does nothing.
    delete (ResultBuilder*)request->userData;
    request->userData = nullptr;
}

// A complete request at the head of the list: its map is made in the next
// asynchronous phase.
static void Deliver(ResultBuilder builder)
{
    // The builder is moved to the heap because it runs after the caller has returned; for the same
    // reason builders must capture by value, not by reference to locals.
    HTTP_REQ_CONTEXT* request =
        new HTTP_REQ_CONTEXT(nullptr, 0, BuildResult, FreeResult, new ResultBuilder(std::move(builder)), false);
    request->status = ASYNC_STATUS_COMPLETE;
}

static int NewResultMap(int id)
{
    const DSMapPair first = {"id", (double)id, nullptr};
    return DS_MapCreateFromPairs(1, &first);
}

static std::string Key(const char* format, int index)
{
    // The format must hold a single %d: "Ach%d" with 3 gives "Ach3". Text beyond 63 characters is
    // cut. Callers use c_str() on the returned temporary, which stays valid to the end of that
    // statement.
    char key[64];
    snprintf(key, sizeof key, format, index);
    return key;
}

// ---- Login ----

bool GameCenter_IsAvailable() { return SocialService_IsAvailable(); }

// GameCenter_LoginAll reads this switch later, so without a service it logs in to the extension
// objects alone.
void GameCenter_Init() { AchievementQueue_SetEnabled(GameCenter_IsAvailable()); }

const char* GameCenter_GetLocalPlayerId()
{
    // The pointer returned leads into the service's own player record, not a copy, so it must not
    // be kept across a change of player.
    const SocialPlayer* player = SocialService_LocalPlayer();
    return player != nullptr ? player->playerId.c_str() : nullptr;
}

bool GameCenter_IsLoggedIn() { return s_gc.loggedIn; }
bool GameCenter_MayQueue() { return (s_gc.mayQueue & 1) != 0; }

// Sends a request to every extension object that serves it too; the number
// that did.
static int Broadcast(const char* selector, std::initializer_list<ExtensionValue> args = {})
{
    // The argument array lives only as long as the call's initializer list, so it is good for this
    // call and no longer.
    return ExtensionObjects_Broadcast(selector, args.begin(), (int)args.size());
}

void GameCenter_LoginAll()
{
    // Closes the queue to achievements and increments until GameCenter_CheckLocalPlayer finds a
    // player and sets bit 0 again. Scores are not held back by it.
    s_gc.mayQueue = 0;
    Broadcast("Login");
    if (AchievementQueue_IsEnabled()) GameCenter_Login();
}

static void OurInfoResult(int32_t* asyncMap)
{
    // The player is looked up when the map is made, not when the result was queued, so a change in
    // between shows here.
    const SocialPlayer* player = SocialService_LocalPlayer();
    int map = NewResultMap(SOCIAL_OUR_INFO);
    DS_MapAddString(map, "name", player != nullptr ? player->alias.c_str() : "Not logged in");
    DS_MapAddString(map, "playerid", player != nullptr ? player->playerId.c_str() : "-1");
    *asyncMap = map;
}

void GameCenter_CheckLocalPlayer()
{
    // Cached friends may belong to a previous player, so they are dropped before the new state is
    // known. The result is delivered with or without a player, and scripts can tell the two apart
    // by the playerid "-1".
    s_gc.haveFriends = false;
    s_gc.friends.clear();
    AchievementQueue_Load();
    if (SocialService_LocalPlayer() != nullptr) {
        s_gc.mayQueue |= 1;
        s_gc.authenticated = s_gc.loggedIn = true;
    } else {
        s_gc.mayQueue &= ~1u;
        s_gc.authenticated = s_gc.loggedIn = false;
    }
    Deliver(OurInfoResult);
}

void GameCenter_Login()
{
    // There are three outcomes: nothing when already authenticated or without a service, the
    // account screen when a handler was installed earlier but no player resulted, and otherwise a
    // first authentication.
    if (s_gc.authenticated || !SocialService_IsAvailable()) return;
    if (s_gc.handlerInstalled) {
        // The platform's own account screen, as its URL would open it.
        SocialService_ShowScreen("account");
        return;
    }
    // Set before the call, so that a completion run at once already finds it set.
    s_gc.handlerInstalled = true;
    SocialService_Authenticate([](const std::string& error) {
        dbg_csol->Output("setAuthenticateHandler±!!\n");
        (void)error;  // no screen to present here: either way the player is checked
        dbg_csol->Output("checkLocalPlayer\n");
        GameCenter_CheckLocalPlayer();
        dbg_csol->Output("done!\n");
    });
}

void GameCenter_Logout()
{
    s_gc.loggedIn = false;
    Broadcast("Logout");
}

// ---- Posting ----

// The outcome of the report a completion belongs to.
static SocialDone ReportDone()
{
    // The ticket is read while the report is being started. By the time the answer comes the queue
    // may be on another entry, and the captured ticket keeps the outcome with the right one.
    uint32_t ticket = AchievementQueue_CurrentTicket();
    return [ticket](const std::string& error) {
        // No error text means done. A refusal by the service is kept apart from other failures, so
        // the queue can treat the two differently.
        int state = error.empty()                         ? ACHIEVEMENT_QUEUE_DONE
                    : SocialService_IsRejection(error) ? ACHIEVEMENT_QUEUE_REJECTED
                                                       : ACHIEVEMENT_QUEUE_FAILED;
        AchievementQueue_SetStateFor(ticket, state);
    };
}

int GameCenter_PostScore(int kind, const char* name, int32_t value)
{
    // A score an extension object took still goes to the service below.
    if (Broadcast("PostScore:Score:", {ExtensionValue::Text(name), ExtensionValue::Int(value)}) > 0) {
        AchievementQueue_SetState(ACHIEVEMENT_QUEUE_DONE);
    }
    if (s_gc.loggedIn && kind == ACHIEVEMENT_POST_SCORE) {
        // ReportDone is evaluated as an argument, so the ticket is taken before the service
        // starts. The final state is then set by the completion, not here.
        SocialService_ReportScore(name, value, ReportDone());
        return 1;
    }
    AchievementQueue_SetState(ACHIEVEMENT_QUEUE_FAILED);
    return 0;
}

int GameCenter_PostAchievement(int kind, const char* name, float percent)
{
    // The local service takes increments too (they add up, to 100 at most).
    bool known = kind == ACHIEVEMENT_POST_ACHIEVEMENT || kind == ACHIEVEMENT_POST_INCREMENT;
    if (known && s_gc.loggedIn) {
        // A missing player is only logged; the report still goes out, and its completion sets the
        // state.
        if (SocialService_LocalPlayer() == nullptr) dbg_csol->Output("Non Authenticated local player\n");
        if (kind == ACHIEVEMENT_POST_INCREMENT)
            SocialService_IncrementAchievement(name, (double)percent, ReportDone());
        else
            SocialService_ReportAchievement(name, (double)percent, ReportDone());
        return 1;
    }
    AchievementQueue_SetState(ACHIEVEMENT_QUEUE_FAILED);
    return 0;
}

// The value goes by address and its type follows the kind: int32_t for a score, float for an
// achievement or increment. A mismatched pair would make the queue misread the number.
void GameCenter_QueueScore(const char* name, int32_t value) { AchievementQueue_Add(ACHIEVEMENT_POST_SCORE, name, &value); }

void GameCenter_QueueAchievement(const char* name, float percent)
{
    if (GameCenter_MayQueue()) AchievementQueue_Add(ACHIEVEMENT_POST_ACHIEVEMENT, name, &percent);
}

void GameCenter_QueueIncrement(const char* name, float amount)
{
    if (GameCenter_MayQueue()) AchievementQueue_Add(ACHIEVEMENT_POST_INCREMENT, name, &amount);
}

// ---- Events and screens ----

void GameCenter_Event(const char* text) { Broadcast("Event:", {ExtensionValue::Text(text)}); }

void GameCenter_Show(int type, const char* option, int number)
{
    Broadcast("Show:OptArg:NumArg:", {ExtensionValue::Int(type), ExtensionValue::Text(option), ExtensionValue::Int(number)});
}

void GameCenter_ShowAchievements()
{
    // Tests the service's player rather than loggedIn, so the screen can still open after
    // GameCenter_Logout while the service has a player.
    if (SocialService_LocalPlayer() != nullptr) SocialService_ShowScreen("achievements");
}

void GameCenter_ShowLeaderboards()
{
    if (SocialService_LocalPlayer() != nullptr) SocialService_ShowScreen("leaderboards");
}

// ---- Loads ----

void GameCenter_LoadAchievements()
{
    SocialService_LoadAchievements([](const std::vector<SocialAchievement>& achievements, const std::string& error) {
        // A failed load is logged and delivers nothing, so a script waiting for the event gets
        // none.
        if (!error.empty()) {
            dbg_csol->Output("Error attempting to load our achievements\n");
            return;
        }
        Deliver([achievements](int32_t* asyncMap) {
            const SocialPlayer* player = SocialService_LocalPlayer();
            // The player may have gone between the load and the making of the map; no map is made
            // then.
            if (player == nullptr) return;
            int map = NewResultMap(SOCIAL_ACHIEVEMENT_INFO);
            DS_MapAddString(map, "playerid", player->playerId.c_str());
            DS_MapAddReal(map, "numentries", (double)achievements.size());
            for (size_t i = 0; i < achievements.size(); i++) {
                DS_MapAddString(map, Key("Ach%d", (int)i).c_str(), achievements[i].identifier.c_str());
                // The cast to int drops the fraction: 66.7 percent is reported as 66, and 99.9 as
                // 99, not yet complete.
                DS_MapAddReal(map, Key("AchComp%d", (int)i).c_str(), (double)(int)achievements[i].percentComplete);
            }
            *asyncMap = map;
        });
    });
}

void GameCenter_ResetAchievements()
{
    // The outcome goes to the console only; scripts get no event for a reset.
    SocialService_ResetAchievements([](const std::string& error) {
        if (!error.empty()) dbg_csol->Output("Error resetting achievements:%s\n", error.c_str());
        else dbg_csol->Output("Achievements reset\n");
    });
}

static void FriendsResult(int32_t* asyncMap)
{
    int map = NewResultMap(SOCIAL_FRIENDS_INFO);
    // Read from s_gc when the map is made, not from a copy. If a login check clears the friends
    // first, the result says -1 and lists no one.
    DS_MapAddReal(map, "numfriends", s_gc.haveFriends ? (double)s_gc.friends.size() : -1.0);
    for (size_t i = 0; s_gc.haveFriends && i < s_gc.friends.size(); i++) {
        DS_MapAddString(map, Key("Friend%d", (int)i).c_str(), s_gc.friends[i].alias.c_str());
        DS_MapAddString(map, Key("Friendid%d", (int)i).c_str(), s_gc.friends[i].playerId.c_str());
    }
    *asyncMap = map;
}

void GameCenter_LoadFriends()
{
    Broadcast("LoadFriends");
    // Extension objects were asked above regardless; only the service's own load needs a player.
    if (SocialService_LocalPlayer() == nullptr) return;
    SocialService_LoadFriendIds([](const std::vector<std::string>& ids, const std::string& error) {
        if (!error.empty()) {
            dbg_csol->Output("Error retrieving friends list %s\n", error.c_str());
            return;
        }
        // With no friends there is no second load, no event, and the cached list stays as it was.
        if (ids.empty()) return;
        SocialService_LoadPlayers(ids, [](const std::vector<SocialPlayer>& players, const std::string& error) {
            if (!error.empty()) {
                dbg_csol->Output("Error retrieving player details: %s\n", error.c_str());
                return;
            }
            // The cache is replaced only once both loads, ids and then details, have succeeded.
            // GameCenter_LoadPlayerPhoto searches it too.
            s_gc.friends = players;
            s_gc.haveFriends = true;
            Deliver(FriendsResult);
        });
    });
}

// What a leaderboard load found: either array may be missing.
struct LeaderboardFound {
    bool haveScores, havePlayers;
    std::vector<SocialScore> scores;
    std::vector<SocialPlayer> players;
    std::string category;
};

static void DeliverLeaderboard(const LeaderboardFound& found)
{
    // The map's numentries doubles as a status: -1 when there were no scores, -2 when the players
    // do not match them in number, otherwise the count of entries that follow.
    Deliver([found](int32_t* asyncMap) {
        int map = NewResultMap(SOCIAL_LEADERBOARD_INFO);
        DS_MapAddString(map, "leaderboardid", found.category.c_str());
        if (!found.haveScores || !found.havePlayers) {
            DS_MapAddReal(map, "numentries", -1);
        } else if (found.scores.size() != found.players.size()) {
            // Entries are paired by position, so a shorter player list would put names beside the
            // wrong scores: 10 scores with 9 players gives -2 and no entries.
            DS_MapAddReal(map, "numentries", -2);
        } else {
            DS_MapAddReal(map, "numentries", (double)found.scores.size());
            for (size_t i = 0; i < found.scores.size(); i++) {
                int n = (int)i;
                DS_MapAddString(map, Key("Player%d", n).c_str(), found.players[i].alias.c_str());
                // Score and rank pass through int32_t, so a value outside that range is not kept
                // intact.
                DS_MapAddReal(map, Key("Score%d", n).c_str(), (double)(int32_t)found.scores[i].value);
                DS_MapAddReal(map, Key("Rank%d", n).c_str(), (double)(int32_t)found.scores[i].rank);
                DS_MapAddString(map, Key("Playerid%d", n).c_str(), found.scores[i].playerId.c_str());
            }
        }
        *asyncMap = map;
    });
}

void GameCenter_LoadLeaderboard(const char* leaderboard, int minIndex, int maxIndex, int filter)
{
    Broadcast("LoadLeaderboard:MinIndex:MaxIndex:Filter:",
              {ExtensionValue::Text(leaderboard), ExtensionValue::Int(minIndex), ExtensionValue::Int(maxIndex),
               ExtensionValue::Int(filter != 0)});
    // The local service keeps a board per name: the script's board is asked
    // for, over minIndex and maxIndex places from there.
    std::string category = leaderboard != nullptr ? leaderboard : "";
    // The board's name is copied into the completions, since the script's string need not outlive
    // this call. Any nonzero filter counts as true.
    SocialService_LoadScores(
        category, filter != 0, minIndex, maxIndex,
        [category](const std::vector<SocialScore>& scores, const std::string& error) {
            if (!error.empty()) {
                dbg_csol->Output("Error retrieving leaderboard: %s\n", error.c_str());
                return;
            }
            // An empty board is still answered, with numentries -1, whereas an error only reaches
            // the console.
            if (scores.empty()) return DeliverLeaderboard({false, false, {}, {}, category});
            std::vector<std::string> ids;
            // The ids keep the order of the scores, because DeliverLeaderboard matches score i
            // with player i.
            for (const SocialScore& score : scores) ids.push_back(score.playerId);
            SocialService_LoadPlayers(ids, [scores, category](const std::vector<SocialPlayer>& players,
                                                              const std::string& error) {
                if (!error.empty()) {
                    dbg_csol->Output("Error retrieving player details: %s\n", error.c_str());
                    return;
                }
                DeliverLeaderboard({true, true, scores, players, category});
            });
        });
}

static void LoadPhotoOf(const SocialPlayer& player)
{
    // The player is captured by value: the argument may refer to an entry of s_gc.friends, which a
    // login check can clear before the picture arrives.
    SocialService_LoadPhoto(player, [player](const SocialPicture& picture, const std::string& error) {
        if (!error.empty()) {
            dbg_csol->Output("Error loading pic %s\n", error.c_str());
            return;
        }
        int sprite = -1;
        // A picture without pixels is not an error: the event still comes, with spriteid -1.
        if (!picture.pixels.empty()) {
            dbg_csol->Output("Loaded pic ok \n");
            // The sprite is made here, in the completion, so it exists before the script learns
            // its index from the result.
            sprite = Sprite_AddFromPixels(picture.pixels.data(), picture.width, picture.height, 1, false, false, 0, 0);
        } else {
            dbg_csol->Output("No pic loaded\n");
        }
        std::string id = player.playerId;
        Deliver([id, sprite](int32_t* asyncMap) {
            int map = NewResultMap(SOCIAL_PIC_LOADED);
            // A player without an id gives -1 in both fields, even if a sprite was made.
            DS_MapAddString(map, "playerid", id.empty() ? "-1" : id.c_str());
            DS_MapAddReal(map, "spriteid", id.empty() ? -1 : sprite);
            *asyncMap = map;
        });
    });
}

void GameCenter_LoadPlayerPhoto(const char* playerId)
{
    if (playerId == nullptr) return;
    // A cached friend saves the lookup by id; anyone else needs their details loaded before the
    // picture.
    for (const SocialPlayer& player : s_gc.friends) {
        if (s_gc.haveFriends && player.playerId == playerId) return LoadPhotoOf(player);
    }
    std::string id = playerId;
    SocialService_LoadPlayers({id}, [id](const std::vector<SocialPlayer>& players, const std::string& error) {
        if (!error.empty()) {
            dbg_csol->Output("Error loading player info for identifier %s\n", id.c_str());
            return;
        }
        dbg_csol->Output("loaded info for %d players\n", (int)players.size());
        // One id was asked for, so the first player is the one wanted. An empty answer loads no
        // picture and raises no event.
        if (!players.empty()) LoadPhotoOf(players[0]);
    });
}

// ---- Challenges ----

static std::string DateText(time_t date)
{
    // A time of 0 stands for no date, such as a challenge not yet completed, and gives empty text
    // instead of the 1970 epoch.
    if (date == 0) return "";
    char text[128];
    tm local;
    localtime_r(&date, &local);
    // strftime returns 0 when the text does not fit and leaves the buffer undefined, so the buffer
    // is used only on success. The text is in local time and the C locale's format.
    return strftime(text, sizeof text, "%c", &local) > 0 ? text : "";
}

// The challenge's fields under prefix + their names.
static void AddChallenge(int map, const char* prefix, const SocialChallenge& challenge)
{
    // An empty prefix gives the plain name "playerid"; the prefix "Challenge0" gives
    // "Challenge0playerid", which keeps the challenges of a list apart in one map.
    auto key = [prefix](const char* name) { return std::string(prefix) + name; };
    DS_MapAddString(map, key("playerid").c_str(), challenge.receivingPlayerId.c_str());
    DS_MapAddString(map, key("issuerid").c_str(), challenge.issuingPlayerId.c_str());
    DS_MapAddString(map, key("message").c_str(), challenge.message.c_str());
    DS_MapAddString(map, key("completeddate").c_str(), DateText(challenge.completedDate).c_str());
    DS_MapAddString(map, key("issueddate").c_str(), DateText(challenge.issuedDate).c_str());
    DS_MapAddReal(map, key("state").c_str(), challenge.state);
    DS_MapAddReal(map, key("type").c_str(), challenge.isScore ? 1 : 0);
    DS_MapAddString(map, key("identifier").c_str(), challenge.identifier.c_str());
    // An achievement challenge still gets a score key, set to 0, so scripts can read every field
    // whatever the type.
    DS_MapAddReal(map, key("score").c_str(), challenge.isScore ? (double)challenge.score : 0);
}

static void DeliverChallenge(const SocialChallenge& challenge, int id)
{
    // One challenge fills the map under plain names; the id alone tells scripts which of the four
    // events happened.
    Deliver([challenge, id](int32_t* asyncMap) {
        int map = NewResultMap(id);
        AddChallenge(map, "", challenge);
        *asyncMap = map;
    });
}

void GameCenter_OnChallengeCompleted(const SocialChallenge& challenge)
{
    DeliverChallenge(challenge, SOCIAL_CHALLENGE_COMPLETED);
}

void GameCenter_OnChallengeCompletedByRemote(const SocialChallenge& challenge)
{
    DeliverChallenge(challenge, SOCIAL_CHALLENGE_COMPLETED_BY_REMOTE);
}

void GameCenter_OnChallengeReceived(const SocialChallenge& challenge)
{
    DeliverChallenge(challenge, SOCIAL_CHALLENGE_RECEIVED);
}

void GameCenter_OnChallengeLaunched(const SocialChallenge& challenge)
{
    DeliverChallenge(challenge, SOCIAL_CHALLENGE_LAUNCHED);
}

void GameCenter_LoadChallenges()
{
    SocialService_LoadChallenges([](const std::vector<SocialChallenge>& challenges, const std::string& error) {
        if (!error.empty()) {
            dbg_csol->Output("Error receiving challenges %s\n", error.c_str());
            return;
        }
        Deliver([challenges](int32_t* asyncMap) {
            int map = NewResultMap(SOCIAL_CHALLENGE_LIST_RECEIVED);
            // An empty list is delivered too, with numchallenges 0, so scripts can tell no
            // challenges from a failed load.
            DS_MapAddReal(map, "numchallenges", (double)challenges.size());
            for (size_t i = 0; i < challenges.size(); i++) {
                AddChallenge(map, Key("Challenge%d", (int)i).c_str(), challenges[i]);
            }
            *asyncMap = map;
        });
    });
}

void GameCenter_SendChallenge(const char* to, const char* identifier, int value, int type, const char* message)
{
    if (!s_gc.loggedIn) return;
    // Type 1 sends a score challenge with the given value; any other type sends an achievement
    // challenge at 100, ignoring value. Null strings become empty ones, since a std::string cannot
    // be built from null.
    SocialService_IssueChallenge(to != nullptr ? to : "", identifier != nullptr ? identifier : "", type == 1,
                                 type == 1 ? value : 100, message != nullptr ? message : "");
}

void GameCenter_SetChallengeBanners(int received, int completed, int remoteCompleted)
{
    s_gc.banners[0] = received > 0;
    s_gc.banners[1] = completed > 0;
    s_gc.banners[2] = remoteCompleted > 0;
}

// An index outside 0 to 2 answers false instead of reading past the array.
bool GameCenter_ChallengeBanner(int which) { return which >= 0 && which < 3 && s_gc.banners[which]; }

// ---- Name maps ----

static void MapName(NameMapEntry* map, int* count, const char* name, const char* id, int type)
{
    // The count is also the next free index. Names are not compared, so mapping the same name
    // twice uses two entries.
    if (*count >= GAMECENTER_MAP_SIZE) return;
    map[*count] = {name != nullptr ? name : "", id != nullptr ? id : "", type};
    (*count)++;
}

void GameCenter_MapAchievement(const char* name, const char* id)
{
    // Achievements have no type of their own; 0 fills the field they share with leaderboards.
    MapName(s_gc.achievementMap, &s_gc.achievementMapCount, name, id, 0);
}

void GameCenter_MapLeaderboard(const char* name, const char* id, int type)
{
    MapName(s_gc.leaderboardMap, &s_gc.leaderboardMapCount, name, id, type);
}

int GameCenter_AchievementMapCount() { return s_gc.achievementMapCount; }
int GameCenter_LeaderboardMapCount() { return s_gc.leaderboardMapCount; }

void GameCenter_Reset()
{
    // Clearing handlerInstalled lets the next GameCenter_Login authenticate afresh instead of
    // opening the account screen. Results already delivered stay in the request list, and the post
    // queue is not touched.
    s_gc.loggedIn = s_gc.authenticated = s_gc.handlerInstalled = s_gc.haveFriends = false;
    s_gc.mayQueue = 0;
    s_gc.friends.clear();
    s_gc.banners[0] = s_gc.banners[1] = s_gc.banners[2] = true;
    for (NameMapEntry& entry : s_gc.achievementMap) entry = NameMapEntry();
    for (NameMapEntry& entry : s_gc.leaderboardMap) entry = NameMapEntry();
    s_gc.achievementMapCount = s_gc.leaderboardMapCount = 0;
}
