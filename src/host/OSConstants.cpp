// Stand-in platform constants: only the data-structure kinds that ds_exists
// takes are known so far.
#include "host/OSConstants.h"

#include "core/RValue.h"
#include "vm/BuiltinVariable.h"
#include "vm/Code_Constant.h"

void RegisterOSConstants()
{
    Code_Constant_AddReal("ds_type_map", 1);
    Code_Constant_AddReal("ds_type_list", 2);
    Code_Constant_AddReal("ds_type_stack", 3);
    Code_Constant_AddReal("ds_type_queue", 4);
    Code_Constant_AddReal("ds_type_grid", 5);
    Code_Constant_AddReal("ds_type_priority", 6);
}

static bool Real(RValue* out, double value)
{
    RValue_SetReal(out, value);
    return true;
}

// The device type, system version and display size are not known here yet.
static bool GV_OsType(CInstance*, int, RValue* out) { return Real(out, 3); }
static bool GV_OsDevice(CInstance*, int, RValue* out) { return Real(out, 0); }
static bool GV_OsVersion(CInstance*, int, RValue* out) { return Real(out, 0); }
static bool GV_OsBrowser(CInstance*, int, RValue* out) { return Real(out, -1); }
static bool GV_BrowserWidth(CInstance*, int, RValue* out) { return Real(out, 0); }
static bool GV_BrowserHeight(CInstance*, int, RValue* out) { return Real(out, 0); }

void BuiltinVariables_RegisterOS()
{
    BuiltinVariable_Register("os_type", GV_OsType, nullptr);
    BuiltinVariable_Register("os_device", GV_OsDevice, nullptr);
    BuiltinVariable_Register("os_version", GV_OsVersion, nullptr);
    BuiltinVariable_Register("os_browser", GV_OsBrowser, nullptr);
    BuiltinVariable_Register("browser_width", GV_BrowserWidth, nullptr);
    BuiltinVariable_Register("browser_height", GV_BrowserHeight, nullptr);
}
