// The platform-service built-ins of this platform that are not device
// information or social services: virtual keys, opening URLs, the rating
// prompt, the advertising calls (which only forward to the application's ad
// hooks, and the ad event to the game's extension classes), analytics (sent
// nowhere), cloud saving (absent: the calls are dropped), the player-app
// calls, the application-surface switches, the release-mode switch and the
// one-step pause signal. Game thread only.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_VirtualKeyAdd);
BUILTIN(F_VirtualKeyDelete);
BUILTIN(F_VirtualKeyShow);
BUILTIN(F_VirtualKeyHide);

BUILTIN(F_UrlOpen);
BUILTIN(F_UrlOpenExt);
BUILTIN(F_UrlOpenFull);
BUILTIN(F_UrlGetDomain);
BUILTIN(F_ShopLeaveRating);

BUILTIN(F_AdsEnable);
BUILTIN(F_TarnEnableAds);
BUILTIN(F_AdsDisable);
BUILTIN(F_TarnDisableAds);
BUILTIN(F_AdsMove);
BUILTIN(F_AdsEvent);
BUILTIN(F_AdsEventPreload);
BUILTIN(F_AdsGetDisplayWidth);
BUILTIN(F_AdsGetDisplayHeight);
BUILTIN(F_AdsSetup);
BUILTIN(F_AdsZero);     // interstitial and engagement queries: 0
BUILTIN(F_AdsNothing);  // the reward callback, engagement launch, clickables

BUILTIN(F_AnalyticsEvent);
BUILTIN(F_AnalyticsEventExt);

BUILTIN(F_CloudFileSave);
BUILTIN(F_CloudStringSave);
BUILTIN(F_CloudSynchronise);

BUILTIN(F_TngPlayerRun);
BUILTIN(F_TngPlayerRestarted);
BUILTIN(F_TngPlayerLaunchArgs);

BUILTIN(F_ApplicationSurfaceDrawEnable);
BUILTIN(F_ApplicationSurfaceEnable);
BUILTIN(F_ApplicationSurfaceIsEnabled);
BUILTIN(F_ApplicationGetPosition);
BUILTIN(F_LclReleaseMode);
BUILTIN(F_OsIsPaused);
// The video action: the splash settings for a full-screen or windowed
// video, then the video (which shows nothing here).
BUILTIN(F_ActionShowVideo);

// The rating prompt: a question with the text ("#" as line breaks); the URL
// is kept until the accept button opens it.
void ShowRatingAlert(const char* text, const char* acceptTitle, const char* declineTitle, const char* url);
// The URL the rating prompt's accept button opens (null: none).
const char* PlatformFunctions_RatingURL();

// The player app's state: the arguments file of the game asked to run next
// (null until tng_player_run), kept with the first game's path.
const char* PlatformFunctions_PlayerArgumentsPath();

// Frees what the built-ins keep (tests, game end).
void PlatformFunctions_Reset();
