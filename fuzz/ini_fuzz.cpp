// An ini text: parsed, a key of it read, changed and deleted, then written out.
#include "core/IniFile.h"
#include "core/MemoryManager.h"
#include "fuzz/FuzzTarget.h"

LC_FUZZ_TARGET(ini)
{
    std::string text = Fuzz_Text(data, size);
    IniFile ini;
    ini.OpenFromString(text.c_str());
    IniSection* section = ini.sections;
    if (section != nullptr && section->keys != nullptr) {
        // Both names are copied first, with an empty string for a null one, so the calls below
        // don't depend on entries that the deletes take away.
        std::string name = section->name ? section->name : "";
        std::string key = section->keys->name ? section->keys->name : "";
        ini.ReadString(name.c_str(), key.c_str(), "");
        ini.ReadInt(name.c_str(), key.c_str(), 0);
        ini.WriteString(name.c_str(), "fuzz", "value");
        ini.DeleteKey(name.c_str(), key.c_str());
        MEMORY_FREE(ini.Flush());
        ini.DeleteSection(name.c_str());
    }
    // Writes out what is left without the section, or the parsed text when it had no key to try.
    MEMORY_FREE(ini.Flush());
    return 0;
}
