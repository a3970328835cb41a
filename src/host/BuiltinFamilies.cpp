// The built-in families' registration: see the header.
#include "host/BuiltinFamilies.h"

#include "audio/Function_Audio.h"
#include "core/Console.h"
#include "core/Function_Data_Structures.h"
#include "core/Function_Math.h"
#include "data/GameHeader.h"
#include "draw/Function_Particle.h"
#include "gfx/Function_3D.h"
#include "gfx/Function_Shader.h"
#include "gfx/Function_Vertex.h"
#include "gpu/VertexFormat.h"
#include "host/ActionTable.h"
#include "host/Function_Graphic.h"
#include "platform/Function_OtherPlatforms.h"
#include "platform/Function_Push.h"
#include "host/Function_Resource.h"
#include "platform/Function_Tarn.h"
#include "io/Function_Buffer.h"
#include "io/Function_File.h"
#include "io/Function_Network.h"
#include "physics/Function_Physics.h"
#include "platform/Function_Gamepad.h"
#include "platform/Function_Interaction_Dialog.h"
#include "room/Function_Layer.h"
#include "world/Function_Game.h"
#include "world/Function_Misc.h"
#include "world/HighScore.h"

// Loads the high scores, then calls each family's registration in a fixed sequence, writing
// console labels along the way so that a start-up that stops shows roughly how far it got. The
// byte code finds built-ins by index, so moving, inserting or removing a call would shift whatever
// is registered after it.
void InitLCLFunctions()
{
    // Families of later issues keep their labels so the log keeps its form.
    dbg_csol->Output("HighScore..");
    HighScore_Load();
    dbg_csol->Output("Game..");
    InitGameFunctions();
    dbg_csol->Output("Math..");
    InitMathFunctions();
    dbg_csol->Output("Graphic..");
    InitGraphicFunctions();
    dbg_csol->Output("Action..");
    InitActionFunctions();
    dbg_csol->Output("File..");
    InitFileFunctions();
    dbg_csol->Output("Resource..");
    InitResourceFunctions();
    dbg_csol->Output("Interaction..");
    InitInteractionFunctions();
    dbg_csol->Output("3D..");
    // The 3D family takes a value from the game's header, so GameHeader must be filled before this
    // function runs.
    Init3DFunctions(GameHeader.layerModel);
    dbg_csol->Output("Particle..");
    InitParticleFunctions();
    dbg_csol->Output("Misc..");
    InitMiscFunctions();
    dbg_csol->Output("DS..");
    InitDSFunctions();
    dbg_csol->Output("Sound..");
    InitSoundFunctions();
    dbg_csol->Output("Physics..");
    InitPhysicsFunctions();
    dbg_csol->Output("Gamepad..");
    InitGamepadFunctions();
    dbg_csol->Output("Buffers..");
    // The buffer family receives the result of Vertex_BufferCopies as its argument, before the
    // vertex family itself is registered on the next line.
    InitBufferFunctions(Vertex_BufferCopies());
    InitVertexFunctions();
    dbg_csol->Output("Networking..");
    InitNetworkingFunctions();
    dbg_csol->Output("Shaders..");
    InitShaderFunctions();
    InitVertexFormatFunctions();
    // No label is written for this call or the next, so a stop in either leaves "Shaders.." as the
    // last label in the log.
    InitSteamFunctions();
    InitPushFunctions();
    dbg_csol->Output("Tarn..");
    InitTarnFunctions();
    InitWin8Functions();
    InitLayerFunctions();
    dbg_csol->Output("Fini\n");
}

