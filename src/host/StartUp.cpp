// Start-up wiring of the layers: see the header.
#include "host/StartUp.h"

#include <climits>
#include <string>

#include "audio/Audio.h"
#include "audio/Audio_Debug.h"
#include "audio/CSoundAsset.h"
#include "audio/Sound_Main.h"
#include "audio/SoundHardware.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "data/Background.h"
#include "data/GameHeader.h"
#include "data/Path.h"
#include "data/Sprite.h"
#include "draw/Room_Draw.h"
#include "gfx/Room_Views.h"
#include "draw/Sprite_Draw.h"
#include "gfx/BuiltinImages.h"
#include "gfx/Camera.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Font_Class.h"
#include "gfx/Font_Main.h"
#include "gfx/Function_Display.h"
#include "gfx/Function_Vertex.h"
#include "gfx/Gfx.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Text.h"
#include "gfx/Graphics_Window.h"
#include "gfx/Shader.h"
#include "gfx/Sprite_Image.h"
#include "gfx/Surface.h"
#include "gfx/Variable_Graphics.h"
#include "gfx/VectorBitmap.h"
#include "gpu/DebugTiming.h"
#include "gpu/GPU.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/GraphicsHooks.h"
#include "gpu/ReadBack.h"
#include "gpu/TexturesM.h"
#include "host/AdvertsExt.h"
#include "host/AppDelegate.h"
#include "host/CommandLine.h"
#include "host/DialogWindow.h"
#include "host/ES2Renderer.h"
#include "host/ExtensionObjects.h"
#include "host/FacebookExtension.h"
#include "host/Function_Tarn.h"
#include "host/Gamepad.h"
#include "host/GameWindow.h"
#include "host/InfoPlist.h"
#include "host/PlatformPaths.h"
#include "host/PlatformServices.h"
#include "host/RunnerStartUp.h"
#include "io/Function_FileSystem.h"
#include "io/Function_Network.h"
#include "load/Runner_Form.h"
#include "physics/CPhysicsObject.h"
#include "physics/CPhysicsWorld.h"
#include "physics/PhysicsInstanceBody.h"
#include "physics/Variable_Physics.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "skeleton/SkeletonAnimation_Class.h"
#include "vm/Code_Constant.h"
#include "vm/Debug_GameData.h"
#include "vm/JS_BuiltinObjects.h"
#include "vm/Script.h"
#include "vm/VM_Error.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/EventDispatch.h"
#include "world/IO_Main.h"
#include "world/Run.h"
#include "world/TimeLine.h"
#include "world/Variable_BuiltIn.h"

// The order in which asset names shadow one another.
static const ResourceFinder RESOURCE_FINDERS[] = {
    Sprite_Find, Sound_Find, Object_Find, Audio_FindSound, Background_Find, Path_Find,
    Font_Find,   TimeLine_Find, Script_Find, Room_Find, Shader_Find,
};

// The asset kinds of the resource object, in its order.
static const JSResourceKind RESOURCE_KINDS[] = {
    {Object_GetCount, Object_Exists, Object_GetName},
    {Sprite_Count, Sprite_Exists, Sprite_GetName},
    {Sound_Count, Sound_Exists, Sound_GetName},
    {Audio_GetSoundCount, Audio_Exists, Audio_GetNameUnchecked},
    {Background_GetCount, Background_Exists, Background_GetName},
    {Path_Count, Path_Exists, Path_GetName},
    {Font_GetCount, Font_Exists, Font_GetName},
    {TimeLine_GetCount, TimeLine_Exists, TimeLine_GetName},
    {Script_Count, Script_Exists, Script_GetName},
    {Room_Number, Room_Exists, Room_Name},
    {Shader_Count, Shader_Exists, Shader_GetName},
};

