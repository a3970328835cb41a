// The achievement built-ins of the platform-service family: login and
// logout, posts of achievements and scores through the post queue
// (platform/AchievementQueue.h), the loads, screens and challenges of the social
// glue (platform/GameCenter.h) and its name maps. Their registration is the
// family's table (platform/Function_Tarn.cpp). Game thread only.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_Achievement_Available);
BUILTIN(F_Achievement_Login);
BUILTIN(F_Achievement_Logout);
BUILTIN(F_Achievement_LoginStatus);
BUILTIN(F_Achievement_Post);
BUILTIN(F_Achievement_Increment);
BUILTIN(F_Achievement_PostScore);
BUILTIN(F_Tarn_AchievementEvent);
BUILTIN(F_Achievement_Show);
BUILTIN(F_Achievement_ShowAchievements);
BUILTIN(F_Achievement_ShowLeaderboards);
BUILTIN(F_Achievement_LoadFriends);
BUILTIN(F_Achievement_LoadLeaderboard);
BUILTIN(F_Achievement_LoadProgress);
BUILTIN(F_Achievement_GetPic);
BUILTIN(F_Achievement_GetInfo);
BUILTIN(F_Achievement_GetChallenges);
BUILTIN(F_Achievement_SendChallenge);
BUILTIN(F_Achievement_ShowChallengeNotifications);
BUILTIN(F_Achievement_Reset);
BUILTIN(F_Achievement_MapAchievement);
BUILTIN(F_Achievement_MapLeaderboard);
