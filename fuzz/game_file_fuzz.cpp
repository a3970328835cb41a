// A game data file: the pre-scan and the chunk loop over it (header, options,
// language, strings, code entries, variable and function chains, scripts,
// texture pages and textures, sprites, paths, fonts, timelines, objects, rooms,
// extension packages, shaders), then the extensions' dispatch tables, a code object for every
// code entry, the event lists over the objects' parent chains and every
// sprite's stored masks unpacked and tested. A
// damaged file must end in its refusal line, never in a read or write outside
// the image.
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/Platform.h"
#include "data/GameImage.h"
#include "data/Path.h"
#include "data/Sprite.h"
#include "fuzz/FuzzTarget.h"
#include "gfx/Font_Main.h"
#include "gfx/Shader.h"
#include "gpu/Graphics_Texture.h"
#include "host/LoaderSteps.h"
#include "host/BuiltinFamilies.h"
#include "load/Extension_Prepare.h"
#include "load/Runner_Form.h"
#include "vm/CCode.h"
#include "vm/Code_Variable.h"
#include "vm/TNObjectBase.h"
#include "world/CObject.h"
#include "world/Extension.h"

static void Quiet(const char*) {}
static void NoExit(int) { g_ErrorAborting = false; }

LC_FUZZ_TARGET(game_file)
{
    static bool registered = false;
    PlatformLogSink sink = Platform_SetLogSink(Quiet);
    ErrorExitHook exitHook = Error_SetExitHook(NoExit);
    bool dialogs = g_ShowErrorDialogs;
    g_ShowErrorDialogs = false;
    LoaderSteps_Install();
    // The registry is process-wide: the families are registered once.
    if (!registered) InitLCLFunctions();
    registered = true;
    FormHooks.registerBuiltins = nullptr;

    // The passes patch the image in place and keep pointers into it.
    uint8_t* image = (uint8_t*)MemoryManager_Alloc(size ? size : 1, __FILE__, __LINE__, false);
    if (size) memcpy(image, data, size);
    PreScanGameData(image, (uint32_t)size);
    // The built-in script objects are the object model's, not the loader's.
    ScriptObjectModeFlag = false;
    if (ProcessChunks(image, (uint32_t)size)) {
        Extension_Prepare();
        for (int i = 0; i < GameData_CodeCount; i++) delete CCode::Construct(i, 0);
        Object_Prepare();
        Object_BuildEventLists();
        for (int i = 0; i < Sprite_Count(); i++) {
            CSprite* sprite = Sprite_Get(i);
            if (sprite) sprite->CollidesPoint(-1, 0, 0, 1, 1, 1.0f, 1.0f, 0.0f);
        }
        for (int i = 0; i < Path_Count(); i++) {
            CPath* path = Path_Get(i);
            if (path) path->GetX(0.5f);
        }
    }
    ScriptObjectModeFlag = false;

    Code_ReleaseBuffers();
    Runner_FreeGame();
    Font_Free();
    Shader_FreeAll();
    Code_Variable_Free();
    GR_Texture_FreeAll();
    MemoryManager_Free(image);
    FormHooks = FormHookTable{};
    Error_ResetState();
    g_ShowErrorDialogs = dialogs;
    Error_SetExitHook(exitHook);
    Platform_SetLogSink(sink);
    return 0;
}
