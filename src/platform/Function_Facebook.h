// The facebook_* built-ins of the platform-service family (registered in its
// table, platform/Function_Tarn.cpp) and their
// script-side operations: ds_list permissions and ds_map parameters turned
// into texts and records for the bridge (platform/FacebookExt.h). Parameter
// values, tokens and user data never reach the console: of a parameter only
// its key is logged. Main thread only.
#pragma once

#include "core/Builtin.h"
#include "platform/FacebookExt.h"

// The map's pairs in its iteration order into *out (a new array the caller
// frees with delete[]); the map's size, also when the walk stopped early at
// a key that is not a string. 0 and no array for a negative index, a map
// that is not there or an empty one.
int Facebook_PairsFromMap(int map, FacebookPair** out);

double Facebook_Init();
double Facebook_Login(int list, int loginType);
double Facebook_GraphRequest(const char* path, const char* method, int map, int requestId);
double Facebook_Dialog(const char* dialog, int map, int requestId);
double Facebook_PostMessage(const char* name, const char* caption, const char* message, const char* picture,
                            const char* link, const char* actionName, const char* actionLink);
double Facebook_SendInvite(const char* title, const char* message, const char* picture, const char* unused,
                           int requestId);
bool Facebook_CheckPermission(const char* permission);
// -1 for a negative index, a list that is not there or an empty one.
int Facebook_RequestPermissions(int list, int publish);
const char* Facebook_UserId();
const char* Facebook_AccessToken();
double Facebook_Logout();
// The login-status buffer (32 bytes), which keeps its text when the
// extension gives none; empty at start.
const char* Facebook_Status();
void Facebook_Reset();

BUILTIN(F_FacebookInit);
BUILTIN(F_FacebookLogin);
BUILTIN(F_FacebookStatus);
BUILTIN(F_FacebookGraphRequest);
BUILTIN(F_FacebookDialog);
BUILTIN(F_FacebookLogout);
BUILTIN(F_FacebookUserId);
BUILTIN(F_FacebookAccessToken);
BUILTIN(F_FacebookLaunchOfferwall);
BUILTIN(F_FacebookPostMessage);
BUILTIN(F_FacebookSendInvite);
BUILTIN(F_FacebookCheckPermission);
BUILTIN(F_FacebookRequestReadPermissions);
BUILTIN(F_FacebookRequestPublishPermissions);
