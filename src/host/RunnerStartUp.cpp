// Stand-in start-up: registration and loading only; the window, graphics,
// input and the first room come with the start-up module.
#include "host/RunnerStartUp.h"

#include <cstdlib>

#include "core/Console.h"
#include "core/Function_Data_Structures.h"
#include "core/Function_Math.h"
#include "gfx/Graphics.h"
#include "resources/Runner_Form.h"
#include "resources/TPageEntry.h"
#include "world/Function_Misc.h"
#include "world/HighScore.h"
#include "host/Runner_GameDirectory.h"

void InitLCLFunctions()
{
    // Families of later issues keep their labels so the log keeps its form.
    dbg_csol->Output("HighScore..");
    HighScore_Load();
    dbg_csol->Output("Game..");
    dbg_csol->Output("Math..");
    InitMathFunctions();
    static const char* const middle[] = {"Graphic..", "Action..", "File..", "Resource..", "Interaction..",
                                         "3D..",      "Particle.."};
    for (const char* label : middle) dbg_csol->Output("%s", label);
    dbg_csol->Output("Misc..");
    InitMiscFunctions();
    dbg_csol->Output("DS..");
    InitDSFunctions();
    static const char* const after[] = {"Sound..",   "Physics..", "Gamepad..", "Buffers..",
                                        "Networking..", "Shaders..", "Tarn.."};
    for (const char* label : after) dbg_csol->Output("%s", label);
    dbg_csol->Output("Fini\n");
}

void RunnerStartUp_InstallLoaderHooks()
{
    FormHooks.registerBuiltins = InitLCLFunctions;
    FormHooks.setGameDirectory = Runner_SetGameDirectory;
    FormHooks.createTexture = GR_Texture_CreateFromData;
}

int RunnerStartUp_LoadGame()
{
    if (RunnerLoadGame() != 0) return 1;
    uint32_t length;
    const uint8_t* image = Runner_GameImage(&length);
    dbg_csol->Output("Get Resolution\n");
    PreScanGameData(image, length);
    dbg_csol->Output("Init Graphics\n");
    if (!InitGraphics()) return 1;
    dbg_csol->Output("Do The Work\n");
    srand(2101988);
    if (!LoadGameData()) {
        dbg_csol->Output("Failed to load the game\n");
        return 1;
    }
    dbg_csol->Output("PrepareGame()\n");
    if (!PrepareGame()) return 1;
    return 0;
}
