// The device, display and OS built-ins of the platform-service family: the
// timer, platform and OS information, the GUI size and the mapping of
// pointer devices onto it, the device input queries and the OS switches.
// The GUI size state is Room_GUI (room/Room.h), which room drawing reads;
// tilt comes from the device's (platform/Device.h), which nothing writes on
// this platform (no accelerometer), so it reads 0. Main thread only.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_GetTimer);
BUILTIN(F_TarnGetPlatform);
BUILTIN(F_TarnGetDevice);
BUILTIN(F_TarnGetCPUDetails);
BUILTIN(F_OsGetConfig);
BUILTIN(F_OsGetInfo);
BUILTIN(F_OsGetLanguage);
BUILTIN(F_OsGetRegion);
BUILTIN(F_CodeIsCompiled);
BUILTIN(F_DisplayGetDpiX);
BUILTIN(F_DisplayGetDpiY);
BUILTIN(F_DisplaySetGuiSize);
BUILTIN(F_DisplayGetGuiWidth);
BUILTIN(F_DisplayGetGuiHeight);
BUILTIN(F_DisplaySetGuiMaximise);
BUILTIN(F_DeviceMouseCheckButton);
BUILTIN(F_DeviceMouseCheckButtonPressed);
BUILTIN(F_DeviceMouseCheckButtonReleased);
BUILTIN(F_DeviceMouseX);
BUILTIN(F_DeviceMouseY);
BUILTIN(F_DeviceMouseRawX);
BUILTIN(F_DeviceMouseRawY);
BUILTIN(F_DeviceMouseXToGui);
BUILTIN(F_DeviceMouseYToGui);
BUILTIN(F_DeviceGetTiltX);
BUILTIN(F_DeviceGetTiltY);
BUILTIN(F_DeviceGetTiltZ);
BUILTIN(F_DeviceIsKeypadOpen);
BUILTIN(F_WindowHasFocus);
BUILTIN(F_OsIsNetworkConnected);
BUILTIN(F_OsPowersaveEnable);
BUILTIN(F_OsLockOrientation);
