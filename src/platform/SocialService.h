// The social service behind the Game Center glue (platform/GameCenter.h): a
// local service of our own in place of the platform's. It has one local
// player, named after the system user, who authenticates without a screen;
// the player's scores (the best per leaderboard) and achievements (the
// highest percentage each) are kept in the save area ("socialservice.json",
// one entry per player id). The file is read once a run, when first needed,
// and changes are written at most once a second and at the end
// (SocialService_Flush). Names hold at most SOCIAL_NAME_MAX bytes and a
// player at most SOCIAL_ENTRIES_MAX scores and as many achievements; a
// report beyond that is rejected (SocialService_IsRejection), and what a
// file holds beyond it is dropped when it is read. There are no other
// players: no friends and no challenges. Every request completes later, as
// the platform's would: its completion runs at the next SocialService_Tick
// (once a step, before the post queue's step). Game thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

struct json_object;

const size_t SOCIAL_NAME_MAX = 256;
const int SOCIAL_ENTRIES_MAX = 1000;

struct SocialPlayer {
    std::string playerId;
    std::string alias;
};

struct SocialScore {
    std::string playerId;
    std::string category;  // the leaderboard
    int64_t value;
    int64_t rank;  // from 1
};

struct SocialAchievement {
    std::string identifier;
    double percentComplete;
};

// A challenge as the platform describes one; times of 0 are absent.
struct SocialChallenge {
    std::string receivingPlayerId, issuingPlayerId, message;
    time_t completedDate, issuedDate;
    int state;
    bool isScore;            // a score challenge, else an achievement one
    std::string identifier;  // the achievement's identifier or the score's leaderboard
    int64_t score;
};

struct SocialPicture {
    std::vector<uint8_t> pixels;  // RGBA
    int width, height;
};

// Completions: error is empty on success, else the error's description.
typedef std::function<void(const std::string& error)> SocialDone;

bool SocialService_IsAvailable();
// The authenticated local player, or null.
const SocialPlayer* SocialService_LocalPlayer();
void SocialService_Authenticate(SocialDone done);
void SocialService_ReportScore(const std::string& category, int64_t value, SocialDone done);
void SocialService_ReportAchievement(const std::string& identifier, double percent, SocialDone done);
// Adds to the kept percentage (none kept counts 0), at most 100.
void SocialService_IncrementAchievement(const std::string& identifier, double amount, SocialDone done);
// Whether a report's error says the service can never take it (a name too
// long, too many names, a percentage that is no number), so that trying
// again is of no use.
bool SocialService_IsRejection(const std::string& error);
void SocialService_LoadAchievements(std::function<void(const std::vector<SocialAchievement>&, const std::string&)> done);
void SocialService_ResetAchievements(SocialDone done);
void SocialService_LoadFriendIds(std::function<void(const std::vector<std::string>&, const std::string&)> done);
// Every player of the ids, or an error when one is unknown.
void SocialService_LoadPlayers(const std::vector<std::string>& ids,
                               std::function<void(const std::vector<SocialPlayer>&, const std::string&)> done);
// The scores of a leaderboard whose ranks lie in location .. location +
// length - 1 (location from 1); friendsOnly keeps the local player's own.
void SocialService_LoadScores(const std::string& category, bool friendsOnly, int location, int length,
                              std::function<void(const std::vector<SocialScore>&, const std::string&)> done);
// A generated picture of the player (a player without one: no pixels).
void SocialService_LoadPhoto(const SocialPlayer& player,
                             std::function<void(const SocialPicture&, const std::string&)> done);
void SocialService_LoadChallenges(std::function<void(const std::vector<SocialChallenge>&, const std::string&)> done);
// To players the service does not know: dropped.
void SocialService_IssueChallenge(const std::string& to, const std::string& identifier, bool isScore, int64_t value,
                                  const std::string& message);
// A console line for a screen the platform would show.
void SocialService_ShowScreen(const char* what);

// Runs the completions queued before this call (those they queue wait for
// the next), then writes the changes when none were written in the last
// second.
void SocialService_Tick();
// Writes the changes not written yet (the end of the run).
void SocialService_Flush();
// The store file's text as the service takes it: an object, without what it
// could never have made (see above); null for a text that is not an object.
// The caller releases it (json_object_put).
json_object* SocialService_ParseStore(const char* text, int length);

// The picture the service makes for a player id (tests compute it too).
SocialPicture SocialService_PictureFor(const std::string& playerId);

// Tests: whether the service is there and the local player's system user
// name (empty: the real one); forgets the player and pending completions.
void SocialService_SetAvailable(bool available);
void SocialService_SetUserName(const char* name);
// The clock of the once-a-second write (Timing_GetTime unless replaced).
void SocialService_SetClock(int64_t (*now)());
// Forgets the player, the pending completions and the store read (changes
// not written are dropped).
void SocialService_Reset();
