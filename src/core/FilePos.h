// File positions as the file digest built-ins read them: after seeking to the
// end, the position from fgetpos serves as the file length.
#pragma once

#include <cstdint>
#include <cstdio>

// The low 32 bits of the position.
int32_t FilePos_ToInt(const fpos_t& position);
