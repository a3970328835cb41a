// What this host tells of the machine: see the header.
#include "host/HostInfo.h"

#include <cstdlib>
#include <cstring>

#include "core/MemoryManager.h"
#include "platform/PurchaseController.h"

int HostInfo_OSType() { return 3; }

void HostInfo_DeviceIdentifier(char** out)
{
    char* identifier = Store_GetDeviceIdentifier();
    const char* text = identifier != nullptr ? identifier : "";
    *out = (char*)MEMORY_ALLOC(strlen(text) + 1);
    strcpy(*out, text);
    free(identifier);
}
