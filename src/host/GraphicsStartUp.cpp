// The start-up's graphics step: see the header.
#include "host/GraphicsStartUp.h"

#include <string>

#include "core/Console.h"
#include "data/Background.h"
#include "data/GameHeader.h"
#include "data/GameOptions.h"
#include "data/Sprite.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Window.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "host/GameWindow.h"
#include "platform/InfoPlist.h"
#include "host/Screen.h"
#include "load/Runner_Form.h"
#include "world/Run.h"

// The overlay's settings: the "Debug" switch of the options file, and the
// touch sequences of the app settings (else the built-in ones).
static void OverlaySettings()
{
    // Zero in the options file leaves DebugOptions as it was.
    if (RunnerIni.debugOverlayFlags) DebugOptions = (uint32_t)RunnerIni.debugOverlayFlags;
    static const char* const keys[2] = {"DebugOverlayOpenSequence", "DebugOverlayEnableSequence"};
    for (int which = 0; which < 2; which++) {
        std::string value;
        // A key that is not set is skipped, which keeps the built-in sequence. The index passed on
        // below is the position in keys: 0 for open, 1 for enable.
        if (!InfoPlist_GetValue(keys[which], &value)) continue;
        if (!DebugOverlay_SetSequence(which, value.c_str())) {
            dbg_csol->Output("%s: not a touch sequence, the built-in one is kept\n", keys[which]);
        }
    }
}

bool GraphicsStartUp_Init()
{
    if (Option_IsSet(OPTION_DISPLAY_MODE)) GR_Display_SetAll(-1, -1, -1, -1);
    dbg_csol->Output("GR_D3D_Init()\n");
    int width = GameHeader.windowWidth, height = GameHeader.windowHeight;
    GameWindow_SetTitle(GameHeader_DisplayName());
    // The screen comes first: its framebuffer is bound below, before the device is started on it.
    // A failure here or in GR_D3D_Init returns before any resource texture is touched.
    if (!Screen_SetSize(width, height)) return false;
    Screen_LayoutView();
    TexturesM_Init();
    SetCurrentFramebuffer(Screen_Framebuffer());
    // This call reports failure as 0.
    if (GR_D3D_Init(nullptr, width, height, GameHeader.infoFlags) == 0) return false;
    OverlaySettings();
    GR_Draw_Init();
    // Reached only once the device exists, with the same size from the game header that the device
    // was given.
    Window_SetSize(width, height);
    dbg_csol->Output("Background_InitTextures()\n");
    Background_InitTextures();
    dbg_csol->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    dbg_csol->Output("Font_InitTextures()\n");
    return true;
}
