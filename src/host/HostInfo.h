// What this host tells of the machine, for the platform layer
// (core/Platform.h): the OS type (Linux) and the device identifier, which the
// store keeps (platform/PurchaseController.h).
#pragma once

// 3, Linux.
int HostInfo_OSType();
// A new memory-manager copy of the device identifier (the caller frees it).
void HostInfo_DeviceIdentifier(char** out);
