// IniFile: an ini text held as a list of sections, each a list of key/value
// pairs. New sections and keys go to the head of their lists and look-ups take
// the first match, so a load and a flush reverse the order. Names compare byte
// for byte. Files are read from the save area when they exist there, else from
// the bundle, and always written to the save area. Game thread only.
#pragma once

#include <cstdint>

struct IniKey {
    IniKey* next;
    char* name;
    char* value;
};

struct IniSection {
    IniSection* next;
    IniKey* keys;
    char* name;
};

struct IniFile {
    char* name;            // file name as given; null for an ini from a string
    int32_t length;        // length of the text being parsed
    IniSection* sections;
    int32_t parsePosition;
    char* text;            // only while parsing
    int32_t line;          // line feeds and comments passed while parsing
    uint8_t dirty;         // set by every change, cleared by a flush that wrote

    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // log nonzero: read now and show the text on the debug console.
    void OpenFile(const char* fileName, int log);
    void OpenFromString(const char* source);

    IniSection* FindSection(const char* section);
    IniKey* FindKey(const char* section, const char* key);
    // The value is owned by the ini.
    const char* ReadString(const char* section, const char* key, const char* defaultValue);
    int ReadInt(const char* section, const char* key, int defaultValue);
    // The section "SYSTEM_COMMAND" with key "INI_FILE_FLUSH" and value "NOW"
    // flushes at once; nothing else under that section is stored.
    int WriteString(const char* section, const char* key, const char* value);
    int DeleteKey(const char* section, const char* key);
    int DeleteSection(const char* section);
    // The file text (the caller frees it). When dirty and named, the text is
    // written to the save area; dirty stays set when that write failed.
    char* Flush();
    // 0 when there was no text and the file is in neither root.
    int Parse();

private:
    void Clear();
    int Skip();
    IniSection* ParseSection();
    IniKey* ParseKey();
};
