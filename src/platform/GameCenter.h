// The social glue between the achievement built-ins and the social service
// (platform/SocialService.h): login and the authenticate handler, score and
// achievement reports for the post queue (platform/AchievementQueue.h), the
// loads of achievements, friends, leaderboards, player pictures and
// challenges, challenges sent, the screens, and the script-name maps. Every
// answer reaches the scripts as a social asynchronous event (subtype 70)
// whose async_load carries an "id" from 1002 to 1011, through the
// asynchronous request list. Game thread only.
#pragma once

#include <cstdint>

struct SocialChallenge;

enum SocialResultId {
    SOCIAL_OUR_INFO = 1002,
    SOCIAL_FRIENDS_INFO = 1003,
    SOCIAL_LEADERBOARD_INFO = 1004,
    SOCIAL_ACHIEVEMENT_INFO = 1005,
    SOCIAL_PIC_LOADED = 1006,
    SOCIAL_CHALLENGE_COMPLETED = 1007,
    SOCIAL_CHALLENGE_COMPLETED_BY_REMOTE = 1008,
    SOCIAL_CHALLENGE_RECEIVED = 1009,
    SOCIAL_CHALLENGE_LIST_RECEIVED = 1010,
    SOCIAL_CHALLENGE_LAUNCHED = 1011,
};

// The asynchronous event subtype of the social results.
const int SOCIAL_EVENT_SUBTYPE = 70;
// Entries of each name map.
const int GAMECENTER_MAP_SIZE = 50;

// Start-up: enables the post queue when the service is there.
void GameCenter_Init();
bool GameCenter_IsAvailable();
// The authenticated local player's id, else null.
const char* GameCenter_GetLocalPlayerId();

void GameCenter_LoginAll();
void GameCenter_Login();
void GameCenter_Logout();
void GameCenter_CheckLocalPlayer();
bool GameCenter_IsLoggedIn();
// Bit 0: achievements may be queued.
bool GameCenter_MayQueue();

// For the post queue: 1 when a report was started, else 0 (and the queue's
// state is set to failed).
int GameCenter_PostScore(int kind, const char* name, int32_t value);
int GameCenter_PostAchievement(int kind, const char* name, float percent);
// The posting built-ins' queueing: a score always, achievements only while
// they may be queued.
void GameCenter_QueueScore(const char* name, int32_t value);
void GameCenter_QueueAchievement(const char* name, float percent);
void GameCenter_QueueIncrement(const char* name, float amount);

void GameCenter_Event(const char* text);
void GameCenter_Show(int type, const char* option, int number);
void GameCenter_ShowAchievements();
void GameCenter_ShowLeaderboards();
void GameCenter_LoadAchievements();
void GameCenter_ResetAchievements();
void GameCenter_LoadFriends();
void GameCenter_LoadLeaderboard(const char* leaderboard, int minIndex, int maxIndex, int filter);
void GameCenter_LoadPlayerPhoto(const char* playerId);
void GameCenter_LoadChallenges();
void GameCenter_SendChallenge(const char* to, const char* identifier, int value, int type, const char* message);

// Banners for a received challenge, one completed by the local player and
// one completed by another; each set when its argument is above 0.
void GameCenter_SetChallengeBanners(int received, int completed, int remoteCompleted);
bool GameCenter_ChallengeBanner(int which);

// A challenge event of the platform, delivered as its result (1007, 1008,
// 1009, 1011).
void GameCenter_OnChallengeCompleted(const SocialChallenge& challenge);
void GameCenter_OnChallengeCompletedByRemote(const SocialChallenge& challenge);
void GameCenter_OnChallengeReceived(const SocialChallenge& challenge);
void GameCenter_OnChallengeLaunched(const SocialChallenge& challenge);

// The name maps: a 51st entry is not kept. Nothing reads them here: posts
// and loads use the names they are given.
void GameCenter_MapAchievement(const char* name, const char* id);
void GameCenter_MapLeaderboard(const char* name, const char* id, int type);
int GameCenter_AchievementMapCount();
int GameCenter_LeaderboardMapCount();

// Tests: the login state, friends, banners and maps as at start.
void GameCenter_Reset();
