// Built-ins of other platforms that do nothing here: games are compiled once
// for every platform, so their code may name services this platform lacks.
// Each name is registered so that such a game loads; a call does nothing and
// answers a fixed value (or logs one line), so the game sees the service is
// absent. Stateless; game thread only.
#pragma once

#include "core/Builtin.h"

// Every console, live-service, matchmaking and video name: result -1.
BUILTIN(OtherPlatforms_Stub);

// Windows Phone tiles.
BUILTIN(F_WinphoneTileTitle);
BUILTIN(F_WinphoneTileCount);
BUILTIN(F_WinphoneTileBackTitle);
BUILTIN(F_WinphoneTileBackContent);
BUILTIN(F_WinphoneTileBackContentWide);
BUILTIN(F_WinphoneTileFrontImage);
BUILTIN(F_WinphoneTileFrontImageSmall);
BUILTIN(F_WinphoneTileFrontImageWide);
BUILTIN(F_WinphoneTileBackImage);
BUILTIN(F_WinphoneTileBackImageWide);
BUILTIN(F_WinphoneTileBackgroundColour);
BUILTIN(F_WinphoneTileIconImage);
BUILTIN(F_WinphoneTileSmallIconImage);
BUILTIN(F_WinphoneTileWideContent);
BUILTIN(F_WinphoneTileCycleImages);
BUILTIN(F_WinphoneTileSmallBackgroundImage);

// The older cloud-save and social services: tombcraft* answer an empty
// string, the challenge acceptance an empty string, the rest nothing.
BUILTIN(F_TombcraftStub);
BUILTIN(F_OpenfeintNothing);
BUILTIN(F_OpenfeintAcceptChallenge);
// Haptics: nothing.
BUILTIN(F_ImmersionNothing);
BUILTIN(F_ExtensionStubfuncReal);
BUILTIN(F_ExtensionStubfuncString);

// Windows 8 store-app services: every name answers 0 and logs one line.
BUILTIN(Win8_NotSupported);
void InitWin8Functions();
// Steam client services: fixed answers, nothing logged.
void InitSteamFunctions();
