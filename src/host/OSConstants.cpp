// Stand-in platform constants: the OS, device and browser codes and the
// data-structure kinds that ds_exists takes are known so far.
#include "host/OSConstants.h"

#include "core/RValue.h"
#include "host/Device.h"
#include "vm/BuiltinVariable.h"
#include "vm/Code_Constant.h"

// Gives game code its platform names in two forms: fixed constants, copied from one table into the
// constant registry, and variables whose getters work out a value at each read. The two
// registration functions do not depend on each other. The getters share one signature and one
// helper that stores a real result.
struct OSConstant {
    const char* name;
    double value;
};

// Values are not unique, so a number cannot be turned back into one name: os_win32 and os_windows
// are both 0, device_ios_ipad and device_tablet both 2. Each os_llvm_ code is the plain code plus
// 65536, so os_llvm_ios is 65536 + 3 = 65539. A change to one range needs the same change in the
// other to keep that relation.
static const OSConstant CONSTANTS[] = {
    {"os_unknown", -1},
    {"os_win32", 0},
    {"os_windows", 0},
    {"os_macosx", 1},
    {"os_psp", 2},
    {"os_ios", 3},
    {"os_android", 4},
    {"os_symbian", 5},
    {"os_linux", 6},
    {"os_winphone", 7},
    {"os_tizen", 8},
    {"os_win8native", 9},
    {"os_wiiu", 10},
    {"os_3ds", 11},
    {"os_psvita", 12},
    {"os_bb10", 13},
    {"os_ps4", 14},
    {"os_xboxone", 15},
    {"os_ps3", 16},
    {"os_xbox360", 17},
    {"os_uwp", 18},
    {"os_amazon", 19},
    {"os_llvm_win32", 65536},
    {"os_llvm_macosx", 65537},
    {"os_llvm_psp", 65538},
    {"os_llvm_ios", 65539},
    {"os_llvm_android", 65540},
    {"os_llvm_symbian", 65541},
    {"os_llvm_linux", 65542},
    {"os_llvm_winphone", 65543},
    {"device_ios_unknown", -1},
    {"device_ios_iphone", 0},
    {"device_ios_iphone_retina", 1},
    {"device_ios_ipad", 2},
    {"device_ios_ipad_retina", 3},
    {"device_ios_iphone5", 4},
    {"device_emulator", 256},
    {"device_tablet", 2},
    {"browser_not_a_browser", -1},
    {"browser_unknown", 0},
    {"browser_ie", 1},
    {"browser_firefox", 2},
    {"browser_chrome", 3},
    {"browser_safari", 4},
    {"browser_safari_mobile", 5},
    {"browser_opera", 6},
    {"browser_android_default", 7},
    {"browser_windows_store", 8},
    {"browser_tizen", 9},
    {"browser_ie_mobile", 10},
    {"ds_type_map", 1},
    {"ds_type_list", 2},
    {"ds_type_stack", 3},
    {"ds_type_queue", 4},
    {"ds_type_grid", 5},
    {"ds_type_priority", 6},
};

void RegisterOSConstants()
{
    // The names are string literals, which live as long as the process, so their pointers stay
    // valid even if they are kept.
    for (const OSConstant& constant : CONSTANTS) Code_Constant_AddReal(constant.name, constant.value);
}

// Returns true in every case, so a getter can store its value and report success in one
// expression.
static bool Real(RValue* out, double value)
{
    RValue_SetReal(out, value);
    return true;
}

// 3 is os_ios in the table above and also what Platform_GetOSType returns, so game code that tests
// for os_ios takes that branch on a Linux host too. The two places must change together.
static bool GV_OsType(CInstance*, int, RValue* out) { return Real(out, 3); }
static bool GV_OsDevice(CInstance*, int, RValue* out) { return Real(out, Device_GetType()); }
static bool GV_OsVersion(CInstance*, int, RValue* out) { return Real(out, Device_GetOSVersion()); }
// -1 is browser_not_a_browser in the table.
static bool GV_OsBrowser(CInstance*, int, RValue* out) { return Real(out, -1); }
// The browser size is the display's size, asked for at each read, so it follows whatever the
// display reports at that moment.
static bool GV_BrowserWidth(CInstance*, int, RValue* out) { return Real(out, Platform_GetDisplayWidth()); }
static bool GV_BrowserHeight(CInstance*, int, RValue* out) { return Real(out, Platform_GetDisplayHeight()); }

void BuiltinVariables_RegisterOS()
{
    // The null in third place gives no setter, which is what makes these variables read-only.
    BuiltinVariable_Register("os_type", GV_OsType, nullptr);
    BuiltinVariable_Register("os_device", GV_OsDevice, nullptr);
    BuiltinVariable_Register("os_version", GV_OsVersion, nullptr);
    BuiltinVariable_Register("os_browser", GV_OsBrowser, nullptr);
    BuiltinVariable_Register("browser_width", GV_BrowserWidth, nullptr);
    BuiltinVariable_Register("browser_height", GV_BrowserHeight, nullptr);
}
