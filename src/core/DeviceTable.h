// The table of device models: each model's dots per inch and device code.
// The model is a setting of ours, since this platform has no such hardware
// query: LOOMCRAFT_DEVICE_MODEL in the environment (e.g. "iPad2,5"), else
// "x86_64", the desktop-like model (163 dpi, device code 9). The first row
// whose model equals the setting wins. Game thread only.
#pragma once

#include <cstdint>

struct DeviceTableRow {
    const char* model;
    int32_t dpi;
    int32_t deviceCode;
};

const char* const DEVICE_MODEL_DEFAULT = "x86_64";

// The device code the game view keeps from its creation (1 until then).
extern int32_t DeviceType;

// The model in use: the override, else the environment setting, else the
// default.
const char* DeviceTable_Model();
// Replaces the setting (tests); null returns to the environment's.
void DeviceTable_SetModel(const char* model);
// The row of the model in use, null when the table has none.
const DeviceTableRow* DeviceTable_Find();
// That row's device code; 1 when there is no row.
int32_t DeviceTable_GetDeviceCode();
// The row's dpi; with no row 326 for an odd DeviceType and 163 for an even
// one.
float Device_GetDPIX();
float Device_GetDPIY();
