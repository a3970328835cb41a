// The local social service: see the header.
#include "host/SocialService.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <json-c/json.h>

#include "core/CRC.h"
#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"

// Plays the part of an online game service for a single local player, with scores and achievements
// kept in a JSON file. Requests do their work in a queued completion, which SocialService_Tick
// runs later, so a caller's callback never runs inside the request itself. Authentication fills in
// the player from the system's user name, and most requests answer with an error until it has run.
// A report reads the whole store, changes the player's part, writes it back and frees the tree.
// The state is plain globals without locks, so requests and ticks must come from one thread.
static const char* const STORE_FILE = "socialservice.json";

static bool g_available = true;
// Takes the place of the system's user name while it is not empty. It is read when an
// authentication completes, so a later change does not alter a player already set.
static std::string g_userName;  // test override
static bool g_authenticated;
static SocialPlayer g_player;
// Completions in the order they were requested, waiting for the next tick.
static std::vector<std::function<void()>> g_pending;

// What the service keeps of the local player.
struct PlayerRecord {
    // Holds copies, so a record stays valid after the JSON tree it was read from is freed.
    std::vector<SocialAchievement> achievements;
    std::vector<std::pair<std::string, int64_t>> bestScores;
};

static void Later(std::function<void()> completion) { g_pending.push_back(std::move(completion)); }

static std::string SystemUserName()
{
    // The sources are tried in order: the override, the password database, the USER variable and
    // at last the fixed name, so the result is never empty.
    if (!g_userName.empty()) return g_userName;
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_name != nullptr && entry->pw_name[0] != '\0') return entry->pw_name;
    const char* user = getenv("USER");
    return user != nullptr && user[0] != '\0' ? user : "player";
}

// The player id: the user name in letters, digits, '-', '_' and '.' (others
// become '_'), so that it can name files.
static std::string PlayerIdFor(const std::string& user)
{
    // The loop goes byte by byte: "my user" becomes "L:my_user", and a letter stored as two UTF-8
    // bytes becomes two underscores.
    std::string id = "L:";
    for (char c : user) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.';
        id += plain ? c : '_';
    }
    return id;
}

// ---- The store file ----

static json_object* ReadStore()
{
    // The caller owns the returned tree and must release it with json_object_put. It is always an
    // object: a missing file gives a new empty one, and a damaged file is treated the same way
    // after a message.
    int length = 0;
    char* text = (char*)LoadSave_ReadSaveFile(STORE_FILE, &length);
    json_object* root = nullptr;
    if (text != nullptr) {
        json_tokener* tokener = json_tokener_new();
        root = json_tokener_parse_ex(tokener, text, length);
        json_tokener_free(tokener);
        MEMORY_FREE(text);
        if (root == nullptr || !json_object_is_type(root, json_type_object)) {
            dbg_csol->Output("Social service: %s is damaged: started afresh\n", STORE_FILE);
            // Valid JSON of another type, such as an array, has to be released here; for a failed
            // parse root is null, which json_object_put accepts.
            json_object_put(root);
            root = nullptr;
        }
    }
    return root != nullptr ? root : json_object_new_object();
}

// The object under key of parent, made when missing or of another type.
static json_object* Member(json_object* parent, const char* key)
{
    // The result is borrowed from parent and must not be released by the caller. Adding passes
    // ownership of the new object to parent and releases a value of the wrong type that stood
    // under the key.
    json_object* member = nullptr;
    if (!json_object_object_get_ex(parent, key, &member) || !json_object_is_type(member, json_type_object)) {
        member = json_object_new_object();
        json_object_object_add(parent, key, member);
    }
    return member;
}

static json_object* PlayerObject(json_object* root)
{
    // The path is root, "players", then the player id, so records of several user names can share
    // one file. It needs g_player filled in, which is why the callers check g_authenticated first.
    json_object* player = Member(Member(root, "players"), g_player.playerId.c_str());
    // Written on each access so that the stored alias follows the current player; it reaches the
    // file only if the caller then calls WriteStore.
    json_object_object_add(player, "alias", json_object_new_string(g_player.alias.c_str()));
    return player;
}

static void WriteStore(json_object* root)
{
    // The text belongs to root, so it has to be used before root is released.
    const char* text = json_object_to_json_string_ext(root, JSON_C_TO_STRING_PRETTY);
    if (!LoadSave_ReplaceFile(STORE_FILE, text, (int)strlen(text))) {
        dbg_csol->Output("Social service: %s could not be written\n", STORE_FILE);
    }
}

