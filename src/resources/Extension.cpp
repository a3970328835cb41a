// Stand-in extension function look-up over the stand-in resource names.
#include "resources/Extension.h"

#include "resources/ResourceNames.h"

int Extension_FindFunction(const char* name) { return ResourceNames_FindFirst(RESOURCE_EXTENSION_FUNCTION, name); }
