// The GPU-state built-ins of newer games: the pending render and sampler
// states of the state cache (gpu/GPUState.h) read and set one by one, pushed
// and popped, and read into or set from a ds_map as a whole. Setters preset
// their result to -1, most getters to 0; a wrong argument count is a
// non-fatal runtime error naming the built-in, after which nothing changes.
// Registered by the 3D family (gfx/Function_3D.h). Game thread only.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_GPUSetBlendEnable);
BUILTIN(F_GPUSetZTestEnable);
BUILTIN(F_GPUSetZFunc);
BUILTIN(F_GPUSetZWriteEnable);
BUILTIN(F_GPUSetFog);
BUILTIN(F_GPUSetCullMode);
BUILTIN(F_GPUSetBlendMode);
BUILTIN(F_GPUSetBlendModeExt);
BUILTIN(F_GPUSetBlendModeExtSepAlpha);
BUILTIN(F_GPUSetColourWriteEnable);
BUILTIN(F_GPUSetAlphaTestEnable);
BUILTIN(F_GPUSetAlphaTestRef);
BUILTIN(F_GPUSetAlphaTestFunc);
BUILTIN(F_GPUSetTexFilter);
BUILTIN(F_GPUSetTexFilterExt);
BUILTIN(F_GPUSetTexRepeat);
BUILTIN(F_GPUSetTexRepeatExt);
BUILTIN(F_GPUGetBlendEnable);
BUILTIN(F_GPUGetZTestEnable);
BUILTIN(F_GPUGetZFunc);
BUILTIN(F_GPUGetZWriteEnable);
BUILTIN(F_GPUGetFog);
BUILTIN(F_GPUGetCullMode);
BUILTIN(F_GPUGetBlendMode);
BUILTIN(F_GPUGetBlendModeExt);
BUILTIN(F_GPUGetBlendModeExtSepAlpha);
BUILTIN(F_GPUGetBlendModeSrc);
BUILTIN(F_GPUGetBlendModeDest);
BUILTIN(F_GPUGetBlendModeSrcAlpha);
BUILTIN(F_GPUGetBlendModeDestAlpha);
BUILTIN(F_GPUGetColourWriteEnable);
BUILTIN(F_GPUGetAlphaTestEnable);
BUILTIN(F_GPUGetAlphaTestRef);
BUILTIN(F_GPUGetAlphaTestFunc);
BUILTIN(F_GPUGetTexFilter);
BUILTIN(F_GPUGetTexFilterExt);
BUILTIN(F_GPUGetTexRepeat);
BUILTIN(F_GPUGetTexRepeatExt);
BUILTIN(F_GPUPushState);
BUILTIN(F_GPUPopState);
BUILTIN(F_GPUGetState);
BUILTIN(F_GPUSetState);
