// The one reset of every subsystem. A subsystem with a state record adds its
// one reset here in place of the entries for its modules.
#include "host/Runner_Reset.h"

#include "audio/AudioState.h"
#include "core/DS_Core.h"
#include "core/DeviceTable.h"
#include "core/Error.h"
#include "core/Function_Math.h"
#include "core/MemoryManager.h"
#include "draw/Room_Draw.h"
#include "gfx/Gfx.h"
#include "gpu/GPU.h"
#include "platform/AchievementQueue.h"
#include "platform/AdClient.h"
#include "platform/AdvertsExt.h"
#include "host/CommandLine.h"
#include "platform/DeferredScriptCalls.h"
#include "platform/ExtensionObjects.h"
#include "host/FramePacer.h"
#include "platform/Function_Facebook.h"
#include "platform/Function_Platform.h"
#include "platform/GameCenter.h"
#include "platform/IAP.h"
#include "platform/InfoPlist.h"
#include "host/InputEvents.h"
#include "platform/LocalNotifications.h"
#include "platform/PlatformServices.h"
#include "platform/Push.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "platform/SocialService.h"
#include "image/PNG.h"
#include "io/AsyncSaveLoad.h"
#include "io/Buffer_Manager.h"
#include "io/Function_File.h"
#include "io/Function_Ini.h"
#include "io/Function_Network.h"
#include "io/HttpClient.h"
#include "io/LoadSaveFOpen.h"
#include "load/Runner_Form.h"
#include "physics/CPhysicsJoint.h"
#include "physics/PhysicsAssert.h"
#include "physics/PhysicsFixture.h"
#include "platform/Device.h"
#include "platform/Dialog.h"
#include "platform/Function_Interaction_Dialog.h"
#include "platform/Gamepad.h"
#include "platform/PlatformURL.h"
#include "room/Room.h"
#include "vm/CCode.h"
#include "vm/Code_Variable.h"
#include "vm/Debug_NetworkInterface.h"
#include "vm/Profiler.h"
#include "vm/VM_Exec.h"
#include "vm/VM_Stepping.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Collision.h"
#include "world/EventDispatch.h"
#include "world/Events.h"
#include "world/External.h"
#include "world/Function_Action_Particle.h"
#include "world/Function_Interaction.h"
#include "world/HighScore.h"
#include "world/InputState.h"
#include "world/Motion_Grid.h"
#include "world/Particle_Effect.h"
#include "world/Particle_Main.h"
#include "world/RoomStartEnd.h"
#include "world/Run.h"
#include "world/Run_Globals.h"

// Puts the runner back to its state before a game was loaded by calling one reset after another in
// a fixed order. The loaded game goes first, because what it made lives in the subsystems reset
// afterwards. Then come the host and platform modules, drawing, audio, physics, graphics, world,
// virtual machine, and the io and core layers at the end. A new entry belongs in the group of its
// layer, ahead of the entries for the modules it relies on. No result is checked, so the list runs
// from top to bottom each time.
void Runner_ResetAll()
{
    // The game and what its code made.
    Code_ReleaseBuffers();
    // Frees the game while the subsystems still hold their state, so this has to stay above the
    // resets that clear it.
    Runner_FreeGame();
    MemoryManager_Free(Runner_GamePath);
    // The pointer is cleared with the free, so a second reset, or a reset with no new game loaded,
    // does not free the same path twice.
    Runner_GamePath = nullptr;
    Room_SetLastTileId(0);
    DefaultCameraId = -1;
    Code_Variable_Free();
    InstanceChangeList_FreeAll();
    RoomStartEnd_Reset();

    // host
    FramePacer_Reset();
    // Drops the surface and restores the backing size of 1024 x 768, but leaves the view's size
    // and scale alone; Screen_InitView below restores those.
    Screen_Reset();
    RunLoop_Reset();
    ExtensionObjects_Reset();
    AdClient_Reset();
    AdvertsExt_Reset();
    Facebook_Reset();
    PlatformServices_Reset();
    DeferredScriptCalls_Reset();
    PlatformFunctions_Reset();
    IAP_Reset();
    Push_Reset();
    LocalNotifications_Reset();
    AchievementQueue_Reset();
    GameCenter_Reset();
    // Drops the completions still waiting in the queue without calling them, so no callback from
    // before the reset runs at a later tick.
    SocialService_Reset();
    CommandLine_Reset();
    Gamepad_Reset();
    Device_Reset();
    Dialog_Reset();
    PlatformURL_Reset();
    SplashSettings_Reset();
    // Must come before Screen_InitView, which reads the device code from this table to set
    // DeviceType.
    DeviceTable_SetModel(nullptr);
    Screen_InitView();
    InputEvents_Reset();
    InfoPlist_LoadFromString(nullptr);

    // draw
    // The GUI transform of program load, the identity, until a room draws.
    for (int i = 0; i < 16; i++) Room_InverseGUIMatrix[i] = i % 5 == 0 ? 1.0f : 0.0f;

    // audio
    Audio_ResetState();

    // physics: the rooms' worlds went with the game.
    PhysicsFixture_DeleteAll();
    PhysicsJoint_DeleteAll();
    Physics_ResetAssertHandler();

    // gfx, then gpu: the resources before the device they live on.
    Gfx_ResetState();
    PNG_FreeDecoded();
    GPU_ResetState();

    // world
    IO_Reset();
    Object_Reset();
    Motion_GridDestroyAll();
    Collision_Reset();
    Events_Reset();
    EventDispatch_Reset();
    HighScore_Reset();
    HighScoreDisplay_Reset();
    External_Reset();
    ParticleSystems_Init();
    Action_ResetParticles();
    Run_InitGlobals();

    // vm
    Debug_StopServer();
    Profiler_Free();
    Step_Reset();
    VM_Reset();

    // data, io, core
    Network_Reset();
    HttpClient_Reset();
    AsyncRequest_FreeAll();
    AsyncSaveLoad_Reset();
    File_ResetSlots();
    Ini_Reset();
    Buffer_Reset();
    DS_Reset();
    Math_Reset();

    Error_ResetState();
    Run_Reset();
}
