/*
 * Checks the protected form in which maps are saved: a header of 80 hex digits derived from the
 * device identifier, followed by the Base64 of the map's JSON. Loading recomputes the header and
 * answers -1 when it does not match, so a save made under one identifier does not load under
 * another. The tests plant identifiers and altered files through TempRoots and call the builtins
 * by name, both for files and for buffers.
 */
#include "io/DS_SecureMap.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Base64.h"
#include "core/ListMapTestSupport.h"
#include "core/Platform.h"
#include "core/TempRoots.h"
#include "io/Buffer_Manager.h"
#include "io/JSON.h"

namespace {

// The header arrives as an allocation the caller owns, so it is copied and then released with
// MEMORY_FREE.
std::string Header()
{
    char* header = DS_SecureHeader();
    std::string copy = header;
    MEMORY_FREE(header);
    return copy;
}

std::string Identifier()
{
    char* identifier = nullptr;
    Platform_GetDeviceIdentifier(&identifier);
    std::string copy = identifier;
    MEMORY_FREE(identifier);
    return copy;
}

// A map with a string, a real, a nested list holding a nested map.
int SampleMap()
{
    // Nested structures are stored as plain numeric handles; the mark on the value is what tells a
    // handle from an ordinary number.
    int inner = DS_CreateMap();
    MapPut(MapOf(inner), Str("deep"), Str("value"));
    int list = MakeList({Real(1), Marked(inner, KIND_MARK_MAP)});
    int map = DS_CreateMap();
    MapPut(MapOf(map), Str("name"), Str("loom"));
    MapPut(MapOf(map), Str("score"), Real(12.5));
    MapPut(MapOf(map), Str("items"), Marked(list, KIND_MARK_LIST));
    return map;
}

TEST(DeviceIdentifier, IsMadeOnceAndKeptInTheSaveArea)
{
    TempRoots roots;
    std::string first = Identifier();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(Identifier(), first);
    EXPECT_EQ(roots.Get("save/.device_identifier"), first);
    // Only the first line of the file is the identifier, and the file is read again on the next
    // call, so a replaced one takes effect at once.
    roots.Put("save/.device_identifier", "other-device\nignored");
    EXPECT_EQ(Identifier(), "other-device");
}

TEST(DSSecureHeader, EightyHexDigitsFromTheIdentifierAlone)
{
    TempRoots roots;
    roots.Put("save/.device_identifier", "device-one");
    std::string one = Header();
    ASSERT_EQ(one.size(), 80u);
    EXPECT_EQ(one.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(Header(), one);
    EXPECT_EQ(DS_CheckSecureHeader(one.c_str()), 1);
    for (int at : {0, 7, 8, 79}) {
        std::string changed = one;
        // The replacement is again a hex digit, so the check has to fail on the value and not on
        // the character set.
        changed[at] = changed[at] == '0' ? '1' : '0';
        EXPECT_EQ(DS_CheckSecureHeader(changed.c_str()), 0) << at;
    }
    roots.Put("save/.device_identifier", "device-two");
    EXPECT_NE(Header(), one);
    EXPECT_EQ(DS_CheckSecureHeader(one.c_str()), 0);
}

TEST(DSSecureMap, FileHoldsTheHeaderAndTheBase64OfTheJsonWithItsZero)
{
    TempRoots roots;
    int map = DS_CreateMap();
    RValue result = CallDS("ds_map_secure_save", {Real(map), Str("empty.dat")}, Str("x"));
    EXPECT_EQ(Show(result), "0");
    std::string file = roots.Get("save/empty.dat");
    const char json[] = "{ }";
    char base64[16];
    // sizeof counts the closing zero: the 4 bytes of "{ }" and its terminator become 8 Base64
    // characters, where the 3 visible ones alone would give 4.
    Base64Encode(json, sizeof json, base64);
    EXPECT_EQ(file, Header() + base64);
    EXPECT_EQ(std::string(base64), "eyB9AA==");
    DS_FreeMap(map);
}

TEST(DSSecureMap, SaveAndLoadGiveANewEqualMapWithNestedStructures)
{
    TempRoots roots;
    int map = SampleMap();
    CallDS("ds_map_secure_save", {Real(map), Str("progress.sav")});
    int loaded = (int)CallDSReal("ds_map_secure_load", {Str("progress.sav")});
    ASSERT_GE(loaded, 0);
    EXPECT_NE(loaded, map);
    // Handles differ between the two maps, so equality is judged on their encoded text.
    EXPECT_EQ(EncodeMap(loaded), EncodeMap(map));
    RValue key = Str("items");
    RValue* items = &MapOf(loaded)->Find(&key)->value;
    // The key is only needed for the lookup; items points at the value inside the map and outlives
    // it.
    RValue_Release(&key);
    ASSERT_EQ(items->kind, KIND_REAL | KIND_MARK_LIST);
    EXPECT_EQ(ListOf((int)items->val)->GetValue(1)->kind, KIND_REAL | KIND_MARK_MAP);
    DS_FreeMap(map);
    DS_FreeMap(loaded);
}

TEST(DSSecureMap, ForeignMissingOrChangedFilesDoNotLoad)
{
    TempRoots roots;
    int map = SampleMap();
    CallDS("ds_map_secure_save", {Real(map), Str("a.sav")});
    std::string good = roots.Get("save/a.sav");
    // Taken after the sample map exists, so the comparison at the end shows that failed loads
    // leave no half-built map in the table.
    int before = g_DSMapTable.count;
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"header changed", std::string(good).replace(40, 1, good[40] == 'a' ? "b" : "a")},
        {"short header", good.substr(0, 50)},
        {"empty", ""},
        {"damaged json", good.substr(0, 80) + "eyJhIjog"},  // {"a": cut short
    };
    for (const Case& c : cases) {
        roots.Put("save/b.sav", c.content);
        EXPECT_EQ(CallDSReal("ds_map_secure_load", {Str("b.sav")}), -1) << c.what;
    }
    EXPECT_EQ(CallDSReal("ds_map_secure_load", {Str("missing.sav")}), -1);
    // Here a.sav itself is untouched; changing the identifier alone is enough to make it foreign.
    roots.Put("save/.device_identifier", "another-device");
    EXPECT_EQ(CallDSReal("ds_map_secure_load", {Str("a.sav")}), -1);
    EXPECT_EQ(g_DSMapTable.count, before);
    DS_FreeMap(map);
}

