// The local social service: see the header.
#include "platform/SocialService.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <json-c/json.h>

#include "core/Console.h"
#include "core/CRC.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/Timing.h"

// Keeps one player's best scores and highest achievement percentages in a JSON tree and answers
// requests through callbacks. A request that answers only captures its arguments and queues a
// closure; SocialService_Tick runs the closures on the game thread, and there they check
// authentication, change or read the tree and call done. The tree is loaded by the first closure
// that needs it and stays in s_social, which everything here shares. Changes set storeChanged,
// which leads Tick, or a direct SocialService_Flush, to write the file. Authentication has to
// complete before scores or achievements can be reported or loaded.
static const char* const STORE_FILE = "socialservice.json";
// The unit must match what s_social.clock returns, since Tick compares the two directly.
static const int64_t WRITE_INTERVAL = 1000000;  // microseconds
// SocialService_IsRejection recognises a final refusal by this prefix alone, so each error that
// must not be tried again has to begin with it.
static const char* const REJECTED = "The service does not take this report: ";

// The service's state.
struct SocialServiceState {
    // Read only by SocialService_IsAvailable; the requests themselves do not test it.
    bool available = true;
    std::string userName;  // test override
    bool authenticated = false;
    // Means something only while authenticated is true; the playerId is the key of the player's
    // entry in the store.
    SocialPlayer player;
    // Closures in the order of the requests; Tick takes the whole list at once.
    std::vector<std::function<void()>> pending;
    // The store file's contents, read once a run when first needed; changes
    // are written at most once a second (SocialService_Tick) and at the end.
    json_object* store = nullptr;
    bool storeChanged = false;
    // Tells a first write from later ones, so that the first change need not wait for the interval
    // whatever the clock reads.
    bool written = false;
    int64_t lastWrite = 0;
    int64_t (*clock)() = Timing_GetTime;
};
static SocialServiceState s_social;

// What the service keeps of the local player.
struct PlayerRecord {
    std::vector<SocialAchievement> achievements;
    std::vector<std::pair<std::string, int64_t>> bestScores;
};

// Nothing completes inside the request call itself. The closures run after the caller has
// returned, so they must capture by value, as the requests' arguments are references.
static void Later(std::function<void()> completion) { s_social.pending.push_back(std::move(completion)); }

// Tries the override, then the password database, then the USER variable, and ends with a fixed
// word, so the name is never empty. The result is a copy, because the entry of getpwuid lies in
// storage that later calls reuse.
static std::string SystemUserName()
{
    if (!s_social.userName.empty()) return s_social.userName;
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_name != nullptr && entry->pw_name[0] != '\0') return entry->pw_name;
    const char* user = getenv("USER");
    return user != nullptr && user[0] != '\0' ? user : "player";
}

// The player id: the user name in letters, digits, '-', '_' and '.' (others
// become '_'), so that it can name files.
static std::string PlayerIdFor(const std::string& user)
{
    std::string id = "L:";
    for (char c : user) {
        // Tested byte by byte, so a letter outside ASCII becomes one '_' for each of its bytes:
        // "Zoë" in UTF-8 gives "L:Zo__".
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.';
        id += plain ? c : '_';
    }
    return id;
}

// ---- The store file ----

static bool IsNumber(json_object* value)
{
    return json_object_is_type(value, json_type_double) || json_object_is_type(value, json_type_int);
}

// Keeps of one player's table the entries the service could have made:
// names within the limit, numbers (integers for scores), at most the
// limit's count of them.
static void KeepTakeable(json_object* player, const char* table, bool integers)
{
    json_object* entries = nullptr;
    if (!json_object_object_get_ex(player, table, &entries) || !json_object_is_type(entries, json_type_object)) return;
    // Names are gathered first and deleted after the loop, so the table does not change while it
    // is being walked.
    std::vector<std::string> dropped;
    int kept = 0;
    json_object_object_foreach(entries, name, value)
    {
        // kept counts accepted entries only, so bad ones use up no room: with 3 bad entries among
        // 1003, the other 1000 all stay. Past the limit the later entries go.
        bool takeable = strlen(name) <= SOCIAL_NAME_MAX && kept < SOCIAL_ENTRIES_MAX &&
                        (integers ? json_object_is_type(value, json_type_int) : IsNumber(value));
        if (takeable) kept++;
        else dropped.push_back(name);
    }
    for (const std::string& name : dropped) json_object_object_del(entries, name.c_str());
}

