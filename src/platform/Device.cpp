// Device, display and OS information: see the header.
#include "platform/Device.h"

#include <SDL2/SDL.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/DS_Native.h"
#include "core/DeviceTable.h"
#include "gpu/GraphicsCaps.h"
#include "load/Runner_Form.h"
#include "platform/NetAvailability.h"
#include "platform/ShellHooks.h"

// The service's state, one record; Device_Reset puts it back.
struct DeviceState {
    // The language and region, each worked out once.
    bool languageKnown = false, regionKnown = false;
    std::string language, region;
    // True lets the screen saver run; Device_SetPowerSave passes it on to SDL.
    bool powerSave = true;
    // No accelerometer or keypad here: nothing writes them but tests.
    float tilt[3] = {};
    bool keypadOpen = false;
};
static DeviceState g_device;

int Device_GetType() { return DeviceType; }
int Device_GetCPUDetails() { return 0; }
// Without a hook from the shell the size is 0, and the height below works the same way.
double Platform_GetDisplayWidth() { return ShellHooks.displayWidth != nullptr ? ShellHooks.displayWidth() : 0; }
double Platform_GetDisplayHeight() { return ShellHooks.displayHeight != nullptr ? ShellHooks.displayHeight() : 0; }

// The leading digits of a part; 0 when it has none.
static uint32_t PartNumber(const char* text, const char** end)
{
    // Text after the digits is skipped up to the next dot, so "0-45-generic" counts as 0. At the
    // end of the text the end pointer stays on the terminator, and further parts read as 0.
    uint32_t value = 0;
    while (isdigit((unsigned char)*text)) value = value * 10 + (uint32_t)(*text++ - '0');
    while (*text != '\0' && *text != '.') text++;
    *end = *text == '.' ? text + 1 : text;
    return value;
}

double Device_PackOSVersion(const char* text)
{
    if (text == nullptr) text = "";
    const char* at = text;
    uint32_t major = PartNumber(at, &at);
    uint32_t minor = PartNumber(at, &at);
    uint32_t patch = PartNumber(at, &at);
    // "6.8.0-45-generic" has the parts 6, 8 and 0 and gives 6 * 16777216 + 8 * 4096 + 0 =
    // 100696064. The major part is widened to 64 bits so that the shift does not lose its upper
    // bits.
    return (double)(((uint64_t)major << 24) | ((uint64_t)(minor & 0xFFFF) << 12) | (patch & 0xFFF));
}

double Device_GetOSVersion()
{
    struct utsname names;
    // The release is the kernel's and not the distribution's; 0 stands for a failed call.
    if (uname(&names) != 0) return 0;
    return Device_PackOSVersion(names.release);
}

static bool PlainLocale(const char* locale)
{
    // These values name neither a language nor a region. The "C." prefix covers forms such as
    // "C.UTF-8".
    return locale == nullptr || locale[0] == '\0' || strcmp(locale, "C") == 0 || strncmp(locale, "C.", 2) == 0 ||
           strcmp(locale, "POSIX") == 0;
}

std::string Device_LanguageOfLocale(const char* locale)
{
    if (PlainLocale(locale)) return "en";
    std::string language;
    // "pt_BR.UTF-8" gives "pt", and a list such as "de:en" gives its first entry, "de". A text
    // that does not start with a letter falls back to "en".
    for (const char* at = locale; *at != '\0' && language.size() < 2 && isalpha((unsigned char)*at); at++) {
        language += (char)tolower((unsigned char)*at);
    }
    return language.empty() ? "en" : language;
}

std::string Device_RegionOfLocale(const char* locale)
{
    if (PlainLocale(locale)) return "";
    std::string region;
    const char* at = locale;
    while (*at != '\0' && *at != '_' && *at != ':' && *at != '.' && *at != '@') at++;
    // Only an underscore introduces a region: "pt_BR.UTF-8" gives "BR". "de.UTF-8" stops at the
    // dot and "de:en_GB" at the colon, so both give an empty region.
    if (*at != '_') return "";
    for (at++; isalpha((unsigned char)*at); at++) region += (char)toupper((unsigned char)*at);
    return region;
}

// The first of the variables that is set and not empty.
static const char* FirstSetting(const char* const* names, int count)
{
    for (int i = 0; i < count; i++) {
        const char* value = getenv(names[i]);
        // An empty variable counts as unset and the next one is tried. The pointer leads into the
        // environment, so callers turn it into a string of their own right away.
        if (value != nullptr && value[0] != '\0') return value;
    }
    return nullptr;
}

const char* Device_GetLanguage()
{
    if (!g_device.languageKnown) {
        // The order is the precedence: with LC_ALL=C and LANG=de_DE the first wins and the
        // language is "en". With none of them set, the null result gives "en" too.
        static const char* const NAMES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
        g_device.language = Device_LanguageOfLocale(FirstSetting(NAMES, 4));
        g_device.languageKnown = true;
    }
    // The pointer stays good until Device_Reset, since the string is worked out once; later
    // changes to the environment are not seen.
    return g_device.language.c_str();
}

const char* Device_GetRegion()
{
    if (!g_device.regionKnown) {
        // LANGUAGE is not asked here, so language and region can come from different variables:
        // LANGUAGE=de with LANG=en_GB.UTF-8 gives "de" and "GB".
        static const char* const NAMES[] = {"LC_ALL", "LC_CTYPE", "LANG"};
        g_device.region = Device_RegionOfLocale(FirstSetting(NAMES, 3));
        g_device.regionKnown = true;
    }
    return g_device.region.c_str();
}

bool Device_IsNetworkAvailable() { return NetAvailability_IsInternetAvailable(); }

