// The app settings: "Info.ini" beside the game file, keys of its section
// "Info" (a list is one value, its items separated by commas). A setting
// with at least one character is the answer; an empty or missing one falls
// back to section "iOS" of the game's options file once that is read, whose
// text loses one pair of enclosing double quotes. Main thread only.
#pragma once

#include <string>
#include <vector>

// Reads the settings beside the game file (none when the file is missing).
void InfoPlist_Load(const char* gameFilePath);
// Settings from a text (tests); null forgets them.
void InfoPlist_LoadFromString(const char* text);
// False when neither the settings nor the options file has the key.
bool InfoPlist_GetValue(const char* key, std::string* value);
// The settings' own value, without the fallback.
bool InfoPlist_GetOwnValue(const char* key, std::string* value);
// The numbers n below limit for which the settings or the options file have
// a key named prefix followed by n written in decimal, in ascending order.
std::vector<int> InfoPlist_NumberedKeys(const char* prefix, int limit);
