// fpos_t is opaque in the standard; glibc keeps the byte offset in __pos.
#include "core/FilePos.h"

#ifndef __GLIBC__
#error "FilePos_ToInt reads glibc's fpos_t layout"
#endif

int32_t FilePos_ToInt(const fpos_t& position)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(position.__pos)));
}