// Room start and end: layer-model rooms run camera scripts on an instance of
// their own; the window takes the room's size.
static void RoomStarted(CRoom*)
{
    if (GameData_LayerModel()) Camera_CreateScriptInstance(&g_Gfx.cameras);
    Room_ResizeWindow();
}

static void RoomEnded()
{
    if (GameData_LayerModel()) Camera_FreeScriptInstance(&g_Gfx.cameras);
}

// The cameras of room views.
static void DestroyAllCameras() { Camera_DestroyAll(&g_Gfx.cameras); }
static int CreateCamera() { return Camera_Create(&g_Gfx.cameras)->id; }
static int CreateViewCamera(const CRoomView* view) { return Camera_CreateFromRoomView(&g_Gfx.cameras, view)->id; }
static void DestroyCamera(int id) { Camera_Destroy(&g_Gfx.cameras, id); }

static int CloneCamera(int id)
{
    CCamera* camera = Camera_Clone(&g_Gfx.cameras, id);
    return camera != nullptr ? camera->id : -1;
}

// The mouse through the drawn views.
static void MouseRoomPosition(int32_t* x, int32_t* y)
{
    *x = GR_Window_ViewsMouseX(0);
    *y = GR_Window_ViewsMouseY(0);
}

// The room rectangle a view's camera sees: the bounds of the device corners
// through its inverse view x projection; all 0 without a camera.
static void ViewCameraRect(int view, int32_t rect[4])
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    const CRoom* room = Current_Room;
    if (room == nullptr || view < 0 || view >= ROOM_VIEW_COUNT) return;
    const CCamera* camera = Camera_Find(&g_Gfx.cameras, room->views[view]->cameraId);
    if (camera == nullptr) return;
    const float* m = camera->inverseViewProjection;
    for (int corner = 0; corner < 4; corner++) {
        float nx = corner & 1 ? 1.0f : -1.0f, ny = corner & 2 ? 1.0f : -1.0f;
        int32_t x = GR_Window_Truncate(nx * m[0] + ny * m[4] + m[12]);
        int32_t y = GR_Window_Truncate(nx * m[1] + ny * m[5] + m[13]);
        if (corner == 0 || x < rect[0]) rect[0] = x;
        if (corner == 0 || y < rect[1]) rect[1] = y;
        if (corner == 0 || x > rect[2]) rect[2] = x;
        if (corner == 0 || y > rect[3]) rect[3] = y;
    }
}

// The graphics device on the renderer's screen at the game's size, bound
// before each frame as the renderer does; a window takes the game's name.
static bool GraphicsInit(int width, int height, uint32_t infoFlags)
{
    GameWindow_SetTitle(GameHeader_DisplayName());
    if (!ES2Renderer_SetScreenSize(width, height)) return false;
    TexturesM_Init();
    SetCurrentFramebuffer(ES2Renderer_ScreenFramebuffer());
    if (GR_D3D_Init(nullptr, width, height, infoFlags) == 0) return false;
    GR_Draw_Init();
    Window_SetSize(width, height);
    return true;
}

// A new game: texture interpolation from the options, and no resize of the
// application surface pending.
static void GameStartDisplay()
{
    GR_SetTextureInterpolation(g_GPU.device.interpolationOption);
    g_Gfx.surfaces.appSettings.resizePending = 0;
    g_Gfx.surfaces.appSettings.resizeWidth = g_Gfx.surfaces.appSettings.resizeHeight = -1;
}

// The overlay at graphics start-up: the "Debug" switch of the options file,
// and the touch sequences of the app settings (else the built-in ones).
static void OverlayInit()
{
    if (RunnerIni.debugOverlayFlags) DebugOptions = (uint32_t)RunnerIni.debugOverlayFlags;
    static const char* const keys[2] = {"DebugOverlayOpenSequence", "DebugOverlayEnableSequence"};
    for (int which = 0; which < 2; which++) {
        std::string value;
        if (!InfoPlist_GetValue(keys[which], &value)) continue;
        if (!DebugOverlay_SetSequence(which, value.c_str())) {
            dbg_csol->Output("%s: not a touch sequence, the built-in one is kept\n", keys[which]);
        }
    }
    DebugOverlay_Init();
}

