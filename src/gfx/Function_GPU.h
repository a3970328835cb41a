// The GPU-state built-ins of newer games: the pending render and sampler
// states of the state cache (gfx/GPUState.h) read and set one by one, pushed
// and popped, and read into or set from a ds_map as a whole. Setters preset
// their result to -1, most getters to 0; a wrong argument count is a
// non-fatal runtime error naming the built-in, after which nothing changes.
// Registered by the 3D family (gfx/Function_3D.h). Game thread only.
#pragma once

struct RValue;
struct CInstance;

#define GPU_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

GPU_BUILTIN(F_GPUSetBlendEnable);
GPU_BUILTIN(F_GPUSetZTestEnable);
GPU_BUILTIN(F_GPUSetZFunc);
GPU_BUILTIN(F_GPUSetZWriteEnable);
GPU_BUILTIN(F_GPUSetFog);
GPU_BUILTIN(F_GPUSetCullMode);
GPU_BUILTIN(F_GPUSetBlendMode);
GPU_BUILTIN(F_GPUSetBlendModeExt);
GPU_BUILTIN(F_GPUSetBlendModeExtSepAlpha);
GPU_BUILTIN(F_GPUSetColourWriteEnable);
GPU_BUILTIN(F_GPUSetAlphaTestEnable);
GPU_BUILTIN(F_GPUSetAlphaTestRef);
GPU_BUILTIN(F_GPUSetAlphaTestFunc);
GPU_BUILTIN(F_GPUSetTexFilter);
GPU_BUILTIN(F_GPUSetTexFilterExt);
GPU_BUILTIN(F_GPUSetTexRepeat);
GPU_BUILTIN(F_GPUSetTexRepeatExt);
GPU_BUILTIN(F_GPUGetBlendEnable);
GPU_BUILTIN(F_GPUGetZTestEnable);
GPU_BUILTIN(F_GPUGetZFunc);
GPU_BUILTIN(F_GPUGetZWriteEnable);
GPU_BUILTIN(F_GPUGetFog);
GPU_BUILTIN(F_GPUGetCullMode);
GPU_BUILTIN(F_GPUGetBlendMode);
GPU_BUILTIN(F_GPUGetBlendModeExt);
GPU_BUILTIN(F_GPUGetBlendModeExtSepAlpha);
GPU_BUILTIN(F_GPUGetBlendModeSrc);
GPU_BUILTIN(F_GPUGetBlendModeDest);
GPU_BUILTIN(F_GPUGetBlendModeSrcAlpha);
GPU_BUILTIN(F_GPUGetBlendModeDestAlpha);
GPU_BUILTIN(F_GPUGetColourWriteEnable);
GPU_BUILTIN(F_GPUGetAlphaTestEnable);
GPU_BUILTIN(F_GPUGetAlphaTestRef);
GPU_BUILTIN(F_GPUGetAlphaTestFunc);
GPU_BUILTIN(F_GPUGetTexFilter);
GPU_BUILTIN(F_GPUGetTexFilterExt);
GPU_BUILTIN(F_GPUGetTexRepeat);
GPU_BUILTIN(F_GPUGetTexRepeatExt);
GPU_BUILTIN(F_GPUPushState);
GPU_BUILTIN(F_GPUPopState);
GPU_BUILTIN(F_GPUGetState);
GPU_BUILTIN(F_GPUSetState);

#undef GPU_BUILTIN