static void KeepTakeablePlayers(json_object* root)
{
    json_object* players = nullptr;
    if (!json_object_object_get_ex(root, "players", &players) || !json_object_is_type(players, json_type_object))
        return;
    std::vector<std::string> dropped;
    json_object_object_foreach(players, id, player)
    {
        // An entry that is no object is dropped whole, since it has no tables to filter.
        if (strlen(id) > SOCIAL_NAME_MAX || !json_object_is_type(player, json_type_object)) {
            dropped.push_back(id);
            continue;
        }
        KeepTakeable(player, "achievements", false);
        KeepTakeable(player, "scores", true);
    }
    for (const std::string& id : dropped) json_object_object_del(players, id.c_str());
}

json_object* SocialService_ParseStore(const char* text, int length)
{
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, text, length);
    json_tokener_free(tokener);
    // A text cut off in the middle also ends here, as the tokener then returns null. Releasing
    // null does nothing in json-c, so one call serves both cases.
    if (root == nullptr || !json_object_is_type(root, json_type_object)) {
        json_object_put(root);
        return nullptr;
    }
    KeepTakeablePlayers(root);
    return root;
}

// A missing file and a damaged one both give an empty object, but only the damaged one is
// reported. The next write then replaces the damaged file.
static json_object* ReadStore()
{
    int length = 0;
    char* text = (char*)LoadSave_ReadSaveFile(STORE_FILE, &length);
    json_object* root = nullptr;
    if (text != nullptr) {
        root = SocialService_ParseStore(text, length);
        MEMORY_FREE(text);
        if (root == nullptr) dbg_csol->Output("Social service: %s is damaged: started afresh\n", STORE_FILE);
    }
    return root != nullptr ? root : json_object_new_object();
}

// The state owns the tree and callers borrow it: they must not release it, and pointers into it
// end with SocialService_Reset.
static json_object* Store()
{
    if (s_social.store == nullptr) s_social.store = ReadStore();
    return s_social.store;
}

// The object under key of parent, made when missing or of another type.
static json_object* Member(json_object* parent, const char* key)
{
    json_object* member = nullptr;
    if (!json_object_object_get_ex(parent, key, &member) || !json_object_is_type(member, json_type_object)) {
        // Adding hands the new object to the parent, which also releases a value of another type
        // under that key. The result is therefore borrowed, never to be released by the caller.
        member = json_object_new_object();
        json_object_object_add(parent, key, member);
    }
    return member;
}

// Call only once authenticated, since the entry is found by the player id set then. It makes a
// missing entry and refreshes the alias, but leaves storeChanged alone, so loading by itself
// causes no write.
static json_object* PlayerObject(json_object* root)
{
    json_object* player = Member(Member(root, "players"), s_social.player.playerId.c_str());
    json_object_object_add(player, "alias", json_object_new_string(s_social.player.alias.c_str()));
    return player;
}

void SocialService_Flush()
{
    if (!s_social.storeChanged || s_social.store == nullptr) return;
    // The text belongs to the tree and lasts until the tree is next serialised or released, so it
    // is used at once and not freed.
    const char* text = json_object_to_json_string_ext(s_social.store, JSON_C_TO_STRING_PRETTY);
    if (!LoadSave_ReplaceFile(STORE_FILE, text, (int)strlen(text))) {
        dbg_csol->Output("Social service: %s could not be written\n", STORE_FILE);
    }
    s_social.storeChanged = false;
    s_social.written = true;
    s_social.lastWrite = s_social.clock();
}

// Copies the tables into plain vectors, so that callbacks get no pointers into the tree. Values of
// an unexpected type are passed over.
static PlayerRecord ReadPlayer()
{
    PlayerRecord record;
    json_object* player = PlayerObject(Store());
    json_object_object_foreach(Member(player, "achievements"), name, percent)
    {
        if (json_object_is_type(percent, json_type_double) || json_object_is_type(percent, json_type_int)) {
            record.achievements.push_back({name, json_object_get_double(percent)});
        }
    }
    json_object_object_foreach(Member(player, "scores"), board, value)
    {
        if (json_object_is_type(value, json_type_int)) record.bestScores.push_back({board, json_object_get_int64(value)});
    }
    return record;
}

bool SocialService_IsRejection(const std::string& error) { return error.rfind(REJECTED, 0) == 0; }