static PlayerRecord ReadPlayer()
{
    // Members created on the way exist only in this tree and are dropped with it; reading never
    // writes the file.
    PlayerRecord record;
    json_object* root = ReadStore();
    json_object* player = PlayerObject(root);
    json_object_object_foreach(Member(player, "achievements"), name, percent)
    {
        // A whole number in the file parses as an integer, so both number types are accepted.
        // Entries of other types are skipped.
        if (json_object_is_type(percent, json_type_double) || json_object_is_type(percent, json_type_int)) {
            record.achievements.push_back({name, json_object_get_double(percent)});
        }
    }
    json_object_object_foreach(Member(player, "scores"), board, value)
    {
        if (json_object_is_type(value, json_type_int)) record.bestScores.push_back({board, json_object_get_int64(value)});
    }
    // Comes after both loops, because name and board point at keys inside the tree.
    json_object_put(root);
    return record;
}

// ---- Requests ----

bool SocialService_IsAvailable() { return g_available; }

// The pointer refers to the service's own record, whose contents change at the next authentication
// or reset.
const SocialPlayer* SocialService_LocalPlayer() { return g_authenticated ? &g_player : nullptr; }

void SocialService_Authenticate(SocialDone done)
{
    // The player is set when the completion runs, not at the call. SocialService_LocalPlayer
    // therefore still returns null straight after a first request.
    Later([done] {
        std::string user = SystemUserName();
        g_player.alias = user;
        g_player.playerId = PlayerIdFor(user);
        g_authenticated = true;
        done("");
    });
}

static const char* const NOT_AUTHENTICATED = "The requested operation could not be completed because local player has "
                                             "not been authenticated.";

void SocialService_ReportScore(const std::string& category, int64_t value, SocialDone done)
{
    // The arguments are captured by value, since the caller's references may be gone by the time
    // the tick runs this.
    Later([category, value, done] {
        // Checked when the completion runs, so a score reported right after an authentication
        // request, in the same frame, is accepted: the queue runs in order.
        if (!g_authenticated) return done(NOT_AUTHENTICATED);
        json_object* root = ReadStore();
        json_object* scores = Member(PlayerObject(root), "scores");
        json_object* best = nullptr;
        // Only a higher score replaces the stored one: with 500 stored, 300 leaves it and 700
        // replaces it. A missing entry, or one that is not an integer, is replaced by any value.
        if (!json_object_object_get_ex(scores, category.c_str(), &best) || !json_object_is_type(best, json_type_int) ||
            json_object_get_int64(best) < value) {
            json_object_object_add(scores, category.c_str(), json_object_new_int64(value));
        }
        WriteStore(root);
        json_object_put(root);
        done("");
    });
}

void SocialService_ReportAchievement(const std::string& identifier, double percent, SocialDone done)
{
    Later([identifier, percent, done] {
        if (!g_authenticated) return done(NOT_AUTHENTICATED);
        json_object* root = ReadStore();
        json_object* achievements = Member(PlayerObject(root), "achievements");
        json_object* known = nullptr;
        // A missing entry counts as -1, below any real percentage, so that a first report of 0 is
        // stored as 0.
        double was = json_object_object_get_ex(achievements, identifier.c_str(), &known)
                         ? json_object_get_double(known)
                         : -1;
        // Progress never goes back and stops at 100: after 40, a report of 25 keeps 40, and a
        // report of 150 stores 100.
        double kept = std::min(100.0, std::max(was, percent));
        json_object_object_add(achievements, identifier.c_str(), json_object_new_double(kept));
        WriteStore(root);
        json_object_put(root);
        done("");
    });
}

void SocialService_LoadAchievements(std::function<void(const std::vector<SocialAchievement>&, const std::string&)> done)
{
    Later([done] {
        if (!g_authenticated) return done({}, NOT_AUTHENTICATED);
        done(ReadPlayer().achievements, "");
    });
}

void SocialService_ResetAchievements(SocialDone done)
{
    Later([done] {
        if (!g_authenticated) return done(NOT_AUTHENTICATED);
        json_object* root = ReadStore();
        // Adding under an existing key replaces and releases the old object. The player's scores
        // are left as they are.
        json_object_object_add(PlayerObject(root), "achievements", json_object_new_object());
        WriteStore(root);
        json_object_put(root);
        done("");
    });
}

