// Map storage, look-ups, iteration and the two text forms.
#include "core/CDS_Map.h"

#include <atomic>
#include <string>

#include "core/CStream.h"
#include "core/DS_Core.h"
#include "core/DS_Nested.h"
#include "core/MemoryManager.h"

// Stores key and value pairs as heap entries in a hash map that owns them. Add, Set, Replace and
// Delete go through a hashed look-up, while FindNext and FindPrevious locate their key by walking
// the entries in iteration order. Nested structures are destroyed only by Clear, which the
// destructor also runs; other ways of dropping an entry just release its two values. Both text
// readers build all their data aside and replace the entries at the end, so damaged text changes
// nothing.
MapEntry::MapEntry()
{
    key.v64 = 0;
    key.flags = 0;
    key.kind = KIND_UNDEFINED;
    // Copying the bits is enough, as an undefined value holds no reference.
    value = key;
}

MapEntry::~MapEntry()
{
    // The mark is stripped from both halves before release. Whoever wants a nested structure
    // destroyed must do it before deleting the entry.
    key.kind &= KIND_MASK;
    RValue_Release(&key);
    value.kind &= KIND_MASK;
    RValue_Release(&value);
}

// Store replies are built on the store's thread.
static std::atomic<uint64_t> g_lastSerial;

// fetch_add returns the number before the addition, so the first map gets 1 and the next 2.
// Relaxed order is enough because only uniqueness matters. A bucket count of 0 becomes 4096, and
// 2000000 becomes 1048576.
CDS_Map::CDS_Map(int bucketCount) : serial(g_lastSerial.fetch_add(1, std::memory_order_relaxed) + 1)
{
    if (bucketCount < 1) bucketCount = DS_MAP_DEFAULT_BUCKETS;
    if (bucketCount > DS_MAP_MAX_BUCKETS) bucketCount = DS_MAP_MAX_BUCKETS;
    map = new HashMap<MapEntry>(bucketCount);
}

CDS_Map::~CDS_Map()
{
    // Must come first: deleting the hash map's entries would not destroy the structures their
    // values name.
    Clear();
    delete map;
}

HashNode<MapEntry>* CDS_Map::FindNode(const RValue* key) const
{
    // The hash selects the candidates and the comparison decides. A key that compares equal within
    // the precision but hashes differently is not found here, though FindEqualKey would match it.
    return map->Find(DS_HashValue(key), [key](const MapEntry* entry) {
        return DS_CompareValues(&entry->key, key, g_DSPrecision) == 0;
    });
}

MapEntry* CDS_Map::Find(const RValue* key) const
{
    HashNode<MapEntry>* node = FindNode(key);
    return node != nullptr ? node->element : nullptr;
}

// Hands the entry over to the map. No search for an equal key is made, so a caller that needs
// unique keys looks first.
void CDS_Map::AppendEntry(MapEntry* entry) { map->Append(DS_HashValue(&entry->key), entry); }

static MapEntry* NewEntry(const RValue* key, const RValue* value)
{
    MapEntry* entry = new MapEntry;
    RValue_Copy(&entry->key, key);
    RValue_Copy(&entry->value, value);
    return entry;
}

int CDS_Map::Add(const RValue* key, const RValue* value)
{
    if (FindNode(key) != nullptr) return 0;
    AppendEntry(NewEntry(key, value));
    return 1;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* old)
{
    MapEntry* entry = Find(key);
    if (entry == nullptr) {
        // For a new key `old` receives the value being stored, not undefined.
        if (old != nullptr) RValue_Copy(old, value);
        AppendEntry(NewEntry(key, value));
        return;
    }
    if (old != nullptr) RValue_Copy(old, &entry->value);
    // The key is rewritten as well, since an equal key may still differ in its bits. Its hash is
    // the same, so the entry can stay in its bucket. Replace leaves the key alone.
    RValue_Copy(&entry->key, key);
    RValue_Copy(&entry->value, value);
}

int CDS_Map::Replace(const RValue* key, const RValue* value)
{
    MapEntry* entry = Find(key);
    if (entry == nullptr) {
        AppendEntry(NewEntry(key, value));
        return 0;
    }
    RValue_Copy(&entry->value, value);
    return 1;
}

void CDS_Map::Delete(const RValue* key)
{
    HashNode<MapEntry>* node = FindNode(key);
    // Remove unlinks the node and yields its entry, whose destructor then releases key and value.
    if (node != nullptr) delete map->Remove(node);
}

RValue* CDS_Map::FindFirst() const
{
    HashNode<MapEntry>* node = map->First();
    return node != nullptr ? &node->element->key : nullptr;
}

