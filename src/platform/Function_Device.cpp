// The device, display and OS built-ins: see the header.
#include "platform/Function_Device.h"

#include <cmath>

#include "core/DeviceTable.h"
#include "core/RValue.h"
#include "core/Timing.h"
#include "data/GameHeader.h"
#include "draw/Room_Draw.h"
#include "gfx/Room_Views.h"
#include "gfx/Graphics_Window.h"
#include "platform/Device.h"
#include "room/Room.h"
#include "world/Function_Interaction.h"
#include "world/InputState.h"

// Answers script queries about the device, display, mouse and tilt, and changes the GUI layout and
// some OS settings. Most built-ins forward to a single call; the two GUI setters write the shared
// Room_GUI record, which the size getters and the mouse-to-GUI conversions read back. A negative
// width or height there means that no size is set, and the readers then use the display's size or
// the unscaled position.
static void Real(RValue* result, double value) { RValue_SetReal(result, value); }

// Guards the indexing of IO_DeviceMouseX and IO_DeviceMouseY. The -1 that DeviceArgument gives for
// a missing argument fails it.
static bool DeviceInRange(int device) { return device >= 0 && device < IO_DEVICE_COUNT; }

// ---- Timer, platform and OS information ----

BUILTIN(F_GetTimer) { Real(result, (double)Timing_GetTime()); }
BUILTIN(F_TarnGetPlatform) { Real(result, 3); }
BUILTIN(F_TarnGetDevice) { Real(result, Device_GetType()); }
BUILTIN(F_TarnGetCPUDetails) { Real(result, Device_GetCPUDetails()); }

BUILTIN(F_OsGetConfig)
{
    RValue_SetString(result, GameHeader.configName != nullptr ? GameHeader.configName : "");
}

BUILTIN(F_OsGetInfo) { Real(result, Device_GetInfoMap()); }
BUILTIN(F_OsGetLanguage) { RValue_SetString(result, Device_GetLanguage()); }
BUILTIN(F_OsGetRegion) { RValue_SetString(result, Device_GetRegion()); }
BUILTIN(F_CodeIsCompiled) { Real(result, 0); }
BUILTIN(F_DisplayGetDpiX) { Real(result, Device_GetDPIX()); }
BUILTIN(F_DisplayGetDpiY) { Real(result, Device_GetDPIY()); }

// A change made while the GUI events draw applies to them at once.
static void GUIChanged()
{
    // Both setters call this last, once all the fields of Room_GUI are in place.
    if (Room_InGUIPass()) Room_UpdateGUIRegion();
}

BUILTIN(F_DisplaySetGuiSize)
{
    Real(result, 0);
    // A missing size counts as 0, which is a set size; only a negative one makes the getters fall
    // back to the display.
    int32_t width = argc > 0 ? TNGetInt32(args, 0) : 0;
    int32_t height = argc > 1 ? TNGetInt32(args, 1) : 0;
    Room_GUI.width = width;
    Room_GUI.height = height;
    // Clears the mode, offsets and scale that an earlier F_DisplaySetGuiMaximise may have left.
    Room_GUI.maximise = 0;
    Room_GUI.offsetX = Room_GUI.offsetY = ROOM_GUI_OFFSET_UNSET;
    Room_GUI.scaleX = Room_GUI.scaleY = 1.0f;
    GUIChanged();
}

BUILTIN(F_DisplaySetGuiMaximise)
{
    Room_GUI.maximise = 1;
    Room_GUI.offsetX = Room_GUI.offsetY = ROOM_GUI_OFFSET_UNSET;
    Room_GUI.scaleX = Room_GUI.scaleY = 1.0f;
    // Marks the size as unset, so the getters report the display's size and ToGUI does not scale.
    Room_GUI.width = Room_GUI.height = -1;
    // The defaults are already written, so trailing arguments may be left out: two arguments set
    // the scale and leave the offsets unset.
    if (argc > 0) Room_GUI.scaleX = TNGetFloat(args, 0);
    if (argc > 1) Room_GUI.scaleY = TNGetFloat(args, 1);
    if (argc > 2) Room_GUI.offsetX = TNGetFloat(args, 2);
    if (argc > 3) Room_GUI.offsetY = TNGetFloat(args, 3);
    GUIChanged();
}

BUILTIN(F_DisplayGetGuiWidth) { Real(result, Room_GUI.width < 0 ? GR_Window().displayWidth : Room_GUI.width); }
BUILTIN(F_DisplayGetGuiHeight) { Real(result, Room_GUI.height < 0 ? GR_Window().displayHeight : Room_GUI.height); }

