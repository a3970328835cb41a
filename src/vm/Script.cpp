// Stand-in script look-up over the stand-in resource names.
#include "vm/Script.h"

#include "resources/ResourceNames.h"

int Script_Find(const char* name) { return ResourceNames_FindLast(RESOURCE_SCRIPT, name); }