RValue* CDS_Map::FindLast() const
{
    HashNode<MapEntry>* node = map->Last();
    return node != nullptr ? &node->element->key : nullptr;
}

// The first entry in iteration order whose key equals the given one, compared
// without hashes.
HashNode<MapEntry>* CDS_Map::FindEqualKey(const RValue* key) const
{
    // The cost grows with the key's position: stepping through 1000 entries with FindNext takes
    // about 500000 comparisons.
    for (HashNode<MapEntry>* node = map->First(); node != nullptr; node = map->Next(node)) {
        if (DS_CompareValues(key, &node->element->key, g_DSPrecision) == 0) return node;
    }
    return nullptr;
}

RValue* CDS_Map::FindNext(const RValue* key) const
{
    HashNode<MapEntry>* node = FindEqualKey(key);
    // Null here means the key is absent, below that it was the last one. A loop that deletes the
    // current key must fetch the next key first.
    if (node == nullptr) return nullptr;
    node = map->Next(node);
    return node != nullptr ? &node->element->key : nullptr;
}

RValue* CDS_Map::FindPrevious(const RValue* key) const
{
    HashNode<MapEntry>* node = FindEqualKey(key);
    if (node == nullptr) return nullptr;
    node = map->Previous(node);
    return node != nullptr ? &node->element->key : nullptr;
}

int CDS_Map::AddNamed(const char* key, double real, const char* text)
{
    RValue keyValue = {};
    RValue value = {};
    RValue_InitString(&keyValue, key);
    if (text != nullptr) {
        RValue_InitString(&value, text);
    } else {
        value.kind = KIND_REAL;
        value.val = real;
    }
    // Add stores its own copies, so both temporaries are released whether or not the key was new.
    int added = Add(&keyValue, &value);
    RValue_Release(&keyValue);
    RValue_Release(&value);
    return added;
}

void CDS_Map::Clear()
{
    busy = 1;
    // Nested structures go first, while the entries naming them still exist; the busy flag is up
    // in case a cycle of marks leads back here.
    for (HashNode<MapEntry>* node = map->First(); node != nullptr; node = map->Next(node)) {
        DS_DestroyNested(&node->element->value);
    }
    busy = 0;
    map->Clear(HASHMAP_DELETE_ELEMENTS);
}

void CDS_Map::Copy(const CDS_Map* source)
{
    // Without this test, copying a map onto itself would empty it before the first entry was read.
    if (source == this) return;
    map->Clear(HASHMAP_DELETE_ELEMENTS);
    busy = 1;
    source->busy = 1;
    for (HashNode<MapEntry>* node = source->map->First(); node != nullptr; node = source->map->Next(node)) {
        MapEntry* entry = new MapEntry;
        RValue_Copy(&entry->key, &node->element->key);
        // Only the value can name an owned structure, so it gets the deep copy and the key a plain
        // one.
        DS_CopyElement(&entry->value, &node->element->value);
        AppendEntry(entry);
    }
    source->busy = 0;
    busy = 0;
}

char* CDS_Map::WriteToString() const
{
    CStream stream;
    DS_BeginTextForm(&stream, 402);
    // The count comes first because the reader sizes its array from it.
    stream.WriteU32((uint32_t)map->count);
    for (HashNode<MapEntry>* node = map->First(); node != nullptr; node = map->Next(node)) {
        WriteValue(&stream, &node->element->key);
        WriteValue(&stream, &node->element->value);
    }
    return DS_EndTextForm(&stream);
}

// ---------------------------------------------------------------------------
// Reading. Both forms are parsed completely before the map is touched.

// Form 401/402: entry count, then key and value of each entry (current value form).
static bool ReadHexForm(CDS_Map* target, const char* text)
{
    CStream stream;
    if (DS_OpenTextForm(&stream, text, 4, false) < 0) return false;
    int n = 0;
    if (!DS_ReadCount(&stream, 8, &n)) return false;
    bool ok = false;
    RValue* values = DS_ReadValues(&stream, n * 2, DS_READ_CURRENT, &ok);
    if (!ok) return false;
    target->map->Clear(HASHMAP_DELETE_ELEMENTS);
    // Entry i lies at 2i (key) and 2i + 1 (value). Add refuses a key already present, so the first
    // of several equal keys wins.
    for (int i = 0; i < n; i++) target->Add(&values[i * 2], &values[i * 2 + 1]);
    DS_ReleaseValues(values, n * 2);
    DS_ResizeValues(&values, n * 2, 0);
    return true;
}

// One digit pair of the old form, by its own (lenient) rule.
static uint8_t OldFormByte(char high, char low)
{
    // The pair "4F" gives 4 and 15, so 79. For a high letter the low four bits plus 9 give its
    // value: 'A' is 1 + 9 = 10.
    int h = (high & 0x0F) + (high >= 'A' ? 9 : 0);
    int l = low < 'A' ? low - '0' : low - 55;
    return (uint8_t)(h * 16 + l);
}