// Why the service can never take a report under that name into the table,
// or empty when it can.
static std::string Refusal(json_object* table, const std::string& name)
{
    if (name.size() > SOCIAL_NAME_MAX)
        return std::string(REJECTED) + "a name of more than " + std::to_string(SOCIAL_NAME_MAX) + " bytes";
    // With a null result pointer this only asks whether the name exists. A full table still takes
    // reports for names it holds: at 1000 entries a known name passes and a new one is refused.
    bool known = json_object_object_get_ex(table, name.c_str(), nullptr);
    if (!known && json_object_object_length(table) >= SOCIAL_ENTRIES_MAX)
        return std::string(REJECTED) + "more than " + std::to_string(SOCIAL_ENTRIES_MAX) + " names";
    return "";
}

// ---- Requests ----

bool SocialService_IsAvailable() { return s_social.available; }

// The pointer leads into the shared state; copy the player if it must outlast a reset or another
// authentication.
const SocialPlayer* SocialService_LocalPlayer() { return s_social.authenticated ? &s_social.player : nullptr; }

void SocialService_Authenticate(SocialDone done)
{
    // The player is filled in before done runs, so the callback can already call
    // SocialService_LocalPlayer and get a result.
    Later([done] {
        std::string user = SystemUserName();
        s_social.player.alias = user;
        s_social.player.playerId = PlayerIdFor(user);
        s_social.authenticated = true;
        done("");
    });
}

static const char* const NOT_AUTHENTICATED = "The requested operation could not be completed because local player has "
                                             "not been authenticated.";

void SocialService_ReportScore(const std::string& category, int64_t value, SocialDone done)
{
    Later([category, value, done] {
        if (!s_social.authenticated) return done(NOT_AUTHENTICATED);
        json_object* scores = Member(PlayerObject(Store()), "scores");
        std::string refusal = Refusal(scores, category);
        if (!refusal.empty()) return done(refusal);
        json_object* best = nullptr;
        // Writes when there is no usable entry or the new value is higher. With 500 kept, 450
        // changes nothing and still succeeds, while 620 replaces it. A first score is stored even
        // when it is negative.
        if (!json_object_object_get_ex(scores, category.c_str(), &best) || !json_object_is_type(best, json_type_int) ||
            json_object_get_int64(best) < value) {
            json_object_object_add(scores, category.c_str(), json_object_new_int64(value));
            s_social.storeChanged = true;
        }
        done("");
    });
}

// An achievement's new percentage from the one kept (-1 when none).
static void ReportPercent(const std::string& identifier, double amount, bool increment, SocialDone done)
{
    Later([identifier, amount, increment, done] {
        if (!s_social.authenticated) return done(NOT_AUTHENTICATED);
        json_object* achievements = Member(PlayerObject(Store()), "achievements");
        std::string refusal = Refusal(achievements, identifier);
        // Comparisons with NaN are false, so without this test std::max would keep the old value
        // and the report would be answered as a success.
        if (refusal.empty() && std::isnan(amount)) refusal = std::string(REJECTED) + "a percentage that is no number";
        if (!refusal.empty()) return done(refusal);
        json_object* known = nullptr;
        double was = json_object_object_get_ex(achievements, identifier.c_str(), &known)
                         ? json_object_get_double(known)
                         : -1;
        // Increments add up from nothing; neither form lowers what is kept.
        double reached = increment ? std::max(was, 0.0) + amount : amount;
        // The upper limit is applied last: 90 kept plus 25 reaches 115 and is stored as 100.
        double kept = std::min(100.0, std::max(was, reached));
        json_object_object_add(achievements, identifier.c_str(), json_object_new_double(kept));
        s_social.storeChanged = true;
        done("");
    });
}

void SocialService_ReportAchievement(const std::string& identifier, double percent, SocialDone done)
{
    ReportPercent(identifier, percent, false, std::move(done));
}

void SocialService_IncrementAchievement(const std::string& identifier, double amount, SocialDone done)
{
    ReportPercent(identifier, amount, true, std::move(done));
}

void SocialService_LoadAchievements(std::function<void(const std::vector<SocialAchievement>&, const std::string&)> done)
{
    Later([done] {
        if (!s_social.authenticated) return done({}, NOT_AUTHENTICATED);
        // The record is a temporary that lives until done returns, so a callback has to copy what
        // it wants to keep.
        done(ReadPlayer().achievements, "");
    });
}

void SocialService_ResetAchievements(SocialDone done)
{
    Later([done] {
        if (!s_social.authenticated) return done(NOT_AUTHENTICATED);
        // Adding under an existing key replaces the old table and releases it; the scores beside
        // it stay.
        json_object_object_add(PlayerObject(Store()), "achievements", json_object_new_object());
        s_social.storeChanged = true;
        done("");
    });
}