// The audio views draw through the overlay's text and rectangles.
static int OverlayTextWidth(const char* text) { return DebugOverlay_TextWidth(text, INT_MAX); }
static void OverlayPrint(int x, int y, uint32_t outline, uint32_t colour, const char* text)
{
    DebugOverlay_Printf(outline, colour, x, y, "%s", text);
}
static void OverlayFillRect(int x, int y, int width, int height, uint32_t colour)
{
    DebugOverlay_FillRect(colour, (float)x, (float)y, (float)width, (float)height);
}
static AudioDebugPainter OverlayPainter()
{
    return AudioDebugPainter{OverlayTextWidth, DebugOverlay_LineHeight(), OverlayPrint, OverlayFillRect};
}
static void DrawAudioSources()
{
    AudioDebugPainter painter = OverlayPainter();
    Audio_DebugDrawSources(&painter);
}
static void DrawAudioStreams()
{
    AudioDebugPainter painter = OverlayPainter();
    Audio_DebugDrawStreams(&painter);
}

// At the end of a game every voice stops at once, then the GPU states reset.
static void GameEndReset()
{
    Audio_StopAll(true);
    GR_ResetStates(&g_GPU.states);
    GR_Text_Reset();
}

// What sprite fonts ask of the sprite table.
static bool FontSpriteInfo(int index, int* frames, int* width, int* height)
{
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return false;
    *frames = sprite->frameCount;
    *width = sprite->width;
    *height = sprite->height;
    return true;
}

static void FontSpriteBounds(int index, int frame, int* left, int* right)
{
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return;
    int32_t* bounds = Sprite_GetFrameBounds(sprite, frame);
    *left = bounds[0];
    *right = bounds[2];
    MemoryManager_Free(bounds);
}

static void FontSpriteDraw(int index, int frame, float x, float y, float xscale, float yscale, float angle,
                           uint32_t colour, float alpha)
{
    if (CSprite* sprite = Sprite_Get(index)) Sprite_Draw(sprite, frame, colour, x, y, xscale, yscale, angle, alpha);
}

static void FontSpriteDrawGeneral(int index, int frame, float left, float top, float width, float height, float x,
                                  float y, float xscale, float yscale, float angle, const uint32_t colours[4],
                                  float alpha)
{
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return;
    Sprite_DrawGeneral(sprite, frame, colours[0], colours[1], colours[2], colours[3], left, top, width, height, x, y,
                       xscale, yscale, angle, alpha);
}

// The debugger's view of an instance's body, in the phy_* variables' units.
static bool ReadPhysicsBody(const CInstance* instance, DebugPhysicsBody* out)
{
    const CPhysicsObject* object = instance->physicsObject;
    if (object == nullptr || object->body == nullptr) return false;
    const b2Body* body = object->body;
    float s = object->world->scale;
    float r = (float)PhysicsWorld_UpdateSpeed(Current_Room);
    b2Vec2 velocity = body->GetLinearVelocity();
    out->active = body->IsEnabled();
    out->fixedRotation = body->IsFixedRotation();
    out->bullet = body->IsBullet();
    out->dynamic = body->GetType() == b2_dynamicBody;
    out->kinematic = body->GetType() == b2_kinematicBody;
    out->sleeping = !body->IsAwake();
    out->angularVelocity = body->GetAngularVelocity() * (180.0f / 3.14159265358979f);
    out->linearVelocityX = velocity.x / s;
    out->linearVelocityY = velocity.y / s;
    out->speedX = velocity.x / s / r;
    out->speedY = velocity.y / s / r;
    out->positionX = body->GetPosition().x / s;
    out->positionY = body->GetPosition().y / s;
    out->angle = body->GetAngle() * (180.0f / 3.14159265358979f);
    out->comX = body->GetWorldCenter().x / s;
    out->comY = body->GetWorldCenter().y / s;
    out->inertia = body->GetInertia();
    out->mass = body->GetMass();
    return true;
}