void SocialService_LoadFriendIds(std::function<void(const std::vector<std::string>&, const std::string&)> done)
{
    Later([done] {
        if (!g_authenticated) return done({}, NOT_AUTHENTICATED);
        // The service knows no other players, so an authenticated player gets an empty friend
        // list.
        done({}, "");
    });
}

void SocialService_LoadPlayers(const std::vector<std::string>& ids,
                               std::function<void(const std::vector<SocialPlayer>&, const std::string&)> done)
{
    Later([ids, done] {
        std::vector<SocialPlayer> players;
        for (const std::string& id : ids) {
            // One unknown id fails the whole request, and the players already collected are not
            // handed over. An empty list of ids passes without this check.
            if (!g_authenticated || id != g_player.playerId) return done({}, "No player with the identifier " + id);
            players.push_back(g_player);
        }
        done(players, "");
    });
}

void SocialService_LoadScores(const std::string& category, bool friendsOnly, int location, int length,
                              std::function<void(const std::vector<SocialScore>&, const std::string&)> done)
{
    (void)friendsOnly;  // the local player is in both scopes and alone in them
    Later([category, location, length, done] {
        if (!g_authenticated) return done({}, NOT_AUTHENTICATED);
        std::vector<SocialScore> scores;
        // The one player holds rank 1.
        bool rankOneInRange = std::max(location, 1) == 1 && length > 0;
        for (const auto& [board, value] : ReadPlayer().bestScores) {
            if (board == category && rankOneInRange) scores.push_back({g_player.playerId, board, value, 1});
        }
        done(scores, "");
    });
}

SocialPicture SocialService_PictureFor(const std::string& playerId)
{
    // A disc in a colour of the id on a clear square.
    SocialPicture picture;
    picture.width = picture.height = 32;
    picture.pixels.assign(32 * 32 * 4, 0);
    // The colour depends on the id alone, so the same player gets the same picture each time.
    uint32_t colour = CRC_Calc(playerId.data(), (int64_t)playerId.size());
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            // Doubling the coordinates puts the centre, which lies between pixels 15 and 16, at a
            // whole number. Columns 0 to 31 become -31 to 31, and the limit of 30 is a radius of
            // 15 pixels. At row 15, column 0 gives 962, over 900, and stays clear; column 1 gives
            // 842 and is drawn.
            int dx = 2 * x - 31, dy = 2 * y - 31;
            if (dx * dx + dy * dy > 30 * 30) continue;
            uint8_t* pixel = &picture.pixels[(size_t)(y * 32 + x) * 4];
            pixel[0] = (uint8_t)colour;
            pixel[1] = (uint8_t)(colour >> 8);
            pixel[2] = (uint8_t)(colour >> 16);
            pixel[3] = 255;
        }
    }
    return picture;
}

void SocialService_LoadPhoto(const SocialPlayer& player,
                             std::function<void(const SocialPicture&, const std::string&)> done)
{
    // Only the id is copied for the completion, because the reference to player may not outlive
    // the call.
    std::string id = player.playerId;
    Later([id, done] { done(SocialService_PictureFor(id), ""); });
}

void SocialService_LoadChallenges(std::function<void(const std::vector<SocialChallenge>&, const std::string&)> done)
{
    Later([done] {
        if (!g_authenticated) return done({}, NOT_AUTHENTICATED);
        done({}, "");
    });
}

void SocialService_IssueChallenge(const std::string& to, const std::string& identifier, bool isScore, int64_t value,
                                  const std::string& message)
{
    (void)identifier, (void)isScore, (void)value, (void)message;
    // Logs at once and queues nothing; this request has no callback to answer.
    dbg_csol->Output("Social service: no player %s to challenge\n", to.c_str());
}

void SocialService_ShowScreen(const char* what) { dbg_csol->Output("Social service: the %s screen\n", what); }

void SocialService_Tick()
{
    std::vector<std::function<void()>> due;
    // Swapping empties the queue before anything runs. A completion that makes a new request adds
    // to g_pending without disturbing this loop, and the new one waits for the next tick.
    due.swap(g_pending);
    for (std::function<void()>& completion : due) completion();
}

void SocialService_SetAvailable(bool available) { g_available = available; }
void SocialService_SetUserName(const char* name) { g_userName = name != nullptr ? name : ""; }

void SocialService_Reset()
{
    g_available = true;
    g_userName.clear();
    g_authenticated = false;
    g_player = SocialPlayer();
    // Waiting completions are dropped, not called, so their callers get no answer.
    g_pending.clear();
}