void SocialService_LoadFriendIds(std::function<void(const std::vector<std::string>&, const std::string&)> done)
{
    Later([done] {
        if (!s_social.authenticated) return done({}, NOT_AUTHENTICATED);
        done({}, "");
    });
}

void SocialService_LoadPlayers(const std::vector<std::string>& ids,
                               std::function<void(const std::vector<SocialPlayer>&, const std::string&)> done)
{
    Later([ids, done] {
        std::vector<SocialPlayer> players;
        for (const std::string& id : ids) {
            // One unknown id fails the whole request with an empty list, even if earlier ids
            // matched. Before authentication each id counts as unknown, but an empty list of ids
            // still succeeds.
            if (!s_social.authenticated || id != s_social.player.playerId) return done({}, "No player with the identifier " + id);
            players.push_back(s_social.player);
        }
        done(players, "");
    });
}

void SocialService_LoadScores(const std::string& category, bool friendsOnly, int location, int length,
                              std::function<void(const std::vector<SocialScore>&, const std::string&)> done)
{
    (void)friendsOnly;  // the local player is in both scopes and alone in them
    Later([category, location, length, done] {
        if (!s_social.authenticated) return done({}, NOT_AUTHENTICATED);
        std::vector<SocialScore> scores;
        // The one player holds rank 1.
        bool rankOneInRange = std::max(location, 1) == 1 && length > 0;
        for (const auto& [board, value] : ReadPlayer().bestScores) {
            if (board == category && rankOneInRange) scores.push_back({s_social.player.playerId, board, value, 1});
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
    // The same id gives the same checksum and so the same colour; its three low bytes become red,
    // green and blue.
    uint32_t colour = CRC_Calc(playerId.data(), (int64_t)playerId.size());
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            // Distances are doubled to stay in integers, because the centre lies between pixels 15
            // and 16. In row 15, x = 0 gives 31² + 1² = 962, above 900, and stays clear; x = 1
            // gives 29² + 1² = 842 and is drawn.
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
    // Only the id is copied into the closure, as player may be gone by the next tick. No
    // authentication is needed, because the picture depends on the id alone.
    std::string id = player.playerId;
    Later([id, done] { done(SocialService_PictureFor(id), ""); });
}

void SocialService_LoadChallenges(std::function<void(const std::vector<SocialChallenge>&, const std::string&)> done)
{
    Later([done] {
        if (!s_social.authenticated) return done({}, NOT_AUTHENTICATED);
        done({}, "");
    });
}

void SocialService_IssueChallenge(const std::string& to, const std::string& identifier, bool isScore, int64_t value,
                                  const std::string& message)
{
    (void)identifier, (void)isScore, (void)value, (void)message;
    dbg_csol->Output("Social service: no player %s to challenge\n", to.c_str());
}

void SocialService_ShowScreen(const char* what) { dbg_csol->Output("Social service: the %s screen\n", what); }

void SocialService_Tick()
{
    std::vector<std::function<void()>> due;
    // Swapping the list out first lets a completion queue new requests without disturbing the
    // loop.
    due.swap(s_social.pending);
    for (std::function<void()>& completion : due) completion();
    // Runs after the completions so that one write covers all their changes. After a write at
    // 5000000, a change at 5400000 stays in memory until a tick at 6000000 or later.
    if (s_social.storeChanged && (!s_social.written || s_social.clock() - s_social.lastWrite >= WRITE_INTERVAL)) SocialService_Flush();
}

// Null brings the real clock back, so the pointer can be called without a test.
void SocialService_SetClock(int64_t (*now)()) { s_social.clock = now != nullptr ? now : Timing_GetTime; }

void SocialService_SetAvailable(bool available) { s_social.available = available; }
void SocialService_SetUserName(const char* name) { s_social.userName = name != nullptr ? name : ""; }

void SocialService_Reset()
{
    s_social.available = true;
    s_social.userName.clear();
    s_social.authenticated = false;
    s_social.player = SocialPlayer();
    s_social.pending.clear();
    // Releases the whole tree; the null after it makes the next Store call read the file again.
    json_object_put(s_social.store);
    s_social.store = nullptr;
    s_social.storeChanged = s_social.written = false;
    s_social.lastWrite = 0;
    s_social.clock = Timing_GetTime;
}
