// Device, display and OS information as this platform answers it: the OS
// and device codes, the display size, the OS version packed from uname's
// release, the language and region from the locale settings, the allowed
// orientations, power saving (the screen saver) and the os_get_info map.
// The device model is the device table's setting (core/DeviceTable.h); the
// system values a model stands for on the device are read from the machine
// running the game. Main thread only.
#pragma once

#include <string>

int Device_GetType();
int Device_GetCPUDetails();
double Platform_GetDisplayWidth();
double Platform_GetDisplayHeight();

// A version text split at "." into major, minor and patch (leading digits
// of each, a missing part 0): major << 24 | (minor & 0xFFFF) << 12 |
// (patch & 0xFFF).
double Device_PackOSVersion(const char* text);
// The packed kernel release.
double Device_GetOSVersion();

// The language (two letters) and country code of a locale name such as
// "en_GB.UTF-8" or "pt_BR:en"; "C", "POSIX" and an empty name give "en"
// and "".
std::string Device_LanguageOfLocale(const char* locale);
std::string Device_RegionOfLocale(const char* locale);
// From the first preferred language of the environment (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG) and the current locale's country (LC_ALL, LC_CTYPE,
// LANG); each worked out once and kept.
const char* Device_GetLanguage();
const char* Device_GetRegion();

bool Device_IsNetworkAvailable();
// Power saving on lets the screen saver start; off keeps it away.
void Device_SetPowerSave(bool enable);
bool Device_PowerSaveEnabled();
// The accelerometer's tilt on each axis (0 x, 1 y, 2 z) and whether a
// keypad is open: there is neither here, so they read 0 and false unless
// set (tests).
void Device_SetTilt(float x, float y, float z);
float Device_GetTilt(int axis);
bool Device_IsKeypadOpen();

// AllowedOrientations from the four flags (a mask of 0 allows all four);
// the view is asked to requery.
void Orientation_SetAllowed(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
// os_lock_orientation: above 0 only the current orientation, else the
// options file's set again.
void Device_LockOrientation(int lock);

// The system value a name stands for: "hw.machine" the device model
// setting, "hw.model" uname's machine; "" for other names.
std::string Device_SysctlString(const char* name);
// A new ds_map with the device entries and the graphics entries; its index.
int Device_GetInfoMap();

// The service's state back to program start (the reset-all): the caches,
// the power-save state and the tilt.
void Device_Reset();
