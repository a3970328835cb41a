// Start-up wiring of the layers: see the header.
#include "host/StartUp.h"

#include "audio/Audio.h"
#include "core/Error.h"
#include "gfx/CBitmap32.h"
#include "gfx/Font_Main.h"
#include "gfx/Graphics.h"
#include "host/OSConstants.h"
#include "host/PlatformPaths.h"
#include "host/RunnerStartUp.h"
#include "resources/GameData.h"
#include "resources/ResourceNames.h"
#include "resources/Sprite.h"
#include "room/Room.h"
#include "vm/Code_Constant.h"
#include "vm/Debug_NetworkInterface.h"
#include "vm/Script.h"
#include "vm/VM_Error.h"
#include "world/CObject.h"
#include "world/IO_Main.h"
#include "world/Run.h"

// The order in which asset names shadow one another.
static const ResourceFinder RESOURCE_FINDERS[] = {
    Sprite_Find, Sound_Find, Object_Find, Audio_FindSound, Background_Find, Path_Find,
    Font_Find,   TimeLine_Find, Script_Find, Room_Find, Shader_Find,
};

static bool DebuggerPaused() { return DebugPaused != 0; }
static void SetDebuggerPaused(bool paused) { Debug_SetPaused(paused ? 1 : 0); }
static bool WaitForDebugger() { return g_DebugWaitForDebugger != 0; }

// What sprites ask of bitmaps and textures.
static void DeleteBitmap(CBitmap32* bitmap) { delete bitmap; }

static const uint32_t* BitmapPixels(const CBitmap32* bitmap, int* width, int* height)
{
    if (!bitmap->valid) return nullptr;
    *width = bitmap->width;
    *height = bitmap->height;
    return bitmap->data.pixels;
}

static int32_t* OpaqueBounds(const CBitmap32* bitmap) { return bitmap->GetOpaqueBounds(); }
static IBitmap* BitmapToImage(const CBitmap32* bitmap) { return bitmap->ToIBitmap(); }
static int TextureFromBitmap(CBitmap32* bitmap) { return GR_Texture_CreateFromBitmap(bitmap); }

void StartUp_InstallHooks()
{
    SpriteHooks = SpriteHookTable{DeleteBitmap,      BitmapPixels,    OpaqueBounds,      BitmapToImage,
                                  TextureFromBitmap, GR_Texture_Free, GR_Texture_Preload};
    Platform_InstallFileRoots();
    const ErrorContext errors = {VM_WriteErrorReport, GR_BeforeDialog, IO_Clear, Run_StopAfterError};
    Error_SetContext(&errors);
    Code_Constant_SetFinders(RESOURCE_FINDERS, (int)(sizeof RESOURCE_FINDERS / sizeof RESOURCE_FINDERS[0]));
    Code_Constant_SetPlatformConstants(RegisterOSConstants);
    RunnerStartUp_InstallLoaderHooks();
    RunHooks.tickDebugger = TickDebugger;
    RunHooks.debugPaused = DebuggerPaused;
    RunHooks.setDebugPaused = SetDebuggerPaused;
    RunHooks.waitForDebugger = WaitForDebugger;
}
