// Registers the Resource family. Its kinds live beside their subsystems.
#include "host/Function_Resource.h"

#include "audio/CSoundAsset.h"
#include "audio/Function_Sound.h"
#include "audio/Sound_Main.h"
#include "core/Builtin.h"
#include "core/RValue.h"
#include "data/Background.h"
#include "data/Function_Path.h"
#include "data/GameHeader.h"
#include "data/Path.h"
#include "data/Sprite.h"
#include "gfx/Font_Main.h"
#include "gfx/Function_Background.h"
#include "gfx/Function_Font.h"
#include "gfx/Function_Sprite.h"
#include "gfx/Shader.h"
#include "room/Function_Room.h"
#include "room/Room.h"
#include "vm/Code_Constant.h"
#include "vm/Function_Script.h"
#include "vm/Script.h"
#include "world/CObject.h"
#include "world/Function_Object.h"
#include "world/Function_TimeLine.h"
#include "world/TimeLine.h"

// The asset types of asset_get_type, in the order the kinds are tried
// (objects first, unlike the shadowing order of asset_get_index).
struct AssetKind {
    // Gives the index of the named asset; F_AssetGetType takes a negative result as not found.
    int (*find)(const char* name);
    int type;
};

// The first kind that knows the name wins: a name shared by an object and a sprite gives 0, not 1.
// Sounds are looked for in two tables, and both report type 2.
static const AssetKind ASSET_KINDS[] = {
    {Object_Find, 0},     {Sprite_Find, 1},   {Sound_Find, 2},    {Audio_FindSound, 2},
    {Background_Find, 4}, {Path_Find, 5},     {Font_Find, 7},     {TimeLine_Find, 8},
    {Script_Find, 6},     {Room_Find, 3},     {Shader_Find, 10},
};

void F_AssetGetIndex(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The resolver writes the result itself; ASSET_KINDS plays no part here, so the two look-ups
    // can settle a shared name differently.
    Code_Constant_Resolve(TNGetString(args, 0), result);
}

void F_AssetGetType(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* name = TNGetString(args, 0);
    // Set first, so that a missing name and a name no kind knows both give -1.
    RValue_SetReal(result, -1);
    if (name == nullptr) return;
    for (const AssetKind& kind : ASSET_KINDS) {
        // Index 0 is a real asset, so the test must include it.
        if (kind.find(name) >= 0) {
            RValue_SetReal(result, kind.type);
            return;
        }
    }
}

void InitResourceFunctions()
{
    InitSpriteFunctions(Form_FormatWord);
    InitBackgroundFunctions(Form_FormatWord);
    InitSoundResourceFunctions();
    InitFontFunctions();
    InitScriptFunctions();
    InitPathFunctions();
    InitTimeLineFunctions();
    // Objects and rooms are the two kinds whose registration depends on the header's layer model.
    InitObjectFunctions(GameHeader.layerModel);
    InitRoomFunctions(GameHeader.layerModel);
    Code_Function_Add("asset_get_index", F_AssetGetIndex, 1, 1);
    Code_Function_Add("asset_get_type", F_AssetGetType, 1, 1);
}
