// The app settings: see the header.
#include "platform/InfoPlist.h"

#include <algorithm>
#include <cstring>

#include "core/IniFile.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "load/Runner_Form.h"

// Keeps one parsed settings file in s_appSettings and answers lookups from it, with the options in
// RunnerIni.ini as the second source. Loading replaces the whole previous set, and both load
// functions end in InfoPlist_LoadFromString. Lookups copy the text out, so results outlive a
// reload.
static const char SETTINGS_FILE[] = "Info.ini";
static const char SETTINGS_SECTION[] = "Info";
// The settings read (null: none).
struct AppSettingsState {
    IniFile* settings = nullptr;
};
static AppSettingsState s_appSettings;

void InfoPlist_LoadFromString(const char* text)
{
    delete s_appSettings.settings;
    s_appSettings.settings = nullptr;
    if (text == nullptr) return;
    s_appSettings.settings = new IniFile();
    s_appSettings.settings->OpenFromString(text);
}

void InfoPlist_Load(const char* gameFilePath)
{
    // Keeps the directory with its slash: "data/game.bin" gives "data/Info.ini", and a bare file
    // name gives "Info.ini". The path must not be null.
    std::string path = gameFilePath;
    size_t cut = path.rfind('/');
    path = (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) + SETTINGS_FILE;
    int length = 0;
    char* data = (char*)LoadSave_ReadFile(path.c_str(), &length);
    if (data == nullptr) {
        InfoPlist_LoadFromString(nullptr);
        return;
    }
    // The length bounds the copy, and the string supplies the terminator that the parser's text
    // needs.
    std::string text(data, (size_t)length);
    MemoryManager_Free(data);
    InfoPlist_LoadFromString(text.c_str());
}

// An empty value still counts as found. On false, *value is untouched.
bool InfoPlist_GetOwnValue(const char* key, std::string* value)
{
    IniKey* found = s_appSettings.settings != nullptr ? s_appSettings.settings->FindKey(SETTINGS_SECTION, key) : nullptr;
    if (found == nullptr || found->value == nullptr) return false;
    *value = found->value;
    return true;
}

// The number after the prefix when the name is prefix and a decimal number
// as "%d" writes it (no sign, no leading zero), else -1.
static int NumberAfter(const char* name, const char* prefix, int limit)
{
    size_t length = strlen(prefix);
    if (strncmp(name, prefix, length) != 0) return -1;
    const char* digits = name + length;
    if (digits[0] < '0' || digits[0] > '9' || (digits[0] == '0' && digits[1] != 0)) return -1;
    long long number = 0;
    for (const char* c = digits; *c != 0; c++) {
        if (*c < '0' || *c > '9') return -1;
        number = number * 10 + (*c - '0');
        // Checking after each digit keeps the number below limit, so a long run of digits cannot
        // overflow and the cast to int loses nothing.
        if (number >= limit) return -1;
    }
    return (int)number;
}

static void AddNumbered(IniSection* section, const char* prefix, int limit, std::vector<int>* numbers)
{
    for (IniKey* key = section != nullptr ? section->keys : nullptr; key != nullptr; key = key->next) {
        int number = key->name != nullptr ? NumberAfter(key->name, prefix, limit) : -1;
        if (number >= 0) numbers->push_back(number);
    }
}

std::vector<int> InfoPlist_NumberedKeys(const char* prefix, int limit)
{
    std::vector<int> numbers;
    if (s_appSettings.settings != nullptr) AddNumbered(s_appSettings.settings->FindSection(SETTINGS_SECTION), prefix, limit, &numbers);
    if (RunnerIni.ini != nullptr) AddNumbered(RunnerIni.ini->FindSection("iOS"), prefix, limit, &numbers);
    // std::unique drops only neighbouring duplicates, so the sort must come first: 3, 1 from the
    // settings and 1 from the options give 1, 3.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

bool InfoPlist_GetValue(const char* key, std::string* value)
{
    bool own = InfoPlist_GetOwnValue(key, value);
    if (own && !value->empty()) return true;
    IniKey* option = RunnerIni.ini != nullptr ? RunnerIni.ini->FindKey("iOS", key) : nullptr;
    // An empty own value without an option to replace it still returns true, with *value empty.
    if (option == nullptr || option->value == nullptr) return own;
    std::string text = option->value;
    // The size check stops a lone quote from counting as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    *value = text;
    return true;
}