// Digit pairs up to a NUL, a space or a colon. False on an odd number of digits.
static bool ReadOldFormField(const char*& p, std::string* bytes)
{
    while (*p != 0 && *p != ' ' && *p != ':') {
        // Looking at p[1] first keeps the step of two from passing the terminating NUL.
        if (p[1] == 0 || p[1] == ' ' || p[1] == ':') return false;
        bytes->push_back((char)OldFormByte(p[0], p[1]));
        p += 2;
    }
    return true;
}

// A string holds the bytes (up to a zero byte); a real takes up to 8 bytes,
// most significant first.
static bool OldFormValue(const std::string& bytes, bool isString, RValue* out)
{
    if (isString) {
        RValue_InitString(out, bytes.c_str());
        return true;
    }
    // A ninth byte would need a shift outside the 64-bit range.
    if (bytes.size() > 8) return false;
    uint64_t bits = 0;
    // The bytes fill from the top and missing ones count as zero: "3FF0" becomes
    // 0x3FF0000000000000, the real 1.0.
    for (size_t i = 0; i < bytes.size(); i++) bits |= (uint64_t)(uint8_t)bytes[i] << (56 - 8 * i);
    out->kind = KIND_REAL;
    out->v64 = (int64_t)bits;
    return true;
}

static void ReleaseEntries(MapEntry** entries, int count)
{
    for (int i = 0; i < count; i++) delete entries[i];
}

// "d:key:value" entries separated by one character. An entry that ends early,
// has an odd number of digits or a real of more than 8 bytes fails the read.
static bool ReadOldForm(CDS_Map* target, const char* text)
{
    MapEntry** entries = nullptr;
    int count = 0;
    int capacity = 0;
    bool ok = true;
    const char* p = text;
    while (ok && *p != 0) {
        // Bit 0 says the key is a string, bit 1 the value. "1:6869:3FF0" is the string key "hi"
        // with the real 1.0.
        int kinds = *p - '0';
        std::string key;
        std::string value;
        ok = kinds >= 0 && kinds <= 3 && p[1] != 0;
        if (ok) {
            p += 2;
            // The key must end at a colon; a space or the end of the text fails the read.
            ok = ReadOldFormField(p, &key) && *p == ':';
        }
        if (ok) {
            p++;
            ok = ReadOldFormField(p, &value);
        }
        if (!ok) break;
        MapEntry* entry = new MapEntry;
        if (!OldFormValue(key, (kinds & 1) != 0, &entry->key) || !OldFormValue(value, (kinds & 2) != 0, &entry->value)) {
            delete entry;
            ok = false;
            break;
        }
        if (count == capacity) {
            if (!MEMORY_GROW(entries, (size_t)capacity * 2 + 8)) {
                delete entry;
                ok = false;
                break;
            }
            // The capacity runs 0, 8, 24, 56, and is raised only once the array has grown.
            capacity = capacity * 2 + 8;
        }
        entries[count++] = entry;
        // Steps over one separator, whatever it is, but never past the NUL.
        if (*p != 0) p++;
    }
    if (ok) {
        target->map->Clear(HASHMAP_DELETE_ELEMENTS);
        // The map takes over the entries themselves, so afterwards only the pointer array is
        // freed.
        for (int i = 0; i < count; i++) target->map->Append(DS_HashValue(&entries[i]->key), entries[i]);
    } else {
        ReleaseEntries(entries, count);
    }
    MEMORY_FREE(entries);
    return ok;
}

int CDS_Map::ReadFromString(const char* text)
{
    if (text == nullptr || text[0] == 0 || text[1] == 0) return 0;
    // A colon as second character marks the old form. The test above ensures there are two
    // characters to look at.
    bool read = text[1] == ':' ? ReadOldForm(this, text) : ReadHexForm(this, text);
    return read ? 1 : 0;
}

int DS_CreateMap(int bucketCount) { return g_DSMapTable.Add(new CDS_Map(bucketCount)); }

void DS_FreeMap(int handle) { delete g_DSMapTable.Remove(handle); }

void CDS_Map::VisitValues(const ValueVisitor* visitor) const
{
    // `mask` is the index of the last bucket, hence the inclusive bound.
    for (int b = 0; b <= map->mask; b++) {
        for (HashNode<MapEntry>* node = map->buckets[b].head; node != nullptr; node = node->next) {
            visitor->visit(&node->element->key, visitor->context);
            visitor->visit(&node->element->value, visitor->context);
        }
    }
}