TEST(DSSecureMap, ADestroyedMapSavesAsAnEmptyMap)
{
    TempRoots roots;
    DSCapture capture;
    int map = DS_CreateMap();
    DS_FreeMap(map);
    CallDS("ds_map_secure_save", {Real(map), Str("gone.sav")});
    // Saving a freed handle raises no error and gives a file that loads as a map of size 0.
    EXPECT_EQ(capture.LastError(), "");
    int loaded = (int)CallDSReal("ds_map_secure_load", {Str("gone.sav")});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(MapOf(loaded)->Size(), 0);
    DS_FreeMap(loaded);
}

TEST(DSSecureMap, BufferRoundTrip)
{
    TempRoots roots;
    int map = SampleMap();
    int buffer = Buffer_Create(1, eBuffer_Grow, 1);
    double written = CallDSReal("ds_map_secure_save_buffer", {Real(map), Real(buffer)});
    EXPECT_EQ(written, 0);
    // Saving left the position behind the written data, and loading reads from the current
    // position, so it must go back to the start.
    Buffer_Get(buffer)->Seek(0, 0);
    int loaded = (int)CallDSReal("ds_map_secure_load_buffer", {Real(buffer)});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(EncodeMap(loaded), EncodeMap(map));
    // Read again from where the map ended: no header there.
    EXPECT_EQ(CallDSReal("ds_map_secure_load_buffer", {Real(buffer)}), -1);
    Buffer_Delete(buffer);
    DS_FreeMap(map);
    DS_FreeMap(loaded);
}

TEST(DSSecureMap, BadBuffers)
{
    TempRoots roots;
    DSCapture capture;
    int map = DS_CreateMap();
    EXPECT_EQ(CallDSReal("ds_map_secure_save_buffer", {Real(map), Real(-1)}), -1);
    EXPECT_EQ(capture.LastError(), "Illegal Buffer Index");
    EXPECT_EQ(CallDSReal("ds_map_secure_load_buffer", {Real(-1)}), -1);
    // Ten bytes cannot hold even the 80-digit header and a fixed buffer does not grow, so saving
    // answers -2, distinct from the -1 of a bad handle.
    int fixed = Buffer_Create(10, eBuffer_Fixed, 1);
    EXPECT_EQ(CallDSReal("ds_map_secure_save_buffer", {Real(map), Real(fixed)}), -2);
    Buffer_Get(fixed)->Seek(0, 0);
    EXPECT_EQ(CallDSReal("ds_map_secure_load_buffer", {Real(fixed)}), -1);
    Buffer_Delete(fixed);
    DS_FreeMap(map);
}

}  // namespace
