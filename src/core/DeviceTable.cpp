// The device table: see the header.
#include "core/DeviceTable.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Turns the current device model into a row of a fixed table and hands out that row's dpi and
// device code. The getters go through DeviceTable_Find, which asks DeviceTable_Model for the name
// on every call; nothing is cached, so a new override counts from the next query. With no matching
// row the getters fall back on constants, and only the dpi fallback looks at DeviceType.
int32_t DeviceType = 1;

static const DeviceTableRow ROWS[] = {
    {"iPhone1,1", 163, 0},   {"iPhone1,2", 163, 0},   {"iPhone2,1", 163, 0},    {"iPhone3,1", 326, 1},
    {"iPhone3,2", 326, 1},   {"iPhone3,3", 326, 1},   {"iPhone4,1", 326, 1},    {"iPhone5,1", 326, 4},
    {"iPhone5,2", 326, 4},   {"iPhone5,3", 326, 4},   {"iPhone5,4", 326, 4},    {"iPhone6,1", 326, 4},
    {"iPhone6,2", 326, 4},   {"iPhone7,2", 401, 5},   {"iPhone7,1", 401, 6},    {"iPhone8,2", 401, 8},
    {"iPhone8,1", 401, 7},   {"iPod1,1", 163, 0},     {"iPod2,1", 163, 0},      {"iPod3,1", 163, 0},
    {"iPod4,1", 326, 1},     {"iPod5,1", 326, 1},     {"iPad1,1", 132, 2},      {"iPad2,1", 132, 2},
    {"iPad2,2", 132, 2},     {"iPad2,3", 132, 2},     {"iPad2,4", 132, 2},      {"iPad3,1", 264, 3},
    {"iPad3,2", 264, 3},     {"iPad3,3", 264, 3},     {"iPad3,4", 264, 3},      {"iPad3,5", 264, 3},
    {"iPad3,6", 264, 3},     {"iPad3,6", 264, 3},     {"iPad4,1", 264, 3},      {"iPad4,2", 264, 3},
    {"iPad4,3", 264, 3},     {"iPad5,1", 326, 3},     {"iPad5,2", 326, 3},      {"iPad5,3", 264, 3},
    {"iPad5,4", 264, 3},     {"iPad6,8", 264, 3},     {"iPad2,5", 163, 2},      {"iPad2,6", 163, 2},
    {"iPad2,7", 163, 2},     {"iPad4,4", 264, 3},     {"iPad4,5", 264, 3},      {"iPad4,6", 264, 3},
    {"iPad4,7", 264, 3},     {"iPad4,8", 264, 3},     {"iPad4,9", 264, 3},      {"AppleTV2,1", 163, 2},
    {"AppleTV3,1", 163, 2},  {"AppleTV3,2", 163, 2},  {"AppleTV5,3", 163, 2},   {"i386", 163, 9},
    {"x86_64", 163, 9},
};
// Adding or removing a row stops the build until this count is changed with it.
static_assert(sizeof ROWS / sizeof ROWS[0] == 57, "the device table has 57 rows");

static bool g_overridden;
static std::string g_override;

const char* DeviceTable_Model()
{
    // The pointer leads into g_override, so it must not be kept across a call of
    // DeviceTable_SetModel.
    if (g_overridden) return g_override.c_str();
    const char* setting = getenv("LOOMCRAFT_DEVICE_MODEL");
    return setting != nullptr && setting[0] != '\0' ? setting : DEVICE_MODEL_DEFAULT;
}

void DeviceTable_SetModel(const char* model)
{
    g_overridden = model != nullptr;
    g_override = model != nullptr ? model : "";
}

const DeviceTableRow* DeviceTable_Find()
{
    const char* model = DeviceTable_Model();
    for (const DeviceTableRow& row : ROWS) {
        // The match is exact, case included: "ipad2,5" does not find the "iPad2,5" row.
        if (strcmp(row.model, model) == 0) return &row;
    }
    return nullptr;
}

int32_t DeviceTable_GetDeviceCode()
{
    const DeviceTableRow* row = DeviceTable_Find();
    return row != nullptr ? row->deviceCode : 1;
}

float Device_GetDPIX()
{
    const DeviceTableRow* row = DeviceTable_Find();
    if (row != nullptr) return (float)row->dpi;
    // DeviceType starts at 1, which is odd, so an unknown model gets 326 until that variable
    // changes.
    return (DeviceType & 1) != 0 ? 326.0f : 163.0f;
}

float Device_GetDPIY() { return Device_GetDPIX(); }