void StartUp_InstallHooks()
{
    // The extension classes a game's settings can name.
    ExtensionClass_Register(&AdvertsExt_Class);
    ExtensionClass_Register(&FacebookExtension_Class);
    SpriteHooks = SpriteHookTable{VectorBitmap_CreateTexture, Skeleton_CreateFromBlock, Skeleton_DestroySprite};
    Font_SpriteHooks = FontSpriteHooks{FontSpriteInfo, FontSpriteBounds, FontSpriteDraw, FontSpriteDrawGeneral};
    Platform_InstallFileRoots();
    File_SetParameters(CommandLineTokens, &CommandLineTokenCount);
    const ErrorContext errors = {VM_WriteErrorReport, GR_BeforeDialog, IO_Clear, AppDelegate_StopAfterError};
    Error_SetContext(&errors);
    Dialog_SetWindowBackend(&DialogBackend_Window, GameWindow_Exists);
    Code_Constant_SetFinders(RESOURCE_FINDERS, (int)(sizeof RESOURCE_FINDERS / sizeof RESOURCE_FINDERS[0]));
    Code_Constant_SetPlatformConstants(RegisterOSConstants);
    RunnerStartUp_InstallLoaderHooks();
    GraphicsHooks.freeSurfaces = Surface_FreeAll;
    GraphicsHooks.timingBarsInit = OverlayInit;
    GraphicsHooks.timingBarsDraw = DebugOverlay_Draw;
    GraphicsHooks.sendShaderMatrices = Shader_SendMatrices;
    GraphicsHooks.setShaderAside = Shader_SetAside;
    GraphicsHooks.putShaderBack = Shader_PutBack;
    DebugOverlayHooks = DebugOverlayHookTable{DrawAudioSources, DrawAudioStreams, RunnerStartUp_Banner()};
    BuiltinImages_Init(BuiltinImages_Table());
    FormHooks.graphicsInit = GraphicsInit;
    GR_Window_PlatformCaptionHook = GameWindow_SetTitle;
    RunHooks.gameStartDisplay = GameStartDisplay;
    Display_GetOrientationHook = GetDisplayOrientation;
    RunHooks.gameEndReset = GameEndReset;
    IO_GamepadUpdateHook = GamepadUpdateICade;
    JS_SetResourceKinds(RESOURCE_KINDS, (int)(sizeof RESOURCE_KINDS / sizeof RESOURCE_KINDS[0]));
    NetworkHooks.performEvent = HandleNetworkEvent;
    BuiltinVariables_Supply(GraphicsVariables, GraphicsVariableCount);
    BuiltinVariables_Supply(PhysicsVariables, PhysicsVariableCount);
    BuiltinVariables_Supply(PlatformVariables, PlatformVariableCount);
    Debug_ReadPhysicsBody = ReadPhysicsBody;
    RunHooks.roomStarted = RoomStarted;
    RunHooks.roomEnded = RoomEnded;
    RoomCameraHooks =
        RoomCameraHookTable{DestroyAllCameras, CreateCamera, CreateViewCamera, CloneCamera, DestroyCamera};
    DispatchHooks.mouseRoomPosition = MouseRoomPosition;
    DispatchHooks.viewCameraRect = ViewCameraRect;
    DispatchHooks.processPlatformQueues = PlatformServices_ProcessQueues;
    InstancePhysics = InstancePhysicsHooks{Physics_CreateInstanceBody, Physics_DestroyInstanceBody,
                                           Physics_StepRoomWorld,      Physics_CreateRoomWorld,
                                           Physics_CopyRoomWorld,      Physics_DestroyRoomWorld};
}