// ---- Device input ----

static int DeviceArgument(int argc, RValue* args) { return argc > 0 ? TNGetInt32(args, 0) : -1; }

// Shared body of the three button checks. Scripts pass the device first and the button second,
// while check takes them the other way round; a missing button counts as 0.
static void CheckBuiltin(RValue* result, int argc, RValue* args, double (*check)(int, int))
{
    int device = DeviceArgument(argc, args);
    int button = argc > 1 ? TNGetInt32(args, 1) : 0;
    Real(result, check(button, device));
}

BUILTIN(F_DeviceMouseCheckButton) { CheckBuiltin(result, argc, args, Mouse_CheckButton); }
BUILTIN(F_DeviceMouseCheckButtonPressed) { CheckBuiltin(result, argc, args, Mouse_CheckButtonPressed); }
BUILTIN(F_DeviceMouseCheckButtonReleased) { CheckBuiltin(result, argc, args, Mouse_CheckButtonReleased); }
BUILTIN(F_DeviceMouseX) { Real(result, GR_Window_ViewsMouseX(DeviceArgument(argc, args))); }
BUILTIN(F_DeviceMouseY) { Real(result, GR_Window_ViewsMouseY(DeviceArgument(argc, args))); }

BUILTIN(F_DeviceMouseRawX)
{
    int device = DeviceArgument(argc, args);
    // A device out of range answers 0 and the array is not read.
    Real(result, DeviceInRange(device) ? IO_DeviceMouseX[device] : 0);
}

BUILTIN(F_DeviceMouseRawY)
{
    int device = DeviceArgument(argc, args);
    Real(result, DeviceInRange(device) ? IO_DeviceMouseY[device] : 0);
}

// A raw position less the render area's edge, scaled from the display
// between the bars onto the GUI size when one is set. The span is never
// empty: a display no wider than its bars keeps the unscaled position.
static double ToGUI(int raw, int edge, int guiSize, int displaySize)
{
    float position = (float)(raw - edge);
    if (guiSize < 0) return position;
    // The edge is taken off both sides, so the bars are treated as equally wide. With raw 500,
    // edge 100, GUI size 400 and display 1000, the span is 800 and the result 400 * 400 / 800 =
    // 200.
    float span = (float)displaySize - 2.0f * (float)edge;
    if (span <= 0.0f) return position;
    // Flooring moves positions before the edge away from zero: with the same sizes, raw 99 gives
    // -0.5 and so -1.
    return std::floor(position * (float)guiSize / span);
}

BUILTIN(F_DeviceMouseXToGui)
{
    int device = DeviceArgument(argc, args);
    // Returns with the result as it was on entry, whereas the raw built-ins set 0.
    if (!DeviceInRange(device)) return;
    int left, top, right, bottom;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    Real(result, ToGUI(IO_DeviceMouseX[device], left, Room_GUI.width, GR_Window().displayWidth));
}

BUILTIN(F_DeviceMouseYToGui)
{
    int device = DeviceArgument(argc, args);
    if (!DeviceInRange(device)) return;
    int left, top, right, bottom;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    // The vertical twin of the conversion above: the top edge stands for the bars at top and
    // bottom.
    Real(result, ToGUI(IO_DeviceMouseY[device], top, Room_GUI.height, GR_Window().displayHeight));
}

BUILTIN(F_DeviceGetTiltX) { Real(result, Device_GetTilt(0)); }
BUILTIN(F_DeviceGetTiltY) { Real(result, Device_GetTilt(1)); }
BUILTIN(F_DeviceGetTiltZ) { Real(result, Device_GetTilt(2)); }
BUILTIN(F_DeviceIsKeypadOpen) { Real(result, Device_IsKeypadOpen() ? 1 : 0); }

// ---- OS switches ----

BUILTIN(F_WindowHasFocus) { Real(result, 1); }
BUILTIN(F_OsIsNetworkConnected) { Real(result, Device_IsNetworkAvailable() ? 1 : 0); }

BUILTIN(F_OsPowersaveEnable)
{
    // Without an argument the power-save setting is left as it is.
    if (argc > 0) Device_SetPowerSave(TNGetBool(args, 0));
}

BUILTIN(F_OsLockOrientation)
{
    Real(result, 0);
    // Here a missing argument still makes the call, with 0.
    Device_LockOrientation(argc > 0 ? TNGetInt32(args, 0) : 0);
}
