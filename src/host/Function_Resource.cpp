// Registers the Resource family. Its kinds live beside their subsystems;
// the sprite, background, path and room built-ins are not built yet.
#include "host/Function_Resource.h"

#include "audio/Function_Sound.h"
#include "gfx/Function_Font.h"
#include "resources/Function_TimeLine.h"
#include "resources/GameHeader.h"
#include "vm/Function_Script.h"
#include "world/Function_Object.h"

void InitResourceFunctions()
{
    InitSoundResourceFunctions();
    InitFontFunctions();
    InitScriptFunctions();
    InitTimeLineFunctions();
    InitObjectFunctions(GameHeader.layerModel);
}
