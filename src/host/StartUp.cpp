// Start-up wiring of the layers: see the header.
#include "host/StartUp.h"

#include "audio/CSoundAsset.h"
#include "audio/Sound_Main.h"
#include "core/BuiltinTable.h"
#include "core/Error.h"
#include "core/Platform.h"
#include "core/ProfilerScope.h"
#include "data/Background.h"
#include "data/Path.h"
#include "data/Sprite.h"
#include "draw/AudioDebug_Draw.h"
#include "gfx/BuiltinImages.h"
#include "gfx/Camera.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Font_Main.h"
#include "gfx/Function_Display.h"
#include "gfx/Graphics_Window.h"
#include "gfx/Room_Views.h"
#include "gfx/Shader.h"
#include "gfx/Surface.h"
#include "gfx/Variable_Graphics.h"
#include "gfx/VectorBitmap.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/GraphicsHooks.h"
#include "platform/AdvertsExt.h"
#include "host/CommandLine.h"
#include "host/EventPump.h"
#include "platform/ExtensionObjects.h"
#include "platform/FacebookExtension.h"
#include "host/Frame.h"
#include "platform/Function_Tarn.h"
#include "host/GameWindow.h"
#include "host/HostInfo.h"
#include "host/LoaderSteps.h"
#include "host/PlatformPaths.h"
#include "platform/PlatformServices.h"
#include "host/RunLoop.h"
#include "host/RunnerStartUp.h"
#include "host/Screen.h"
#include "io/Function_FileSystem.h"
#include "io/Function_Network.h"
#include "physics/PhysicsInstanceBody.h"
#include "physics/Variable_Physics.h"
#include "platform/Dialog.h"
#include "platform/Gamepad.h"
#include "platform/ShellHooks.h"
#include "room/Room.h"
#include "skeleton/SkeletonAnimation_Class.h"
#include "vm/Code_Constant.h"
#include "vm/Code_Function.h"
#include "vm/Debug_GameData.h"
#include "vm/JS_BuiltinObjects.h"
#include "vm/Profiler.h"
#include "vm/Script.h"
#include "vm/VM_Error.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/EventDispatch.h"
#include "world/Extension.h"
#include "world/InputState.h"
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