void Device_SetPowerSave(bool enable)
{
    // Stored before the check, so Device_PowerSaveEnabled returns the last wish even when SDL's
    // video part is not running and the calls below are skipped.
    g_device.powerSave = enable;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (enable) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

bool Device_PowerSaveEnabled() { return g_device.powerSave; }

void Device_SetTilt(float x, float y, float z)
{
    g_device.tilt[0] = x;
    g_device.tilt[1] = y;
    g_device.tilt[2] = z;
}

// An axis outside 0 to 2 reads as 0 instead of reaching past the array.
float Device_GetTilt(int axis) { return axis >= 0 && axis < 3 ? g_device.tilt[axis] : 0; }
bool Device_IsKeypadOpen() { return g_device.keypadOpen; }

void Orientation_SetAllowed(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped)
{
    // Each orientation has a bit of its own, so landscape and portrait together make 2 + 4 = 6. A
    // mask of 0 would allow no orientation at all, so it is replaced by 15, which allows the four
    // of them.
    int mask = (landscape ? 2 : 0) | (portrait ? 4 : 0) | (landscapeFlipped ? 1 : 0) | (portraitFlipped ? 8 : 0);
    if (ShellHooks.allowOrientations != nullptr) ShellHooks.allowOrientations(mask == 0 ? 15 : mask);
}

void Device_LockOrientation(int lock)
{
    if (lock > 0) {
        // Locking allows just the present orientation. Without the hook, -1 matches none of the
        // four, the mask comes out as 0 and all orientations stay allowed.
        int orientation = ShellHooks.displayOrientation != nullptr ? ShellHooks.displayOrientation() : -1;
        Orientation_SetAllowed(orientation == 0, orientation == 1, orientation == 2, orientation == 3);
    } else {
        // Unlocking goes back to the configured flags, whose order has to match the parameters of
        // Orientation_SetAllowed.
        const bool* flags = RunnerIni.orientations;
        Orientation_SetAllowed(flags[0], flags[1], flags[2], flags[3]);
    }
}

std::string Device_SysctlString(const char* name)
{
    if (name == nullptr) return "";
    if (strcmp(name, "hw.machine") == 0) return DeviceTable_Model();
    // This name gives the processor architecture from uname, such as "x86_64", while "hw.machine"
    // gives the device table's model. Other names give an empty string.
    if (strcmp(name, "hw.model") == 0) {
        struct utsname names;
        return uname(&names) == 0 ? names.machine : "";
    }
    return "";
}

// The first number in a system file; 0 when it cannot be read.
static double NumberInFile(const char* path)
{
    FILE* file = fopen(path, "r");
    if (file == nullptr) return 0;
    double value = 0;
    if (fscanf(file, "%lf", &value) != 1) value = 0;
    fclose(file);
    return value;
}

// Returns the handle of a new ds_map. The kernel states cpuinfo_max_freq in kilohertz, hence the
// factor 1000 in the table: 3600000 becomes 3600000000 hertz.
int Device_GetInfoMap()
{
    struct utsname names = {};
    uname(&names);
    char host[256] = {};
    // The last byte is held back and stays zero, because gethostname need not terminate a name it
    // had to cut.
    gethostname(host, sizeof host - 1);
    const char* model = DeviceTable_Model();
    int code = DeviceTable_GetDeviceCode();
    // The strings are kept in locals because the pairs hold only their character pointers, which
    // must last until the map is made.
    std::string machine = Device_SysctlString("hw.machine");
    std::string hardware = Device_SysctlString("hw.model");
    const char* home = getenv("HOME");
    struct statvfs disk = {};
    // Clearing the record after a failure makes both disk sizes come out as 0.
    if (statvfs(home != nullptr && home[0] != '\0' ? home : "/", &disk) != 0) disk = {};
    // sysconf counts memory in pages: 4194304 pages of 4096 bytes are 17179869184 bytes.
    double pageSize = (double)sysconf(_SC_PAGESIZE);
    // Memory and frequencies are given whole: 32 bits would wrap on this
    // machine's sizes.
    const DSMapPair pairs[] = {
        {"name", 0, host},
        {"systemName", 0, names.sysname},
        {"systemVersion", 0, names.release},
        {"model", 0, model},
        {"localisedModel", 0, model},
        {"uiIdiom", code == 2 || code == 3 ? 1.0 : 0.0, nullptr},
        {"platform", 0, machine.c_str()},
        {"hwModel", 0, hardware.c_str()},
        {"freeDiskSpace", (double)disk.f_bavail * (double)disk.f_frsize, nullptr},
        {"totalDiskSpace", (double)disk.f_blocks * (double)disk.f_frsize, nullptr},
        {"cpuFrequency", NumberInFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq") * 1000.0, nullptr},
        {"busFrequency", 0, nullptr},
        {"cpuCount", (double)sysconf(_SC_NPROCESSORS_ONLN), nullptr},
        {"totalMemory", (double)sysconf(_SC_PHYS_PAGES) * pageSize, nullptr},
        {"userMemory", (double)sysconf(_SC_AVPHYS_PAGES) * pageSize, nullptr},
        {"maxSocketBufferSize", NumberInFile("/proc/sys/net/core/rmem_max"), nullptr},
    };
    int map = DS_MapCreateFromPairs((int)(sizeof pairs / sizeof pairs[0]), pairs);
    GR_GetDeviceInfo(DS_GetMap(map));
    return map;
}

// Replacing the whole record also forgets the language and region, so they are read from the
// environment again when next asked for.
void Device_Reset() { g_device = DeviceState{}; }
