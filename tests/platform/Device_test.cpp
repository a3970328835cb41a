/*
 * Checks what the device layer reports about the machine it runs on: the packed system version,
 * language and region, allowed orientations, named system values, the power-saving flag and the
 * info map. Fixed tables of inputs cover the parsing and mask rules, while machine-dependent
 * results are compared with uname and sysconf read in the test itself. The settings under test are
 * process-wide, so the fixture clears the locale variables and resets the runner before each test,
 * then puts the environment back afterwards. The info map test also needs a GL context, since part
 * of the map comes from the graphics driver.
 */
#include "platform/Device.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "GLTestContext.h"
#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/DeviceTable.h"
#include "gpu/GraphicsCaps.h"
#include "host/Runner_Reset.h"
#include "host/Screen.h"
#include "load/Runner_Form.h"

namespace {

// The locale variables the language and region are read from, saved and
// cleared for each test.
const char* const LOCALE_VARIABLES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"};

struct DeviceTest : ::testing::Test {
    std::map<std::string, std::string> saved;

    void SetUp() override
    {
        for (const char* name : LOCALE_VARIABLES) {
            // The value is copied into a string before unsetenv, because the pointer from getenv
            // may not outlive a change to the environment. A variable that was not set gets no
            // entry, so TearDown leaves it unset.
            if (const char* value = getenv(name)) saved[name] = value;
            unsetenv(name);
        }
        Runner_ResetAll();
    }
    void TearDown() override
    {
        // Unsetting all of them first removes variables that a test set but that were absent
        // before; restoring the saved ones alone would leave those behind.
        for (const char* name : LOCALE_VARIABLES) unsetenv(name);
        for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
        Runner_ResetAll();
        GR_Display_SetBackBufferSize(0, 0);  // kept by the reset: the context's
    }
};

TEST_F(DeviceTest, VersionTextsPackIntoOneNumber)
{
    // The major number is scaled by 2^24 and the minor by 2^12, leaving 12 bits each for minor and
    // patch. "10.3.1" gives 167772160 + 12288 + 1 = 167784449. In the masked case 65537 and 4097
    // both keep only their low 12 bits, which is 1.
    const double MAJOR = 16777216.0, MINOR = 4096.0;
    struct Case {
        const char* text;
        double packed;
    };
    const Case cases[] = {
        {"10.3.1", 10 * MAJOR + 3 * MINOR + 1},
        {"9.0", 9 * MAJOR},
        {"7", 7 * MAJOR},
        {"6.1.0-13-amd64", 6 * MAJOR + 1 * MINOR},
        {"5.15.90.1-microsoft-standard", 5 * MAJOR + 15 * MINOR + 90},
        {"1.65537.4097", 1 * MAJOR + 1 * MINOR + 1},  // minor and patch masked
        {"", 0},
        {"x.y", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Device_PackOSVersion(c.text), c.packed) << c.text;
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(Device_GetOSVersion(), Device_PackOSVersion(names.release));
    EXPECT_GT(Device_GetOSVersion(), 0);
}

TEST_F(DeviceTest, LocaleNamesGiveLanguageAndRegion)
{
    struct Case {
        const char* locale;
        const char* language;
        const char* region;
    };
    // The language ends at the underscore and the region at a dot, colon or at sign. "C", "POSIX"
    // and an empty name carry no language, so they fall back to "en" with an empty region.
    const Case cases[] = {
        {"en_GB.UTF-8", "en", "GB"}, {"pt_BR:en", "pt", "BR"}, {"de", "de", ""},
        {"fr_CA@euro", "fr", "CA"},  {"C", "en", ""},          {"C.UTF-8", "en", ""},
        {"POSIX", "en", ""},         {"", "en", ""},           {"sr_RS.UTF-8@latin", "sr", "RS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Device_LanguageOfLocale(c.locale), c.language) << c.locale;
        EXPECT_EQ(Device_RegionOfLocale(c.locale), c.region) << c.locale;
    }
}

// The language comes from the first preferred language, the region from the
// current locale; both are kept once worked out.
TEST_F(DeviceTest, LanguageAndRegionComeFromTheEnvironmentOnce)
{
    // The two variables disagree on purpose: the region must be FR from LANG, not AT from
    // LANGUAGE.
    setenv("LANGUAGE", "de_AT:en", 1);
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_STREQ(Device_GetLanguage(), "de");
    EXPECT_STREQ(Device_GetRegion(), "FR");
    setenv("LANGUAGE", "it_IT", 1);
    setenv("LC_ALL", "es_MX.UTF-8", 1);
    EXPECT_STREQ(Device_GetLanguage(), "de");
    EXPECT_STREQ(Device_GetRegion(), "FR");
    // Only the reset makes the new variables count. LANG still says fr_FR here, so MX also shows
    // that LC_ALL goes before it.
    Device_Reset();
    EXPECT_STREQ(Device_GetLanguage(), "it");
    EXPECT_STREQ(Device_GetRegion(), "MX");
}

TEST_F(DeviceTest, AllowedOrientationsFollowTheFlags)
{
    struct Case {
        bool landscape, portrait, landscapeFlipped, portraitFlipped;
        int mask;
    };
    // Landscape is bit 2, portrait 4, landscape flipped 1 and portrait flipped 8, so landscape
    // with its flipped form is 2 + 1 = 3. No flag at all means no restriction and gives 15.
    const Case cases[] = {
        {true, false, false, false, 2}, {false, true, false, false, 4}, {false, false, true, false, 1},
        {false, false, false, true, 8}, {true, true, true, true, 15},   {true, false, true, false, 3},
        {false, false, false, false, 15},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the 1 checked below can only come from this call.
        OrientationRequery = 0;
        Orientation_SetAllowed(c.landscape, c.portrait, c.landscapeFlipped, c.portraitFlipped);
        EXPECT_EQ(AllowedOrientations, c.mask);
        EXPECT_EQ(OrientationRequery, 1);
    }
}

// Locking keeps the current orientation only; unlocking brings back the
// options file's; an unknown orientation unlocks all four.
TEST_F(DeviceTest, LockingTheOrientationKeepsTheCurrentOne)
{
    // The options file allows landscape and landscape flipped only.
    for (int i = 0; i < 4; i++) RunnerIni.orientations[i] = i % 2 == 0;
    // The rows run in order on shared state. The first locks to portrait, mask 4, although the
    // options file does not allow it; the second moves straight to 2 without an unlock. A lock of
    // -1 unlocks just as 0 does, giving 2 + 1 = 3.
    const struct {
        int width, height, lock, mask;
    } cases[] = {
        {768, 1024, 1, 4},  // portrait
        {1024, 768, 1, 2},  // landscape
        {1024, 768, 0, 3},  // the options file's
        {768, 1024, -1, 3},
        {0, 0, 1, 15},      // unknown
    };
    for (const auto& c : cases) {
        GR_Display_SetBackBufferSize(c.width, c.height);
        Device_LockOrientation(c.lock);
        EXPECT_EQ(AllowedOrientations, c.mask) << c.width << "x" << c.height << " lock " << c.lock;
    }
}

TEST_F(DeviceTest, SystemValuesNameTheModelAndTheMachine)
{
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    // Until a model is set, the machine name is this fixed text; afterwards it is the model, while
    // hw.model stays with uname's machine.
    EXPECT_EQ(Device_SysctlString("hw.machine"), "x86_64");
    DeviceTable_SetModel("iPad2,5");
    EXPECT_EQ(Device_SysctlString("hw.machine"), "iPad2,5");
    EXPECT_EQ(Device_SysctlString("hw.model"), names.machine);
    EXPECT_EQ(Device_SysctlString("kern.other"), "");
    EXPECT_EQ(Device_SysctlString(nullptr), "");
}

TEST_F(DeviceTest, PowerSavingIsKept)
{
    EXPECT_TRUE(Device_PowerSaveEnabled());
    Device_SetPowerSave(false);
    EXPECT_FALSE(Device_PowerSaveEnabled());
    Device_SetPowerSave(true);
    EXPECT_TRUE(Device_PowerSaveEnabled());
}

// The map holds the 16 device entries and the graphics entries; memory is
// given whole, not cut to 32 bits.
TEST_F(DeviceTest, TheInfoMapHoldsTheDeviceAndGraphicsEntries)
{
    ASSERT_TRUE(GLTest_Context());
    DeviceTable_SetModel("iPad3,1");
    int map = Device_GetInfoMap();
    CDS_Map* entries = DS_GetMap(map);
    ASSERT_NE(entries, nullptr);
    // The key string is released after the lookup, but the returned pointer leads into the map's
    // own entry, so it must not be used once the map is destroyed.
    auto find = [&](const char* key) -> const RValue* {
        RValue name = {};
        RValue_SetString(&name, key);
        MapEntry* entry = entries->Find(&name);
        RValue_Release(&name);
        return entry != nullptr ? &entry->value : nullptr;
    };
    // The marker differs from an empty string, so an entry that is present but empty still counts
    // as found.
    auto text = [&](const char* key) -> std::string {
        const RValue* value = find(key);
        if (value == nullptr || RValue_Kind(value) != KIND_STRING) return "<none>";
        return value->pRefString->text;
    };
    // A missing or non-numeric entry reads as -1, which lets the check for at least 0 below double
    // as a check for presence.
    auto real = [&](const char* key) -> double {
        const RValue* value = find(key);
        return value != nullptr && RValue_Kind(value) == KIND_REAL ? value->val : -1;
    };
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    for (const char* key : {"name", "systemName", "systemVersion", "model", "localisedModel", "platform", "hwModel",
                            "GL_VERSION", "GL_VENDOR", "GL_RENDERER", "GL_EXTENSIONS", "GL_SHADING_LANGUAGE_VERSION"}) {
        EXPECT_NE(text(key), "<none>") << key;
    }
    for (const char* key : {"uiIdiom", "freeDiskSpace", "totalDiskSpace", "cpuFrequency", "busFrequency", "cpuCount",
                            "totalMemory", "userMemory", "maxSocketBufferSize", "GL_MAX_TEXTURE_SIZE"}) {
        EXPECT_GE(real(key), 0) << key;
    }
    // The 12 texts and 10 numbers found above make up all 22, so an extra entry fails here.
    EXPECT_EQ(entries->Size(), 22);
    EXPECT_EQ(text("systemName"), names.sysname);
    EXPECT_EQ(text("systemVersion"), names.release);
    EXPECT_EQ(text("platform"), "iPad3,1");
    EXPECT_EQ(text("model"), "iPad3,1");
    EXPECT_EQ(text("hwModel"), names.machine);
    EXPECT_EQ(real("uiIdiom"), 1);  // a tablet's
    EXPECT_EQ(real("cpuCount"), (double)sysconf(_SC_NPROCESSORS_ONLN));
    // Both factors are widened before multiplying: 2097152 pages of 4096 bytes make 8589934592,
    // which 32 bits cannot hold.
    EXPECT_EQ(real("totalMemory"), (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGESIZE));
    EXPECT_GE(real("totalDiskSpace"), real("freeDiskSpace"));
    EXPECT_GT(real("GL_MAX_TEXTURE_SIZE"), 0);
    DS_MapDestroy(map);
}

}  // namespace
