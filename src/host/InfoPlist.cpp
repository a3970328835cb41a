// The app settings: see the header.
#include "host/InfoPlist.h"

#include "core/IniFile.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "load/Runner_Form.h"

// Looks up app settings by key, first in an ini file beside the game file and then in the runner's
// own options. Loading replaces g_settings as a whole; until a load succeeds, only the options can
// answer.
static const char SETTINGS_FILE[] = "Info.ini";
static const char SETTINGS_SECTION[] = "Info";
static IniFile* g_settings;

void InfoPlist_LoadFromString(const char* text)
{
    delete g_settings;
    g_settings = nullptr;
    if (text == nullptr) return;
    g_settings = new IniFile();
    g_settings->OpenFromString(text);
}

void InfoPlist_Load(const char* gameFilePath)
{
    std::string path = gameFilePath;
    size_t cut = path.rfind('/');
    // The path data/game.bin becomes data/Info.ini; a path without a slash becomes plain Info.ini.
    path = (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) + SETTINGS_FILE;
    int length = 0;
    char* data = (char*)LoadSave_ReadFile(path.c_str(), &length);
    if (data == nullptr) {
        InfoPlist_LoadFromString(nullptr);
        return;
    }
    std::string text(data, (size_t)length);
    MemoryManager_Free(data);
    InfoPlist_LoadFromString(text.c_str());
}

bool InfoPlist_GetOwnValue(const char* key, std::string* value)
{
    IniKey* found = g_settings != nullptr ? g_settings->FindKey(SETTINGS_SECTION, key) : nullptr;
    // On a miss the caller's string is left untouched.
    if (found == nullptr || found->value == nullptr) return false;
    *value = found->value;
    return true;
}

bool InfoPlist_GetValue(const char* key, std::string* value)
{
    bool own = InfoPlist_GetOwnValue(key, value);
    // An empty own value gives way to the options, but still counts as found if they have none.
    if (own && !value->empty()) return true;
    IniKey* option = RunnerIni.ini != nullptr ? RunnerIni.ini->FindKey("iOS", key) : nullptr;
    if (option == nullptr || option->value == nullptr) return own;
    std::string text = option->value;
    // One surrounding pair of quotes is dropped; a lone quote character is kept, being shorter
    // than 2.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    *value = text;
    return true;
}