// Fills the function pointers and tables through which lower layers call upward, so those layers
// need not include the headers of the layers above. Most lines only store an address, and the
// function runs later when the lower layer needs it. A few calls act at once, such as those that
// register extension classes and supply variable tables. It has to run before any code that goes
// through a hook.
void StartUp_InstallHooks()
{
    // What the lower layers' interfaces need of the layers above.
    PlatformHooks = PlatformHookTable{Dialog_ShowMessage, HostInfo_OSType, HostInfo_DeviceIdentifier};
    // Sets this one member and leaves the rest of BuiltinHooks as it is, unlike the whole-table
    // assignments around it.
    BuiltinHooks.toNumber = Code_Function_ToNumber;
    ProfilerScopeHooks = ProfilerScopeHookTable{Profiler_BeginRoutine, Profiler_EndRoutine};
    // Lets the extension code in the world layer reach the function that performs the call without
    // depending on it directly.
    Extension_SetClassCaller(CallExtensionFunction);
    // The extension classes a game's settings can name.
    ExtensionClass_Register(&AdvertsExt_Class);
    // Registered by address, so the class objects must live as long as the program.
    ExtensionClass_Register(&FacebookExtension_Class);
    // Gives sprite loading its vector and skeleton support, which live in the graphics and
    // skeleton layers.
    SpriteHooks = SpriteHookTable{VectorBitmap_CreateTexture, Skeleton_CreateFromBlock, Skeleton_DestroySprite};
    Platform_InstallFileRoots();
    // The token count is passed by address, not by value.
    File_SetParameters(CommandLineTokens, &CommandLineTokenCount);
    const ErrorContext errors = {VM_WriteErrorReport, GR_BeforeDialog, IO_Clear, RunLoop_StopAfterError};
    Error_SetContext(&errors);
    // The entries are matched by position, so their order must follow the members of the table.
    // The compiler does not catch a swap of two with the same signature, such as
    // Screen_DisplayWidth and Screen_DisplayHeight. The sizes go in as functions, so a caller gets
    // the value of the moment and not the one at start-up.
    ShellHooks = ShellHookTable{GameWindow_Exists,
                                GameWindow_GetSize,
                                EventPump_Pump,
                                RunLoop_Terminated,
                                Screen_Framebuffer,
                                Screen_Present,
                                Screen_DisplayWidth,
                                Screen_DisplayHeight,
                                GetDisplayOrientation,
                                Screen_AllowOrientations,
                                Screen_GetViewSize,
                                Runner_GetGameDirectory,
                                CommandLine_PlayerLaunchArgs};
    // The count is worked out from the array, so a finder added there is picked up without a
    // change here. Its place in the array matters, as it decides which asset wins when two kinds
    // share a name.
    Code_Constant_SetFinders(RESOURCE_FINDERS, (int)(sizeof RESOURCE_FINDERS / sizeof RESOURCE_FINDERS[0]));
    Code_Constant_SetPlatformConstants(RegisterOSConstants);
    LoaderSteps_Install();
    GraphicsHooks.freeSurfaces = Surface_FreeAll;
    GraphicsHooks.timingBarsInit = DebugOverlay_Init;
    GraphicsHooks.timingBarsDraw = DebugOverlay_Draw;
    // These three belong together: the gpu layer knows nothing of the game's shaders, so it asks
    // for the matrices to be sent, and for the shader to be set aside and put back, through them.
    GraphicsHooks.sendShaderMatrices = Shader_SendMatrices;
    GraphicsHooks.setShaderAside = Shader_SetAside;
    GraphicsHooks.putShaderBack = Shader_PutBack;
    // The first two entries are functions called at drawing time, but the banner is fetched now,
    // so whatever RunnerStartUp_Banner returns at this moment is what the overlay gets.
    DebugOverlayHooks = DebugOverlayHookTable{AudioDebug_DrawSources, AudioDebug_DrawStreams, RunnerStartUp_Banner()};
    // The table is fetched and handed over at once; nothing is put off here.
    BuiltinImages_Init(BuiltinImages_Table());
    GR_Window_PlatformCaptionHook = GameWindow_SetTitle;
    // RunHooks is filled one member at a time, here and further down. Assigning a whole table to
    // it after this line would wipe the members already set.
    RunHooks.gameStartDisplay = Frame_GameStartDisplay;
    // The same function is also in ShellHooks, so display queries from the graphics layer and from
    // the platform layer agree.
    Display_GetOrientationHook = GetDisplayOrientation;
    RunHooks.gameEndReset = Frame_GameEndReset;
    IO_GamepadUpdateHook = GamepadUpdateICade;
    // Each kind is a triple of count, existence test and name lookup, again matched by position.
    // The order of the kinds is part of what the resource object shows, so a new kind should not
    // be put between the others without thought.
    JS_SetResourceKinds(RESOURCE_KINDS, (int)(sizeof RESOURCE_KINDS / sizeof RESOURCE_KINDS[0]));
    NetworkHooks.performEvent = HandleNetworkEvent;
    // The three calls add the variables that belong to the graphics, physics and platform layers
    // to the built-in ones, each with the length of its table.
    BuiltinVariables_Supply(GraphicsVariables, GraphicsVariableCount);
    BuiltinVariables_Supply(PhysicsVariables, PhysicsVariableCount);
    BuiltinVariables_Supply(PlatformVariables, PlatformVariableCount);
    Debug_ReadPhysicsBody = Physics_ReadDebugBody;
    // The views are set up and torn down by this pair, so a change to one usually needs the
    // matching change in the other.
    RunHooks.roomStarted = Room_StartViews;
    RunHooks.roomEnded = Room_EndViews;
    // Rooms create, copy and destroy their cameras through these, which keeps the room code free
    // of the camera code.
    RoomCameraHooks = RoomCameraHookTable{Camera_DestroyAllForRoom, Camera_CreateForRoom, Camera_CreateForRoomView,
                                          Camera_CloneForRoom, Camera_DestroyForRoom};
    DispatchHooks.mouseRoomPosition = GR_Window_ViewsMouse;
    DispatchHooks.viewCameraRect = Room_ViewCameraRect;
    // Gives event dispatch in the world layer its way to the queues of the platform layer.
    DispatchHooks.processPlatformQueues = PlatformServices_ProcessQueues;
    // Two entries for an instance's body, then four for a room's world: step, create, copy and
    // destroy. Several may share a signature, so check the order against the table when adding
    // one.
    InstancePhysics = InstancePhysicsHooks{Physics_CreateInstanceBody, Physics_DestroyInstanceBody,
                                           Physics_StepRoomWorld,      Physics_CreateRoomWorld,
                                           Physics_CopyRoomWorld,      Physics_DestroyRoomWorld};
}
