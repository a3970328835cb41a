// IniFile parser and writer. The parser walks the text with one position and
// checks it against the length before every access; malformed lines never
// stop it (they are skipped or dropped), only a "[" without "]" ends it.
#include "core/IniFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"

// Loads an ini text into linked lists of sections and keys, serves look-ups and edits on those
// lists, and turns them back into text. Parse takes the text already held, or loads the named
// file, and frees it once the lists are built. Skip, ParseSection and ParseKey share
// parsePosition, each leaving it where the next one must go on. Edits touch the lists alone and
// set dirty; Flush is the step that writes a file, and just for a dirty ini with a name. Each
// OpenFile or OpenFromString first drops everything held before.
enum SkipPassed { PASSED_LINE = 1, PASSED_COMMENT = 2 };

// No terminator is written here: the extra byte has to come zeroed from the allocation, which the
// last argument asks for. Other code runs strlen and strcmp on these copies.
static char* CopyText(const char* text, size_t length)
{
    char* copy = (char*)MemoryManager_Alloc(length + 1, __FILE__, __LINE__, true);
    if (copy && length) memcpy(copy, text, length);
    return copy;
}

static char* CopyText(const char* text) { return CopyText(text, strlen(text)); }

// Characters cut from the end of a key name, so "a = 1" and "a;=1" both give the name "a".
static bool IsNameTail(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == ';';
}

static bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Null matches nothing, not even another null, so a look-up with a null name finds no entry.
static bool Same(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

static void FreeKey(IniKey* key)
{
    MemoryManager_Free(key->name);
    MemoryManager_Free(key->value);
    delete key;
}

// The section must already be out of the list, or its successor saved, because its next link is
// gone afterwards.
static void FreeSection(IniSection* section)
{
    while (section->keys) {
        IniKey* next = section->keys->next;
        FreeKey(section->keys);
        section->keys = next;
    }
    MemoryManager_Free(section->name);
    delete section;
}

IniFile::IniFile()
    : name(nullptr), length(0), sections(nullptr), parsePosition(0), text(nullptr), line(0), dirty(0)
{
}

IniFile::~IniFile() { Clear(); }

void IniFile::Clear()
{
    while (sections) {
        IniSection* next = sections->next;
        FreeSection(sections);
        sections = next;
    }
    MemoryManager_Free(name);
    MemoryManager_Free(text);
    name = nullptr;
    text = nullptr;
    length = 0;
    parsePosition = 0;
    line = 0;
    dirty = 0;
}

// Reads the named file (save area, else bundle) as a zero-terminated text.
static char* LoadText(const char* fileName, int32_t* length)
{
    int size = 0;
    char* block = (char*)LoadSave_ReadSaveOrBundleFile(fileName, &size);
    if (block == nullptr) return nullptr;
    char* result = CopyText(block, (size_t)size);
    MemoryManager_Free(block);
    *length = size;
    return result;
}

// Clear runs before the copy, so fileName must not point into this ini's own memory. The name is
// kept even when no file is found, which lets a later flush create it.
void IniFile::OpenFile(const char* fileName, int log)
{
    Clear();
    name = fileName ? CopyText(fileName) : nullptr;
    if (log && name) {
        text = LoadText(name, &length);
        if (text) dbg_csol->Output("%s file contents: %s\n", name, text);
    }
    Parse();
}

// With no name set, Flush returns the text but writes no file. A null source, or one too long for
// the 32-bit length, is parsed as empty text.
void IniFile::OpenFromString(const char* source)
{
    Clear();
    const char* from = source ? source : "";
    size_t size = strlen(from);
    if (size > INT32_MAX) size = 0;
    text = CopyText(from, size);
    length = (int32_t)size;
    Parse();
}

// Moves over blanks, line feeds and comments. The result tells ParseKey whether a line feed or
// comment was crossed; tabs, spaces and carriage returns alone give 0.
int IniFile::Skip()
{
    int passed = 0;
    while (parsePosition < length) {
        char c = text[parsePosition];
        if (c == '\n') {
            line++;
            passed |= PASSED_LINE;
            parsePosition++;
        } else if (c == '\t' || c == '\r' || c == ' ') {
            parsePosition++;
        } else if (c == ';' || c == '#') {
            while (parsePosition < length && !IsLineEnd(text[parsePosition])) parsePosition++;
            if (parsePosition < length) {
                // Takes "\r\n" after a comment as one line end; otherwise the line feed would be
                // counted a second time.
                bool carriage = text[parsePosition] == '\r';
                parsePosition++;
                if (carriage && parsePosition < length && text[parsePosition] == '\n') parsePosition++;
            }
            line++;
            passed |= PASSED_COMMENT;
        } else {
            break;
        }
    }
    return passed;
}

// Drops whatever stands before the next "[", so keys ahead of the first section are lost. The name
// is kept as written, blanks included.
IniSection* IniFile::ParseSection()
{
    Skip();
    while (parsePosition < length && text[parsePosition] != '[') parsePosition++;
    if (parsePosition >= length) return nullptr;
    int32_t start = parsePosition + 1;
    int32_t end = start;
    while (end < length && text[end] != ']') end++;
    if (end >= length) {
        parsePosition = length;
        return nullptr;
    }
    IniSection* section = new IniSection{nullptr, nullptr, CopyText(text + start, (size_t)(end - start))};
    parsePosition = end + 1;
    return section;
}

IniKey* IniFile::ParseKey()
{
    Skip();
    // The position stays on the "[", which is how Parse knows to open a new section.
    if (parsePosition >= length || text[parsePosition] == '[') return nullptr;
    int32_t start = parsePosition;
    int32_t equals = start;
    while (equals < length && text[equals] != '=') equals++;
    if (equals >= length) {
        parsePosition = length;
        return nullptr;
    }
    int32_t nameEnd = equals;
    while (nameEnd > start && IsNameTail(text[nameEnd - 1])) nameEnd--;
    parsePosition = equals + 1;
    // "k=" with nothing before the line end (or only a comment) is no key.
    if (Skip() != 0) return nullptr;

    // At the very end of the text, "k=" passes the check above and becomes a key with an empty
    // value.
    int32_t valueStart = parsePosition;
    int32_t valueEnd = parsePosition;
    if (parsePosition < length) {
        char quote = text[parsePosition];
        if (quote == '"' || quote == '\'') {
            valueStart = parsePosition + 1;
            int32_t lineEnd = valueStart;
            while (lineEnd < length && !IsLineEnd(text[lineEnd])) lineEnd++;
            // The value runs to the last quote on its line when only blanks
            // follow it, so values that hold the quote survive a round trip;
            // otherwise (a comment after the value) to the first quote.
            int32_t last = lineEnd - 1;
            while (last >= valueStart && (text[last] == ' ' || text[last] == '\t')) last--;
            // For "a"b" the line ends in the quote and the value is a"b. For "a" ; x it does not,
            // so the first closing quote ends the value, giving a. With no closing quote the value
            // runs to the line end.
            if (last >= valueStart && text[last] == quote) {
                valueEnd = last;
            } else {
                valueEnd = valueStart;
                while (valueEnd < lineEnd && text[valueEnd] != quote) valueEnd++;
            }
            parsePosition = lineEnd;
        } else {
            // Unquoted values stop at a comment mark: 1 ; one yields "1 ", trimmed below to "1".
            // Only quoted values can hold "#" or ";".
            while (valueEnd < length && !IsLineEnd(text[valueEnd]) && text[valueEnd] != '#' &&
                   text[valueEnd] != ';')
                valueEnd++;
            parsePosition = valueEnd;
        }
    }
    while (valueEnd > valueStart && (text[valueEnd - 1] == ' ' || text[valueEnd - 1] == '\t')) valueEnd--;
    return new IniKey{nullptr, CopyText(text + start, (size_t)(nameEnd - start)),
                      CopyText(text + valueStart, (size_t)(valueEnd - valueStart))};
}

int IniFile::Parse()
{
    if (text == nullptr) {
        text = name ? LoadText(name, &length) : nullptr;
        if (text == nullptr) {
            length = 0;
            return 0;
        }
    }
    parsePosition = 0;
    line = 0;
    // Left in place, the byte order mark would stop Skip, and the search for "[" could then find
    // one inside a leading comment.
    if (length > 2 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) parsePosition = 3;

    IniSection* current = ParseSection();
    if (current) {
        current->next = sections;
        sections = current;
    }
    while (current) {
        IniKey* key = ParseKey();
        if (key) {
            // Head insertion makes the last duplicate win: after a=1 and a=2, a look-up finds 2.
            key->next = current->keys;
            current->keys = key;
            continue;
        }
        // A null key has three causes: the end of the text, a new section, or a dropped "k=". The
        // last has already moved past its "=", so the loop just tries again.
        if (parsePosition >= length) break;
        if (text[parsePosition] == '[') {
            current = ParseSection();
            if (current) {
                current->next = sections;
                sections = current;
            }
        }
    }
    MemoryManager_Free(text);
    text = nullptr;
    return 1;
}

IniSection* IniFile::FindSection(const char* section)
{
    for (IniSection* s = sections; s; s = s->next)
        if (Same(s->name, section)) return s;
    return nullptr;
}

// Searches only the first section of that name. After [s] x=1 and a second [s] y=2, the later
// section is in front and x is not found.
IniKey* IniFile::FindKey(const char* section, const char* key)
{
    IniSection* s = FindSection(section);
    if (s == nullptr) return nullptr;
    for (IniKey* k = s->keys; k; k = k->next)
        if (Same(k->name, key)) return k;
    return nullptr;
}

// The returned pointer lasts until the key is rewritten or deleted, or the ini is cleared.
const char* IniFile::ReadString(const char* section, const char* key, const char* defaultValue)
{
    IniKey* k = FindKey(section, key);
    return k ? k->value : defaultValue;
}

// The default serves only a missing key: "12px" reads as 12 and "abc" as 0. Numbers beyond the int
// range are clamped to its ends.
int IniFile::ReadInt(const char* section, const char* key, int defaultValue)
{
    IniKey* k = FindKey(section, key);
    if (k == nullptr) return defaultValue;
    long value = strtol(k->value, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return (int)value;
}

int IniFile::WriteString(const char* section, const char* key, const char* value)
{
    // Set ahead of the command test, so a flush command writes a named ini even when nothing has
    // changed.
    dirty = 1;
    if (Same(section, "SYSTEM_COMMAND")) {
        if (Same(key, "INI_FILE_FLUSH") && Same(value, "NOW")) MemoryManager_Free(Flush());
        return 1;
    }
    if (section == nullptr || key == nullptr) return 0;
    IniSection* s = FindSection(section);
    if (s == nullptr) {
        s = new IniSection{sections, nullptr, CopyText(section)};
        sections = s;
    }
    IniKey* k = nullptr;
    for (IniKey* candidate = s->keys; candidate && !k; candidate = candidate->next)
        if (Same(candidate->name, key)) k = candidate;
    if (k == nullptr) {
        k = new IniKey{s->keys, CopyText(key), nullptr};
        s->keys = k;
    }
    // The old text is freed before the new one is copied, so value must not be the pointer
    // ReadString gave for this key.
    MemoryManager_Free(k->value);
    k->value = CopyText(value ? value : "");
    return 1;
}

int IniFile::DeleteKey(const char* section, const char* key)
{
    IniSection* s = FindSection(section);
    if (s == nullptr) return 0;
    // Walking the links rather than the nodes lets the first key be unlinked like the others. Only
    // the first match goes, so an older duplicate becomes visible again.
    for (IniKey** link = &s->keys; *link; link = &(*link)->next) {
        if (Same((*link)->name, key)) {
            IniKey* found = *link;
            *link = found->next;
            FreeKey(found);
            dirty = 1;
            return 1;
        }
    }
    return 0;
}

int IniFile::DeleteSection(const char* section)
{
    for (IniSection** link = &sections; *link; link = &(*link)->next) {
        if (Same((*link)->name, section)) {
            IniSection* found = *link;
            *link = found->next;
            FreeSection(found);
            dirty = 1;
            return 1;
        }
    }
    return 0;
}

char* IniFile::Flush()
{
    size_t size = 0;
    // Must match the writing loop below byte for byte: "[", "]" and "\r\n" make 4, and the equals
    // sign, two quotes and "\r\n" make 5. Section s with k=v needs 5 + 7 = 12.
    for (IniSection* s = sections; s; s = s->next) {
        size += strlen(s->name) + 4;
        for (IniKey* k = s->keys; k; k = k->next) size += strlen(k->name) + strlen(k->value) + 5;
    }
    char* result = (char*)MemoryManager_Alloc(size + 1, __FILE__, __LINE__, true);
    if (result == nullptr) return nullptr;
    char* out = result;
    auto put = [&out](const char* part) {
        size_t n = strlen(part);
        memcpy(out, part, n);
        out += n;
    };
    for (IniSection* s = sections; s; s = s->next) {
        put("[");
        put(s->name);
        put("]\r\n");
        for (IniKey* k = s->keys; k; k = k->next) {
            put(k->name);
            put("=\"");
            put(k->value);
            put("\"\r\n");
        }
    }
    // The text is returned whether or not the write succeeds; only dirty shows a failure.
    if (dirty && name) {
        // Dirty stays set when the file could not be written whole.
        if (size <= INT32_MAX && LoadSave_WriteFile(name, result, (int)size)) dirty = 0;
    } else {
        dirty = 0;
    }
    return result;
}
