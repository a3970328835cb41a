// The achievement built-ins: see the header.
#include "platform/Function_Achievement.h"

#include "core/Console.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "platform/AchievementQueue.h"
#include "platform/GameCenter.h"
#include "platform/SocialService.h"

// Turns script calls about achievements, scores, friends and challenges into GameCenter calls,
// mostly by unpacking arguments. Text and Int supply "" or 0 for an argument that was not passed,
// so the built-ins using them accept short lists. The three posting built-ins are stricter:
// PostArguments sets their result to 0 and lets the post go on only with two arguments of the
// right kinds and an enabled queue.
static void Real(RValue* result, double value) { RValue_SetReal(result, value); }

// The count is compared before args is touched, since there is no value to read at or past argc.
static const char* Text(RValue* args, int argc, int index) { return index < argc ? TNGetString(args, index) : ""; }
static int32_t Int(RValue* args, int argc, int index) { return index < argc ? TNGetInt32(args, index) : 0; }

BUILTIN(F_Achievement_Available) { Real(result, AchievementQueue_IsEnabled() ? 1 : 0); }
BUILTIN(F_Achievement_Login) { GameCenter_LoginAll(); }
BUILTIN(F_Achievement_Logout) { GameCenter_Logout(); }
// Being logged in is judged by whether a local player exists.
BUILTIN(F_Achievement_LoginStatus) { Real(result, SocialService_LocalPlayer() != nullptr ? 1 : 0); }

// The posting built-ins' shared checks: exactly a name and a real.
static bool PostArguments(RValue* result, int argc, RValue* args)
{
    // Set first, so the result is a real 0 on every way out, whether the post is made or refused.
    Real(result, 0);
    if (argc != 2) {
        Error_Report("Illegal argument count", 0);
        return false;
    }
    // Kinds are checked without conversion: the text "50" is refused as a value. The count check
    // above guarantees that args[1] exists.
    if (RValue_Kind(&args[0]) != KIND_STRING || RValue_Kind(&args[1]) != KIND_REAL) {
        Error_Report("Illegal argument type", 0);
        return false;
    }
    // A disabled queue drops the post without reporting an error.
    return AchievementQueue_IsEnabled();
}

BUILTIN(F_Achievement_Post)
{
    if (PostArguments(result, argc, args)) GameCenter_QueueAchievement(TNGetString(args, 0), TNGetFloat(args, 1));
}

BUILTIN(F_Achievement_Increment)
{
    if (PostArguments(result, argc, args)) GameCenter_QueueIncrement(TNGetString(args, 0), TNGetFloat(args, 1));
}

BUILTIN(F_Achievement_PostScore)
{
    // The check asks for a real, but the score goes on as a 32-bit integer, so a fraction does not
    // reach the queue.
    if (PostArguments(result, argc, args)) GameCenter_QueueScore(TNGetString(args, 0), TNGetInt32(args, 1));
}

BUILTIN(F_Tarn_AchievementEvent)
{
    Real(result, 0);
    dbg_csol->Output("Calling F_Tarn_AchievementEvent\n");
    GameCenter_Event(Text(args, argc, 0));
}

BUILTIN(F_Achievement_Show)
{
    int type = Int(args, argc, 0);
    const char* option = Text(args, argc, 1);
    GameCenter_Show(type, option, argc > 2 ? TNGetInt32(args, 2) : 0);
}

BUILTIN(F_Achievement_ShowAchievements) { GameCenter_ShowAchievements(); }
BUILTIN(F_Achievement_ShowLeaderboards) { GameCenter_ShowLeaderboards(); }
BUILTIN(F_Achievement_LoadFriends) { GameCenter_LoadFriends(); }

BUILTIN(F_Achievement_LoadLeaderboard)
{
    Real(result, 0);
    const char* leaderboard = Text(args, argc, 0);
    GameCenter_LoadLeaderboard(leaderboard, Int(args, argc, 1), Int(args, argc, 2), Int(args, argc, 3));
}

BUILTIN(F_Achievement_LoadProgress)
{
    Real(result, 0);
    GameCenter_LoadAchievements();
}

// A missing argument is passed as null here, not as the empty text that Text would give.
BUILTIN(F_Achievement_GetPic) { GameCenter_LoadPlayerPhoto(argc > 0 ? TNGetString(args, 0) : nullptr); }
BUILTIN(F_Achievement_GetInfo) { Real(result, 0); }
BUILTIN(F_Achievement_GetChallenges) { GameCenter_LoadChallenges(); }

BUILTIN(F_Achievement_SendChallenge)
{
    Real(result, 0);
    const char* to = Text(args, argc, 0);
    const char* identifier = Text(args, argc, 1);
    int value = Int(args, argc, 2);
    int type = Int(args, argc, 3);
    GameCenter_SendChallenge(to, identifier, value, type, Text(args, argc, 4));
}

BUILTIN(F_Achievement_ShowChallengeNotifications)
{
    GameCenter_SetChallengeBanners(Int(args, argc, 0), Int(args, argc, 1), Int(args, argc, 2));
}

BUILTIN(F_Achievement_Reset) { GameCenter_ResetAchievements(); }

BUILTIN(F_Achievement_MapAchievement)
{
    const char* name = Text(args, argc, 0);
    GameCenter_MapAchievement(name, Text(args, argc, 1));
}

BUILTIN(F_Achievement_MapLeaderboard)
{
    const char* name = Text(args, argc, 0);
    const char* id = Text(args, argc, 1);
    // The default is 1, which Int cannot supply because it falls back to 0.
    GameCenter_MapLeaderboard(name, id, argc > 2 ? TNGetInt32(args, 2) : 1);
}
