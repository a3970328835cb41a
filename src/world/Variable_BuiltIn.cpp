// Built-in variables of the game world: getters, setters and the table.
// Global getters ignore the instance they are given (it may be null); an
// instance getter or setter given no instance (a plain script object) reads
// and writes nothing and fails.
#include "world/Variable_BuiltIn.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/Console.h"
#include "core/Error.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "core/Timing.h"
#include "core/UTF8.h"
#include "data/Background.h"
#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "vm/VM_Exec.h"
#include "world/CInstance.h"
#include "world/Command.h"
#include "world/Events.h"
#include "world/Function_Date.h"
#include "world/InputState.h"
#include "world/Run.h"
#include "world/Run_Globals.h"

// Binds the names of built-in variables to the code that reads and writes them. A getter fills an
// RValue, a setter converts one, and macros generate many of the pairs; two tables near the end
// list them by name. Registration walks those tables and puts in accessors from lists given to
// BuiltinVariables_Supply, so the lists must be supplied before BuiltinVariables_Init runs. The
// values live in the current room, the instance or globals of other modules, and setters share a
// few conversions that differ in rounding and range.
struct SuppliedList {
    const BuiltinVariableAccessor* accessors;
    int count;
};

// Kept in the order supplied, which matters because Supplied stops at the first match. Only the
// pointer to the accessors is stored, so the caller's array has to stay alive for as long as
// registration may run.
static std::vector<SuppliedList> g_supplied;

// A list is recognised by its address, not its contents: supplying the same array again changes
// nothing, not even the stored count.
void BuiltinVariables_Supply(const BuiltinVariableAccessor* accessors, int count)
{
    for (const SuppliedList& list : g_supplied) {
        if (list.accessors == accessors) return;
    }
    g_supplied.push_back({accessors, count});
}

// ---- conversions ----

static int32_t Saturate(double number)
{
    // NaN needs its own exit because it fails both comparisons below, and casting it or an
    // out-of-range double to int32_t is undefined in C++. So 3e9 gives 2147483647, while numbers
    // in range are cut toward zero: -2.7 gives -2.
    if (std::isnan(number)) return 0;
    if (number <= (double)INT32_MIN) return INT32_MIN;
    if (number >= (double)INT32_MAX) return INT32_MAX;
    return (int32_t)number;
}

// Rounds to the nearest integer, with halves going to the even one: 2.5 has low 2, which is even,
// and stays 2, while 3.5 has low 3 and becomes 4. Negative halves follow the same rule, as floor
// gives -3 for -2.5 and the odd low moves up to -2. NaN gives 0 and the infinities give the
// int32_t limits.
int32_t Variable_Round(double number)
{
    if (std::isnan(number) || std::isinf(number)) return Saturate(number);
    double low = std::floor(number);
    double rest = number - low;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(low, 2.0) != 0.0)) low += 1.0;
    return Saturate(low);
}

// Narrowing to single first can change the result near a half: 0.50000001 becomes exactly 0.5 and
// rounds to 0, whereas Variable_Round alone gives 1. The setters that use it therefore see the
// number as a single-precision field would hold it.
int32_t Variable_RoundSingle(double number) { return Variable_Round((double)(float)number); }

static double Number(RValue* value) { return RValue_ToReal(value); }
static float Single(RValue* value) { return (float)RValue_ToReal(value); }
static int32_t Rounded(RValue* value) { return Variable_Round(RValue_ToReal(value)); }
static int32_t SingleRounded(RValue* value) { return Variable_RoundSingle(RValue_ToReal(value)); }
// True only for numbers that round above zero: 0.6 gives 1, while 0.5 rounds to the even 0 and -1
// also gives 0.
static uint8_t Flag(RValue* value) { return Rounded(value) > 0 ? 1 : 0; }
// Unlike Flag, a negative number counts as set: -1 gives 1. A half still rounds to 0 and clears
// the flag.
static uint8_t FlagNonzero(RValue* value) { return SingleRounded(value) != 0 ? 1 : 0; }

static const char* StringOf(const RValue* value)
{
    // Null means "not a string", which setters use to tell a wrong kind from an empty text. A
    // string record without text gives "", so it still counts as a string. The pointer belongs to
    // the value and is not to be freed.
    if (RValue_Kind(value) != KIND_STRING || value->pRefString == nullptr) return nullptr;
    return value->pRefString->text ? value->pRefString->text : "";
}

// Returns true so that a getter can end with it in one expression; the boolean tells the caller
// the read succeeded and says nothing about the number.
static bool Real(RValue* out, double number)
{
    RValue_SetReal(out, number);
    return true;
}

// A null text reads as an empty string, so getters can pass on pointers that may be null without a
// check of their own.
static bool Text(RValue* out, const char* text)
{
    RValue_SetString(out, text ? text : "");
    return true;
}

// ---- arguments of the running script ----
//
// The argument block lies on the interpreter's stack, on any 4-byte boundary:
// values are copied out and back, never addressed in place.

static const char ARGUMENT_MISSING[] = "illegal access of argument, argument is not provided to script";
// The number of separately named arguments, argument0 to argument15. SV_Argument also uses it as
// the range of its index.
const int ARGUMENT_NAMED_COUNT = 16;

// Gives 0 when there is no argument block or the count is not positive. The accessors compare
// against this count before they load a slot, so a null VMArgs is never read.
static int ArgumentCount() { return VMArgs != nullptr && VMArgCount > 0 ? VMArgCount : 0; }

// Each argument takes 16 bytes, so argument 2 starts 32 bytes into the block.
static uint8_t* ArgumentSlot(int k) { return (uint8_t*)VMArgs + 16 * k; }

static RValue ArgumentLoad(int k)
{
    RValue value;
    // A byte copy takes no reference on a string or array. The slot still owns the contents, so
    // the copy must not be released.
    memcpy(&value, ArgumentSlot(k), sizeof value);
    return value;
}

// An array that took the local copy as its owner takes the stack slot.
static void ArgumentStore(int k, RValue* value)
{
    // Without this the array would go on naming the caller's local variable, which is gone once
    // ArgumentWrite returns.
    if (RValue_Kind(value) == KIND_ARRAY && value->pRefArray != nullptr && value->pRefArray->owner == value)
        value->pRefArray->owner = (RValue*)ArgumentSlot(k);
    memcpy(ArgumentSlot(k), value, sizeof *value);
}

// Reads argument k, or one element of it when it holds an array. Array_GetElement gets the address
// of a local copy, so the array's owner is noted before the call and put back after it; the array
// then cannot be left owned by a variable that is about to disappear.
static bool ArgumentRead(int k, int arrayIndex, RValue* out)
{
    RValue argument = ArgumentLoad(k);
    RValue* owner = RValue_Kind(&argument) == KIND_ARRAY && argument.pRefArray ? argument.pRefArray->owner : nullptr;
    Array_GetElement(out, &argument, arrayIndex);
    if (RValue_Kind(&argument) == KIND_ARRAY && argument.pRefArray) argument.pRefArray->owner = owner;
    return true;
}

// Writing past the passed arguments would write past the argument block.
static bool ArgumentWrite(int k, int arrayIndex, RValue* value)
{
    if (k >= ArgumentCount()) {
        Error_Report(ARGUMENT_MISSING, 1);
        return true;
    }
    // Load, assign and store belong together: the assignment may replace the value in the local
    // copy, for example by a new array, and only the store makes that visible in the slot. The
    // local copy is not released, since its contents move back to the block.
    RValue argument = ArgumentLoad(k);
    RValue_AssignIndexed(&argument, value, arrayIndex);
    ArgumentStore(k, &argument);
    return true;
}

static bool GV_ArgumentRelative(CInstance*, int, RValue* out) { return Real(out, Argument_Relative ? 1 : 0); }

// Here the index picks the argument itself, so argument[2] is the third one passed. An index
// outside the passed arguments, which includes a missing one, reports the error and leaves the
// result undefined.
static bool GV_Argument(CInstance*, int arrayIndex, RValue* out)
{
    if (arrayIndex < 0 || arrayIndex >= ArgumentCount()) {
        Error_Report(ARGUMENT_MISSING, 1);
        RValue_Release(out);
        return true;
    }
    RValue argument = ArgumentLoad(arrayIndex);
    RValue_Copy(out, &argument);
    return true;
}

// The index picks the argument, and one outside 0 to 15 falls back to argument 0. The value is
// assigned whole, hence no element index is passed on. ArgumentWrite still checks that the chosen
// argument was passed.
static bool SV_Argument(CInstance*, int arrayIndex, RValue* value)
{
    int k = arrayIndex >= 0 && arrayIndex < ARGUMENT_NAMED_COUNT ? arrayIndex : 0;
    return ArgumentWrite(k, ARRAY_NO_INDEX, value);
}

// K is fixed at compile time, giving each of argument0 to argument15 its own function; the index
// therefore selects an element inside that argument. Reading an argument that was not passed gives
// undefined without an error, unlike argument[i].
template <int K>
static bool GV_ArgumentK(CInstance*, int arrayIndex, RValue* out)
{
    if (K >= ArgumentCount()) {
        RValue_Release(out);
        return true;
    }
    return ArgumentRead(K, arrayIndex, out);
}

// Writing, unlike reading, reports an error when argument K was not passed; the check is in
// ArgumentWrite.
template <int K>
static bool SV_ArgumentK(CInstance*, int arrayIndex, RValue* value)
{
    return ArgumentWrite(K, arrayIndex, value);
}

static bool GV_ArgumentCount(CInstance*, int, RValue* out) { return Real(out, ArgumentCount()); }

// ---- constants and switches ----

static bool GV_DebugMode(CInstance*, int, RValue* out) { return Real(out, (GameHeader_FlagsByte() & 1) ? 0 : 1); }

// The old contents are released before the kind is overwritten, since a string or array reference
// held by out would otherwise be lost.
static bool Pointer(RValue* out, intptr_t address)
{
    RValue_Release(out);
    out->kind = KIND_PTR;
    out->ptr = (void*)address;
    return true;
}

static bool GV_PointerInvalid(CInstance*, int, RValue* out) { return Pointer(out, -1); }
static bool GV_PointerNull(CInstance*, int, RValue* out) { return Pointer(out, 0); }

// Releasing out is all that is needed here, as a released value is taken to be undefined.
static bool GV_Undefined(CInstance*, int, RValue* out)
{
    RValue_Release(out);
    return true;
}

static bool GV_Null(CInstance*, int, RValue* out)
{
    RValue_Release(out);
    out->kind = KIND_NULL;
    return true;
}

static bool GV_Zero(CInstance*, int, RValue* out) { return Real(out, 0); }
// Lets a variable accept assignments that have no effect. With no setter in its table row the
// variable would be registered without one instead.
static bool SV_Nothing(CInstance*, int, RValue*) { return true; }

// ---- room ----

static bool GV_Room(CInstance*, int, RValue* out) { return Real(out, Current_Room_Index); }

// The new room is passed to Command_RoomGoto and Current_Room_Index is not touched here, so the
// setter itself changes no room state.
static bool SV_Room(CInstance*, int, RValue* value)
{
    Command_RoomGoto(Rounded(value));
    return true;
}

static bool GV_RoomFirst(CInstance*, int, RValue* out) { return Real(out, Room_First()); }
static bool GV_RoomLast(CInstance*, int, RValue* out) { return Real(out, Room_Last()); }

static bool GV_TransitionKind(CInstance*, int, RValue* out) { return Real(out, Run_TransitionKind); }

// The assigned value is ignored: whatever the script writes, 0 is stored and a message goes to the
// console.
static bool SV_TransitionKind(CInstance*, int, RValue*)
{
    dbg_csol->Output("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                     "SV_TransitionKind() .\n");
    Run_TransitionKind = 0;
    return true;
}

static bool GV_RoomWidth(CInstance*, int, RValue* out) { return Real(out, Current_Room ? Current_Room->width : 0); }
static bool GV_RoomHeight(CInstance*, int, RValue* out) { return Real(out, Current_Room ? Current_Room->height : 0); }

// Without a current room the write is dropped but still reported as done, as in the other room
// setters that test Current_Room. Sizes are rounded with halves to even, so 640.5 becomes 640.
static bool SV_RoomWidth(CInstance*, int, RValue* value)
{
    if (Current_Room) Current_Room->width = Rounded(value);
    return true;
}

static bool SV_RoomHeight(CInstance*, int, RValue* value)
{
    if (Current_Room) Current_Room->height = Rounded(value);
    return true;
}

static bool GV_RoomCaption(CInstance*, int, RValue* out)
{
    return Text(out, Current_Room && Current_Room->caption ? Current_Room->caption : "");
}

static bool SV_RoomCaption(CInstance*, int, RValue* value)
{
    if (Current_Room == nullptr) return true;
    const char* text = StringOf(value);
    // The copy is made before the old caption is freed, so the text stays readable even if it is
    // the caption itself. A value that is not a string sets the caption to null, which the getter
    // reads as an empty text; this differs from the score, lives and health captions, which ignore
    // such values.
    char* copy = text ? VM_StrDup(text) : nullptr;
    MEMORY_FREE(Current_Room->caption);
    Current_Room->caption = copy;
    return true;
}

static bool GV_RoomSpeed(CInstance*, int, RValue* out)
{
    // Under the layer model the speed belongs to the game timer and is the same for all rooms;
    // otherwise each room record has its own. The setter makes the same choice, so a value is read
    // from where it was written.
    if (GameData_LayerModel()) return Real(out, FrameTimer_GetFps(&GameTimer));
    return Real(out, Current_Room ? Current_Room->speed : 0);
}

static bool SV_RoomSpeed(CInstance*, int, RValue* value)
{
    double speed = Number(value);
    // The test is on the rounded number: 0.5 rounds to 0 and is refused, as are NaN and all
    // negative numbers. A refusal returns false and changes nothing.
    if (Variable_Round(speed) < 1) {
        Error_Report("Trying to set the room speed to a value <= 0.", 0);
        return false;
    }
    if (GameData_LayerModel()) {
        FrameTimer_SetFps(&GameTimer, speed);
    } else if (Current_Room) {
        // The room field is an integer and loses the fraction, so 30.7 is stored as 30, while the
        // timer above receives the number unrounded.
        Current_Room->speed = Saturate(speed);
    }
    return true;
}

static bool GV_RoomPersistent(CInstance*, int, RValue* out)
{
    return Real(out, Current_Room && Current_Room->persistent ? 1 : 0);
}

static bool SV_RoomPersistent(CInstance*, int, RValue* value)
{
    if (Current_Room) Current_Room->persistent = Flag(value) != 0;
    return true;
}

static bool GV_InstanceCount(CInstance*, int, RValue* out) { return Real(out, Current_Room ? Current_Room->activeCount : 0); }

// Finds the instance by walking the active list, so the cost grows with the index, and a loop over
// all indices costs the square of the instance count. A missing or negative index, one past the
// end, or no room gives -4.
static bool GV_InstanceId(CInstance*, int arrayIndex, RValue* out)
{
    int position = 0;
    if (arrayIndex >= 0) {
        for (CInstance* instance = Current_Room ? Current_Room->activeHead : nullptr; instance;
             instance = instance->next, position++) {
            if (position == arrayIndex) return Real(out, instance->id);
        }
    }
    return Real(out, -4);
}

// ---- score, lives and health ----

static bool GV_Score(CInstance*, int, RValue* out) { return Real(out, Run_Score); }

static bool SV_Score(CInstance*, int, RValue* value)
{
    Run_Score = Rounded(value);
    return true;
}

static bool GV_Lives(CInstance*, int, RValue* out) { return Real(out, Run_Lives); }

// Goes through Run_SetLives rather than assigning, so that falling to 0 raises the event. Rounding
// comes first: going from 1 to 0.4 stores 0 and raises it.
static bool SV_Lives(CInstance*, int, RValue* value)
{
    Run_SetLives(Rounded(value));
    return true;
}

static bool GV_Health(CInstance*, int, RValue* out) { return Real(out, Run_Health); }

// Health is not rounded, so a fall from 1 to 0.4 is still above zero and raises no event; only
// reaching 0 or less does.
static bool SV_Health(CInstance*, int, RValue* value)
{
    Run_SetHealth(Number(value));
    return true;
}

static bool GV_ShowScore(CInstance*, int, RValue* out) { return Real(out, Run_ShowScore); }
static bool GV_ShowLives(CInstance*, int, RValue* out) { return Real(out, Run_ShowLives); }
static bool GV_ShowHealth(CInstance*, int, RValue* out) { return Real(out, Run_ShowHealth); }

static bool SV_ShowScore(CInstance*, int, RValue* value)
{
    Run_ShowScore = Flag(value);
    // Recorded on each write, even one that leaves the switch as it was, because it stands for the
    // script having made a choice.
    Run_ScoreDisplaySet = 1;
    return true;
}

static bool SV_ShowLives(CInstance*, int, RValue* value)
{
    Run_ShowLives = Flag(value);
    return true;
}

static bool SV_ShowHealth(CInstance*, int, RValue* value)
{
    Run_ShowHealth = Flag(value);
    return true;
}

static bool Caption(RValue* out, const RefCountedString* caption)
{
    return Text(out, caption && caption->text ? caption->text : "");
}

// Only a string replaces a caption; other values leave it as it is.
static void SetCaption(RefCountedString** caption, const RValue* value)
{
    // The caption shares the value's string record, with a reference added by Run_SetCaption, so
    // no text is copied. An empty string is a string too and does replace the caption.
    if (StringOf(value) != nullptr) Run_SetCaption(caption, value->pRefString);
}

static bool GV_CaptionScore(CInstance*, int, RValue* out) { return Caption(out, Run_CaptionScore); }
static bool GV_CaptionLives(CInstance*, int, RValue* out) { return Caption(out, Run_CaptionLives); }
static bool GV_CaptionHealth(CInstance*, int, RValue* out) { return Caption(out, Run_CaptionHealth); }

static bool SV_CaptionScore(CInstance*, int, RValue* value)
{
    SetCaption(&Run_CaptionScore, value);
    return true;
}

static bool SV_CaptionLives(CInstance*, int, RValue* value)
{
    SetCaption(&Run_CaptionLives, value);
    return true;
}

static bool SV_CaptionHealth(CInstance*, int, RValue* value)
{
    SetCaption(&Run_CaptionHealth, value);
    return true;
}

// ---- game names and directories ----

static bool GV_GameId(CInstance*, int, RValue* out) { return Real(out, GameHeader_GameId()); }
static bool GV_GameGuid(CInstance*, int, RValue* out) { return Text(out, ""); }
static bool GV_GameDisplayName(CInstance*, int, RValue* out) { return Text(out, GameHeader_DisplayName()); }
static bool GV_GameProjectName(CInstance*, int, RValue* out) { return Text(out, GameHeader_ProjectName()); }
static bool GV_GameSaveId(CInstance*, int, RValue* out) { return Text(out, GetSaveDirectory()); }

static bool GV_WorkingDirectory(CInstance*, int, RValue* out) { return Text(out, ""); }

static bool GV_TempDirectory(CInstance*, int, RValue* out)
{
    // The folder text is this getter's to free, and only after Text has put it into out.
    char* folder = GetTempDirectory();
    Text(out, folder);
    MEMORY_FREE(folder);
    return true;
}

static bool GV_ProgramDirectory(CInstance*, int, RValue* out)
{
    char* folder = Filename_Dir(GetExecutablePath());
    size_t length = folder ? strlen(folder) : 0;
    // Cuts one trailing separator of either kind in place, so "games/" becomes "games". The length
    // test keeps an empty or null folder from being indexed at -1; Text then turns a null into an
    // empty string.
    if (length > 0 && (folder[length - 1] == '/' || folder[length - 1] == '\\')) folder[length - 1] = '\0';
    Text(out, folder);
    MEMORY_FREE(folder);
    return true;
}

// ---- legacy room backgrounds and views ----
//
// Indexed 0..7; any other index, or none, addresses entry 0. Without a room
// they read as a fresh room's entries and writes go nowhere.

static CRoomBackground* Background(int arrayIndex)
{
    static CRoomBackground none;
    if (Current_Room == nullptr) {
        none = CRoomBackground{};
        return &none;
    }
    int i = arrayIndex >= 0 && arrayIndex < ROOM_BACKGROUND_COUNT ? arrayIndex : 0;
    return Current_Room->backgrounds[i];
}

// A view the room has no record for reads as a fresh one; writes to it are
// dropped.
static CRoomView* View(int arrayIndex)
{
    static CRoomView none;
    none = CRoomView{};
    int i = arrayIndex >= 0 && arrayIndex < ROOM_VIEW_COUNT ? arrayIndex : 0;
    CRoomView* view = Current_Room ? Current_Room->views[i] : nullptr;
    return view ? view : &none;
}

static bool GV_BackgroundColor(CInstance*, int, RValue* out) { return Real(out, Current_Room ? Current_Room->colour : 0); }

static bool SV_BackgroundColor(CInstance*, int, RValue* value)
{
    // The colour is rounded as a signed integer and then reinterpreted as unsigned, so 255.4 gives
    // 255 and -1 gives 4294967295.
    if (Current_Room) Current_Room->colour = (uint32_t)Rounded(value);
    return true;
}

static bool GV_BackgroundShowcolor(CInstance*, int, RValue* out)
{
    return Real(out, Current_Room ? Current_Room->showColour : 0);
}

static bool SV_BackgroundShowcolor(CInstance*, int, RValue* value)
{
    if (Current_Room) Current_Room->showColour = Flag(value);
    return true;
}

// One getter and setter pair per field of a background or view entry.
// The view accessors of the header are the public ones (Linkage empty).
#define ENTRY_FLAG_AS(Linkage, Name, Entry, field)                                                            \
    Linkage bool GV_##Name(CInstance*, int i, RValue* out) { return Real(out, Entry(i)->field ? 1 : 0); }    \
    Linkage bool SV_##Name(CInstance*, int i, RValue* value)                                                 \
    {                                                                                                        \
        Entry(i)->field = Flag(value);                                                                       \
        return true;                                                                                         \
    }
#define ENTRY_SINGLE(Name, Entry, field)                                                                      \
    static bool GV_##Name(CInstance*, int i, RValue* out) { return Real(out, Entry(i)->field); }             \
    static bool SV_##Name(CInstance*, int i, RValue* value)                                                  \
    {                                                                                                        \
        Entry(i)->field = Single(value);                                                                     \
        return true;                                                                                         \
    }
// For integer fields: the number is rounded with halves to even and held to the int32_t range
// before the cast to the field's type.
#define ENTRY_ROUNDED_AS(Linkage, Name, Entry, field, Type)                                                   \
    Linkage bool GV_##Name(CInstance*, int i, RValue* out) { return Real(out, Entry(i)->field); }            \
    Linkage bool SV_##Name(CInstance*, int i, RValue* value)                                                 \
    {                                                                                                        \
        Entry(i)->field = (Type)Rounded(value);                                                              \
        return true;                                                                                         \
    }
// The short forms make file-local accessors. The _AS forms with an empty Linkage argument are for
// the accessors the header makes public, which must not be static.
#define ENTRY_FLAG(Name, Entry, field) ENTRY_FLAG_AS(static, Name, Entry, field)
#define ENTRY_ROUNDED(Name, Entry, field, Type) ENTRY_ROUNDED_AS(static, Name, Entry, field, Type)

// Each line makes a getter named GV_ and a setter named SV_ plus the given name, and the tables
// below refer to them by those names. Entry is the lookup function that turns the script's index
// into a record, so its handling of bad indices and missing rooms applies to every pair here.
ENTRY_FLAG(BackgroundVisible, Background, visible)
ENTRY_FLAG(BackgroundForeground, Background, foreground)
ENTRY_ROUNDED(BackgroundIndex, Background, index, int32_t)
ENTRY_SINGLE(BackgroundX, Background, x)
ENTRY_SINGLE(BackgroundY, Background, y)
ENTRY_FLAG(BackgroundHtiled, Background, htiled)
ENTRY_FLAG(BackgroundVtiled, Background, vtiled)
ENTRY_SINGLE(BackgroundXscale, Background, xscale)
ENTRY_SINGLE(BackgroundYscale, Background, yscale)
ENTRY_SINGLE(BackgroundHspeed, Background, hspeed)
ENTRY_SINGLE(BackgroundVspeed, Background, vspeed)
ENTRY_ROUNDED(BackgroundBlend, Background, blend, uint32_t)
ENTRY_SINGLE(BackgroundAlpha, Background, alpha)
ENTRY_FLAG_AS(, ViewVisible, View, visible)
ENTRY_SINGLE(ViewXview, View, xview)
ENTRY_SINGLE(ViewYview, View, yview)
ENTRY_SINGLE(ViewWview, View, wview)
ENTRY_SINGLE(ViewHview, View, hview)
ENTRY_ROUNDED_AS(, ViewXport, View, xport, int32_t)
ENTRY_ROUNDED_AS(, ViewYport, View, yport, int32_t)
ENTRY_ROUNDED_AS(, ViewWport, View, wport, int32_t)
ENTRY_ROUNDED_AS(, ViewHport, View, hport, int32_t)
ENTRY_SINGLE(ViewAngle, View, angle)
ENTRY_ROUNDED(ViewHborder, View, hborder, int32_t)
ENTRY_ROUNDED(ViewVborder, View, vborder, int32_t)
ENTRY_ROUNDED(ViewHspeed, View, hspeed, int32_t)
ENTRY_ROUNDED(ViewVspeed, View, vspeed, int32_t)
ENTRY_ROUNDED(ViewObject, View, object, int32_t)
ENTRY_ROUNDED_AS(, ViewSurfaceId, View, surfaceId, int32_t)
ENTRY_ROUNDED_AS(, ViewCamera, View, cameraId, int32_t)

#undef ENTRY_FLAG
#undef ENTRY_FLAG_AS
#undef ENTRY_SINGLE
#undef ENTRY_ROUNDED
#undef ENTRY_ROUNDED_AS

static bool BackgroundSize(int arrayIndex, bool height, RValue* out)
{
    // The size comes from the background resource that the entry's index refers to, and the
    // entry's own scale is not applied. An index with no resource gives 0.
    const CBackground* record = Background_Get(Background(arrayIndex)->index);
    if (record == nullptr) return Real(out, 0);
    return Real(out, height ? record->height : record->width);
}

static bool GV_BackgroundWidth(CInstance*, int i, RValue* out) { return BackgroundSize(i, false, out); }
static bool GV_BackgroundHeight(CInstance*, int i, RValue* out) { return BackgroundSize(i, true, out); }

static bool GV_ViewEnabled(CInstance*, int, RValue* out) { return Real(out, Current_Room ? Current_Room->viewsEnabled : 0); }

static bool SV_ViewEnabled(CInstance*, int, RValue* value)
{
    // One switch for the whole room, separate from the visible flag that each view has.
    if (Current_Room) Current_Room->viewsEnabled = Flag(value);
    return true;
}

static bool GV_ViewCurrent(CInstance*, int, RValue* out) { return Real(out, View_Current); }

// ---- input (device 0) ----

static bool GV_MouseX(CInstance*, int, RValue* out) { return Real(out, IO_MouseX); }
static bool GV_MouseY(CInstance*, int, RValue* out) { return Real(out, IO_MouseY); }

static bool GV_MouseButton(CInstance*, int, RValue* out) { return Real(out, IO_GetButton(0)); }

static bool SV_MouseButton(CInstance*, int, RValue* value)
{
    IO_SetButton(0, Rounded(value));
    return true;
}

static bool GV_MouseLastbutton(CInstance*, int, RValue* out) { return Real(out, IO_GetLastButton(0)); }

static bool SV_MouseLastbutton(CInstance*, int, RValue* value)
{
    int32_t button = Rounded(value);
    // Only 1, 2 and 3 are accepted. Other numbers, 0 included, are ignored without an error, so
    // this variable cannot be cleared by assigning to it.
    if (button >= 1 && button <= 3) IO_SetLastButton(0, button);
    return true;
}

static bool GV_KeyboardKey(CInstance*, int, RValue* out) { return Real(out, IO_GetCurrentKey()); }

static bool SV_KeyboardKey(CInstance*, int, RValue* value)
{
    IO_SetCurrentKey(Rounded(value));
    return true;
}

static bool GV_KeyboardLastkey(CInstance*, int, RValue* out) { return Real(out, IO_GetLastKey()); }

static bool SV_KeyboardLastkey(CInstance*, int, RValue* value)
{
    IO_SetLastKey(Rounded(value));
    return true;
}

static bool GV_KeyboardLastchar(CInstance*, int, RValue* out)
{
    // Eight zeroed bytes are enough: a 16-bit character takes at most three bytes in UTF-8, and
    // the rest ends the string. Character 0 is not encoded and reads as an empty text.
    char text[8] = {};
    char* cursor = text;
    uint16_t character = IO_GetLastChar();
    if (character != 0) UTF8_EncodeChar(&cursor, character);
    return Text(out, text);
}

static bool SV_KeyboardLastchar(CInstance*, int, RValue* value)
{
    const char* text = StringOf(value);
    // Only the first byte of the text is used, so "Abc" stores 65. An empty string or a value of
    // another kind keeps the last character as it is.
    if (text != nullptr && text[0] != '\0') IO_SetLastChar((uint16_t)(int16_t)(int8_t)text[0]);
    return true;
}

static bool GV_KeyboardString(CInstance*, int, RValue* out) { return Text(out, IO_GetKeyboardString()); }

static bool SV_KeyboardString(CInstance*, int, RValue* value)
{
    // A value that is not a string reaches IO_SetKeyboardString as null, not as an empty text.
    IO_SetKeyboardString(StringOf(value));
    return true;
}

static bool GV_CursorSprite(CInstance*, int, RValue* out) { return Real(out, Run_CursorSprite); }

static bool SV_CursorSprite(CInstance*, int, RValue* value)
{
    Run_CursorSprite = Rounded(value);
    return true;
}

// ---- frame rates and time ----

static bool GV_Fps(CInstance*, int, RValue* out) { return Real(out, Fps); }
static bool GV_FpsReal(CInstance*, int, RValue* out) { return Real(out, 0); }
static bool GV_CurrentTime(CInstance*, int, RValue* out) { return Real(out, (double)(Timing_GetTime() / 1000)); }

// Reads the clock anew for each call and picks one field through a member pointer. Two variables
// read one after the other can therefore fall on either side of a second or of midnight.
static bool CurrentTimeField(RValue* out, int tm::*field, int offset)
{
    struct tm now = {};
    // On failure the result is a plain 0 without the offset, so the year reads 0 and not 1900.
    if (!Date_GetCurrentTime(&now)) return Real(out, 0);
    return Real(out, now.*field + offset);
}

// The standard tm structure counts years from 1900 and months from 0, so 124 becomes 2024 and
// month 0 becomes 1. The other fields need no offset; weekdays run from 0 for Sunday.
static bool GV_CurrentYear(CInstance*, int, RValue* out) { return CurrentTimeField(out, &tm::tm_year, 1900); }
static bool GV_CurrentMonth(CInstance*, int, RValue* out) { return CurrentTimeField(out, &tm::tm_mon, 1); }
static bool GV_CurrentDay(CInstance*, int, RValue* out) { return CurrentTimeField(out, &tm::tm_mday, 0); }
static bool GV_CurrentWeekday(CInstance*, int, RValue* out) { return CurrentTimeField(out, &tm::tm_wday, 0); }
static bool GV_CurrentHour(CInstance*, int, RValue* out) { return CurrentTimeField(out, &tm::tm_hour, 0); }
static bool GV_CurrentMinute(CInstance*, int, RValue* out) { return CurrentTimeField(out, &tm::tm_min, 0); }
static bool GV_CurrentSecond(CInstance*, int, RValue* out) { return CurrentTimeField(out, &tm::tm_sec, 0); }

// ---- events, errors, surface ----

static bool GV_EventType(CInstance*, int, RValue* out) { return Real(out, Current_Event_Type); }
static bool GV_EventNumber(CInstance*, int, RValue* out) { return Real(out, Current_Event_Subtype); }
static bool GV_EventObject(CInstance*, int, RValue* out) { return Real(out, Current_Event_Object); }

static bool GV_ErrorOccurred(CInstance*, int, RValue* out) { return Real(out, g_ErrorOccurred ? 1 : 0); }

static bool SV_ErrorOccurred(CInstance*, int, RValue* value)
{
    // The boundary itself counts as true, so 0.5 sets the flag, whereas Flag would round it to 0.
    // NaN fails the comparison and clears it.
    g_ErrorOccurred = Number(value) >= 0.5;
    return true;
}

static bool GV_ErrorLast(CInstance*, int, RValue* out) { return Text(out, Error_GetLastText()); }

// Only a string replaces the text; other values leave it as it is.
static bool SV_ErrorLast(CInstance*, int, RValue* value)
{
    const char* text = StringOf(value);
    if (text != nullptr) Error_SetLastText(text);
    return true;
}

// A fixed -1, independent of instance and room; its table row has no setter.
static bool GV_ApplicationSurface(CInstance*, int, RValue* out) { return Real(out, -1); }

// ---- instance variables ----

#define INSTANCE_GETTER(Name, expression)                                                                    \
    static bool GV_##Name(CInstance* self, int, RValue* out)                                                \
    {                                                                                                        \
        if (self == nullptr) return false;                                                                   \
        return Real(out, expression);                                                                        \
    }
// A field stored as single with no other effect.
#define INSTANCE_SINGLE(Name, field)                                                                         \
    INSTANCE_GETTER(Name, self->field)                                                                       \
    static bool SV_##Name(CInstance* self, int, RValue* value)                                              \
    {                                                                                                        \
        if (self == nullptr) return false;                                                                   \
        self->field = Single(value);                                                                         \
        return true;                                                                                         \
    }
// A byte flag; convert names the conversion.
#define INSTANCE_FLAG(Name, field, convert)                                                                  \
    INSTANCE_GETTER(Name, self->field ? 1 : 0)                                                               \
    static bool SV_##Name(CInstance* self, int, RValue* value)                                              \
    {                                                                                                        \
        if (self == nullptr) return false;                                                                   \
        self->field = convert(value);                                                                        \
        return true;                                                                                         \
    }

// INSTANCE_SINGLE and INSTANCE_FLAG make both accessors and fit only fields that nothing else is
// derived from. INSTANCE_GETTER alone is used where the variable is read-only or its setter,
// written further down, has more to do. The flags differ on negative numbers: assigning -1 sets
// solid, visible and persistent through FlagNonzero, but clears timeline_running and timeline_loop
// through Flag.
INSTANCE_SINGLE(Xprevious, xprevious)
INSTANCE_SINGLE(Yprevious, yprevious)
INSTANCE_SINGLE(Xstart, xstart)
INSTANCE_SINGLE(Ystart, ystart)
INSTANCE_SINGLE(Friction, friction)
INSTANCE_SINGLE(Gravity, gravity)
INSTANCE_SINGLE(GravityDirection, gravityDirection)
INSTANCE_SINGLE(ImageIndex, imageIndex)
INSTANCE_SINGLE(ImageAlpha, imageAlpha)
INSTANCE_SINGLE(ImageSpeed, imageSpeed)
INSTANCE_SINGLE(PathScale, pathScale)
INSTANCE_SINGLE(PathOrientation, pathOrientation)
INSTANCE_SINGLE(TimelinePosition, timelinePosition)
INSTANCE_SINGLE(TimelineSpeed, timelineSpeed)
INSTANCE_FLAG(Solid, solid, FlagNonzero)
INSTANCE_FLAG(Visible, visible, FlagNonzero)
INSTANCE_FLAG(Persistent, persistent, FlagNonzero)
INSTANCE_FLAG(TimelineRunning, timelineRunning, Flag)
INSTANCE_FLAG(TimelineLoop, timelineLoop, Flag)
INSTANCE_GETTER(ObjectIndex, self->objectIndex)
INSTANCE_GETTER(Id, self->id)
INSTANCE_GETTER(PathIndex, self->pathIndex)
INSTANCE_GETTER(X, self->x)
INSTANCE_GETTER(Y, self->y)
INSTANCE_GETTER(Hspeed, self->hspeed)
INSTANCE_GETTER(Vspeed, self->vspeed)
INSTANCE_GETTER(Direction, self->direction)
INSTANCE_GETTER(Speed, self->speed)
INSTANCE_GETTER(Depth, self->depth)
INSTANCE_GETTER(SpriteIndex, self->spriteIndex)
INSTANCE_GETTER(ImageSingle, self->imageSpeed != 0 ? -1.0 : (double)self->imageIndex)
INSTANCE_GETTER(ImageXscale, self->imageXscale)
INSTANCE_GETTER(ImageYscale, self->imageYscale)
INSTANCE_GETTER(ImageAngle, self->imageAngle)
INSTANCE_GETTER(ImageBlend, self->imageBlend)
INSTANCE_GETTER(MaskIndex, self->maskIndex)
INSTANCE_GETTER(PathPosition, self->pathPosition)
INSTANCE_GETTER(PathPositionprevious, self->pathPositionPrevious)
INSTANCE_GETTER(PathSpeed, self->pathSpeed)
INSTANCE_GETTER(PathEndaction, self->pathEndAction)
INSTANCE_GETTER(TimelineIndex, self->timelineIndex)

#undef INSTANCE_SINGLE
#undef INSTANCE_FLAG

static bool SV_ImageSingle(CInstance* self, int, RValue* value)
{
    if (self == nullptr) return false;
    double number = Number(value);
    // A negative number starts the animation at speed 1 and keeps the current image. Any other
    // number stops it on that image: assigning 3 sets the index to 3 and the speed to 0, and the
    // getter then gives 3. While the speed is not 0 the getter gives -1.
    if (number < 0) {
        self->imageSpeed = 1;
    } else {
        self->imageIndex = (float)number;
        self->imageSpeed = 0;
    }
    return true;
}

static bool SV_ImageBlend(CInstance* self, int, RValue* value)
{
    if (self == nullptr) return false;
    // The colour passes through single precision, which holds every integer up to 16777216
    // exactly, so a 24-bit colour arrives unchanged.
    self->imageBlend = (uint32_t)SingleRounded(value);
    return true;
}

static bool SV_PathEndaction(CInstance* self, int, RValue* value)
{
    if (self == nullptr) return false;
    self->pathEndAction = SingleRounded(value);
    return true;
}

static bool SV_TimelineIndex(CInstance* self, int, RValue* value)
{
    if (self == nullptr) return false;
    self->timelineIndex = SingleRounded(value);
    return true;
}

// Listed in the instance table, yet it reads a global and does not look at the instance, so it
// also works when none is given. The same holds for iap_data and delta_time.
static bool GV_AsyncLoad(CInstance*, int, RValue* out) { return Real(out, AsyncLoad); }
static bool GV_IapData(CInstance*, int, RValue* out) { return Real(out, IAP_DataMap); }
static bool GV_DeltaTime(CInstance*, int, RValue* out) { return Real(out, (double)Run_DeltaTime); }
static bool GV_One(CInstance*, int, RValue* out) { return Real(out, 1); }

// Instance state with derived parts: position and motion, alarms, depth, the
// bounding box, the sprite, the mask and the path. The instance's own
// operations keep its derived state (motion, box, spatial index) consistent.

static bool SV_X(CInstance* self, int, RValue* value)
{
    // Both coordinates go to the instance together, with y passed back as it is, because writing
    // the field directly would leave the state derived from the position out of date. Without an
    // instance nothing is converted or written and the result is false.
    if (self) self->SetPosition(Single(value), self->y);
    return self != nullptr;
}

static bool SV_Y(CInstance* self, int, RValue* value)
{
    if (self) self->SetPosition(self->x, Single(value));
    return self != nullptr;
}

// A setter that hands the single-precision number to an instance operation.
#define INSTANCE_SETTER(Name, operation)                                                                     \
    static bool SV_##Name(CInstance* self, int, RValue* value)                                              \
    {                                                                                                        \
        if (self == nullptr) return false;                                                                   \
        self->operation(Single(value));                                                                      \
        return true;                                                                                         \
    }

// These variables have derived state, so the value goes to an operation of the instance instead of
// into the field. Their getters, made above, read the plain fields.
INSTANCE_SETTER(Hspeed, SetHSpeed)
INSTANCE_SETTER(Vspeed, SetVSpeed)
INSTANCE_SETTER(Direction, SetDirection)
INSTANCE_SETTER(Speed, SetSpeed)
INSTANCE_SETTER(ImageXscale, SetImageXScale)
INSTANCE_SETTER(ImageYscale, SetImageYScale)
INSTANCE_SETTER(ImageAngle, SetImageAngle)
INSTANCE_SETTER(PathPosition, SetPathPosition)
INSTANCE_SETTER(PathPositionprevious, SetPathPositionPrevious)
INSTANCE_SETTER(PathSpeed, SetPathSpeed)

#undef INSTANCE_SETTER

static bool GV_Alarm(CInstance* self, int arrayIndex, RValue* out)
{
    // There are twelve alarms, 0 to 11. Any other index, including a missing one, means alarm 0,
    // so "alarm" without brackets and alarm[12] both address the first.
    if (self == nullptr) return false;
    return Real(out, self->GetAlarm(arrayIndex >= 0 && arrayIndex < 12 ? arrayIndex : 0));
}

static bool SV_Alarm(CInstance* self, int arrayIndex, RValue* value)
{
    if (self == nullptr) return false;
    // The count is narrowed to single and rounded with halves to even, so 2.5 sets the alarm to 2.
    // The index follows the same fallback as in the getter.
    self->SetAlarm(arrayIndex >= 0 && arrayIndex < 12 ? arrayIndex : 0, SingleRounded(value));
    return true;
}

// A new depth is re-sorted into the draw order at the step's next list update.
static bool SV_Depth(CInstance* self, int, RValue* value)
{
    if (self == nullptr) return false;
    float depth = Single(value);
    // Compared after narrowing to single, so assigning the depth the instance already has costs no
    // layer change and no re-sort. The field is set before the two calls, which then find the new
    // depth in the instance.
    if (depth != self->depth) {
        self->depth = depth;
        Layers_SetInstanceDepth(Current_Room, self);
        InstanceChangeList_Add(&DepthChangeList, self);
    }
    return true;
}

// The box edges, recomputed first when the box is dirty.
#define INSTANCE_BOX_GETTER(Name, edge)                                                                      \
    static bool GV_##Name(CInstance* self, int, RValue* out)                                                \
    {                                                                                                        \
        if (self == nullptr) return false;                                                                   \
        int32_t box[4];                                                                                      \
        Instance_GetBoundingBox(self, &box[0], &box[1], &box[2], &box[3]);                                   \
        return Real(out, box[edge]);                                                                         \
    }

// The numbers follow the argument order of Instance_GetBoundingBox as called in the macro: left,
// top, right, bottom. Edges are integers and have no setters, since they follow from other state
// of the instance.
INSTANCE_BOX_GETTER(BboxLeft, 0)
INSTANCE_BOX_GETTER(BboxTop, 1)
INSTANCE_BOX_GETTER(BboxRight, 2)
INSTANCE_BOX_GETTER(BboxBottom, 3)

#undef INSTANCE_BOX_GETTER

static bool SV_SpriteIndex(CInstance* self, int, RValue* value)
{
    if (self == nullptr) return false;
    // Converts with RValue_ToInt32, not with the narrowing and rounding that mask_index uses, so
    // the two need not treat fractions alike.
    self->SetSpriteIndex(RValue_ToInt32(value));
    return true;
}

INSTANCE_GETTER(ImageNumber, self->GetImageNumber())

// A sprite measure times a scale in single precision; 0 without a sprite.
static double SpriteMeasure(const CInstance* self, int32_t CSprite::*measure, float scale)
{
    // Takes the measure as a member pointer so that one function serves width, height and both
    // origins. The scale keeps its sign: a width of 32 at scale -1.5 reads -48.
    const CSprite* sprite = Sprite_Get(self->spriteIndex);
    return sprite == nullptr ? 0.0 : (double)((float)(sprite->*measure) * scale);
}

// Widths and x origins use the horizontal scale, heights and y origins the vertical one. The
// rotation angle plays no part.
INSTANCE_GETTER(SpriteWidth, SpriteMeasure(self, &CSprite::width, self->imageXscale))
INSTANCE_GETTER(SpriteHeight, SpriteMeasure(self, &CSprite::height, self->imageYscale))
INSTANCE_GETTER(SpriteXoffset, SpriteMeasure(self, &CSprite::xOrigin, self->imageXscale))
INSTANCE_GETTER(SpriteYoffset, SpriteMeasure(self, &CSprite::yOrigin, self->imageYscale))

static bool SV_MaskIndex(CInstance* self, int, RValue* value)
{
    if (self == nullptr) return false;
    self->SetMaskIndex(SingleRounded(value));
    return true;
}

// No layers yet: no instance is on a layer.
// The layer the instance is on when that is a layer of the current room that
// was not made for a depth.
static bool GV_Layer(CInstance* self, int, RValue* out)
{
    if (self == nullptr) return false;
    CLayer* layer = self->onLayer ? Layers_FindLayer(Current_Room, self->layerId) : nullptr;
    return Real(out, layer != nullptr && !layer->dynamic ? self->layerId : -1);
}

// The instance leaves its old layer while layerId still names that layer, and only then takes the
// new id. If the current room has no layer of that id, the id is stored all the same but the
// instance is put on no layer, and GV_Layer reads -1.
static bool SV_Layer(CInstance* self, int, RValue* value)
{
    if (self == nullptr) return false;
    Layers_RemoveInstance(Current_Room, self);
    self->layerId = RValue_ToInt32(value);
    CLayer* layer = Layers_FindLayer(Current_Room, self->layerId);
    if (layer != nullptr) Layers_PutInstanceOnLayer(Current_Room, layer, self);
    return true;
}

#undef INSTANCE_GETTER

// ---- the table ----

// Marks the phy_* entries: their accessors come from the physics layer. Left
// in place without one, they fail.
static bool GV_Physics(CInstance*, int, RValue*) { return false; }
static bool SV_Physics(CInstance*, int, RValue*) { return false; }

// Builds one table row from a literal number: ARGUMENT_K(3) gives the name "argument3" and the
// accessors instantiated for 3. The argument must be a plain literal, since it also becomes part
// of the name.
#define ARGUMENT_K(k) {"argument" #k, GV_ArgumentK<k>, SV_ArgumentK<k>}

// One row per variable: name, getter, setter. A null setter marks the variable read-only, and
// Register keeps it so even when a supplied list has a setter for that name. Rows are registered
// from top to bottom. The GV_Physics and SV_Physics rows reserve names, so a supplied list can
// replace their accessors without a change here.
static const BuiltinVariableAccessor INSTANCE_VARIABLES[] = {
    {"x", GV_X, SV_X},
    {"y", GV_Y, SV_Y},
    {"xprevious", GV_Xprevious, SV_Xprevious},
    {"yprevious", GV_Yprevious, SV_Yprevious},
    {"xstart", GV_Xstart, SV_Xstart},
    {"ystart", GV_Ystart, SV_Ystart},
    {"hspeed", GV_Hspeed, SV_Hspeed},
    {"vspeed", GV_Vspeed, SV_Vspeed},
    {"direction", GV_Direction, SV_Direction},
    {"speed", GV_Speed, SV_Speed},
    {"friction", GV_Friction, SV_Friction},
    {"gravity", GV_Gravity, SV_Gravity},
    {"gravity_direction", GV_GravityDirection, SV_GravityDirection},
    {"object_index", GV_ObjectIndex, nullptr},
    {"id", GV_Id, nullptr},
    {"alarm", GV_Alarm, SV_Alarm},
    {"solid", GV_Solid, SV_Solid},
    {"visible", GV_Visible, SV_Visible},
    {"persistent", GV_Persistent, SV_Persistent},
    {"depth", GV_Depth, SV_Depth},
    {"bbox_left", GV_BboxLeft, nullptr},
    {"bbox_right", GV_BboxRight, nullptr},
    {"bbox_top", GV_BboxTop, nullptr},
    {"bbox_bottom", GV_BboxBottom, nullptr},
    {"sprite_index", GV_SpriteIndex, SV_SpriteIndex},
    {"image_index", GV_ImageIndex, SV_ImageIndex},
    {"image_single", GV_ImageSingle, SV_ImageSingle},
    {"image_number", GV_ImageNumber, nullptr},
    {"sprite_width", GV_SpriteWidth, nullptr},
    {"sprite_height", GV_SpriteHeight, nullptr},
    {"sprite_xoffset", GV_SpriteXoffset, nullptr},
    {"sprite_yoffset", GV_SpriteYoffset, nullptr},
    {"image_xscale", GV_ImageXscale, SV_ImageXscale},
    {"image_yscale", GV_ImageYscale, SV_ImageYscale},
    {"image_angle", GV_ImageAngle, SV_ImageAngle},
    {"image_alpha", GV_ImageAlpha, SV_ImageAlpha},
    {"image_blend", GV_ImageBlend, SV_ImageBlend},
    {"image_speed", GV_ImageSpeed, SV_ImageSpeed},
    {"mask_index", GV_MaskIndex, SV_MaskIndex},
    {"path_index", GV_PathIndex, nullptr},
    {"path_position", GV_PathPosition, SV_PathPosition},
    {"path_positionprevious", GV_PathPositionprevious, SV_PathPositionprevious},
    {"path_speed", GV_PathSpeed, SV_PathSpeed},
    {"path_scale", GV_PathScale, SV_PathScale},
    {"path_orientation", GV_PathOrientation, SV_PathOrientation},
    {"path_endaction", GV_PathEndaction, SV_PathEndaction},
    {"timeline_index", GV_TimelineIndex, SV_TimelineIndex},
    {"timeline_position", GV_TimelinePosition, SV_TimelinePosition},
    {"timeline_speed", GV_TimelineSpeed, SV_TimelineSpeed},
    {"timeline_running", GV_TimelineRunning, SV_TimelineRunning},
    {"timeline_loop", GV_TimelineLoop, SV_TimelineLoop},
    {"async_load", GV_AsyncLoad, nullptr},
    {"iap_data", GV_IapData, nullptr},
    {"phy_rotation", GV_Physics, SV_Physics},
    {"phy_position_x", GV_Physics, SV_Physics},
    {"phy_position_y", GV_Physics, SV_Physics},
    {"phy_angular_velocity", GV_Physics, SV_Physics},
    {"phy_linear_velocity_x", GV_Physics, SV_Physics},
    {"phy_linear_velocity_y", GV_Physics, SV_Physics},
    {"phy_speed_x", GV_Physics, SV_Physics},
    {"phy_speed_y", GV_Physics, SV_Physics},
    {"phy_angular_damping", GV_Physics, SV_Physics},
    {"phy_linear_damping", GV_Physics, SV_Physics},
    {"phy_bullet", GV_Physics, SV_Physics},
    {"phy_fixed_rotation", GV_Physics, SV_Physics},
    {"phy_active", GV_Physics, SV_Physics},
    {"phy_mass", GV_Physics, nullptr},
    {"phy_inertia", GV_Physics, nullptr},
    {"phy_com_x", GV_Physics, nullptr},
    {"phy_com_y", GV_Physics, nullptr},
    {"phy_speed", GV_Physics, nullptr},
    {"phy_dynamic", GV_Physics, nullptr},
    {"phy_kinematic", GV_Physics, nullptr},
    {"phy_sleeping", GV_Physics, nullptr},
    {"phy_position_xprevious", GV_Physics, nullptr},
    {"phy_position_yprevious", GV_Physics, nullptr},
    {"phy_collision_points", GV_Physics, nullptr},
    {"phy_collision_x", GV_Physics, nullptr},
    {"phy_collision_y", GV_Physics, nullptr},
    {"phy_col_normal_x", GV_Physics, nullptr},
    {"phy_col_normal_y", GV_Physics, nullptr},
    {"display_aa", GV_Zero, nullptr},
    {"delta_time", GV_DeltaTime, nullptr},
    {"webgl_enabled", GV_One, nullptr},
    {"layer", GV_Layer, SV_Layer},
};

// Variables that need no instance, in the same form as the table above. The color and colour
// spellings share their accessors and so the same room field. Rows with GV_Zero give a constant 0;
// transition_steps also takes SV_Nothing, so scripts may assign to it without effect.
static const BuiltinVariableAccessor GLOBAL_VARIABLES[] = {
    {"argument_relative", GV_ArgumentRelative, nullptr},
    {"argument", GV_Argument, SV_Argument},
    ARGUMENT_K(0),
    ARGUMENT_K(1),
    ARGUMENT_K(2),
    ARGUMENT_K(3),
    ARGUMENT_K(4),
    ARGUMENT_K(5),
    ARGUMENT_K(6),
    ARGUMENT_K(7),
    ARGUMENT_K(8),
    ARGUMENT_K(9),
    ARGUMENT_K(10),
    ARGUMENT_K(11),
    ARGUMENT_K(12),
    ARGUMENT_K(13),
    ARGUMENT_K(14),
    ARGUMENT_K(15),
    {"argument_count", GV_ArgumentCount, nullptr},
    {"debug_mode", GV_DebugMode, nullptr},
    {"pointer_invalid", GV_PointerInvalid, nullptr},
    {"pointer_null", GV_PointerNull, nullptr},
    {"undefined", GV_Undefined, nullptr},
    {"null", GV_Null, nullptr},
    {"room", GV_Room, SV_Room},
    {"room_first", GV_RoomFirst, nullptr},
    {"room_last", GV_RoomLast, nullptr},
    {"transition_kind", GV_TransitionKind, SV_TransitionKind},
    {"transition_steps", GV_Zero, SV_Nothing},
    {"score", GV_Score, SV_Score},
    {"lives", GV_Lives, SV_Lives},
    {"health", GV_Health, SV_Health},
    {"game_id", GV_GameId, nullptr},
    {"game_guid", GV_GameGuid, nullptr},
    {"game_display_name", GV_GameDisplayName, nullptr},
    {"game_project_name", GV_GameProjectName, nullptr},
    {"game_save_id", GV_GameSaveId, nullptr},
    {"working_directory", GV_WorkingDirectory, nullptr},
    {"temp_directory", GV_TempDirectory, nullptr},
    {"program_directory", GV_ProgramDirectory, nullptr},
    {"instance_count", GV_InstanceCount, nullptr},
    {"instance_id", GV_InstanceId, nullptr},
    {"room_width", GV_RoomWidth, SV_RoomWidth},
    {"room_height", GV_RoomHeight, SV_RoomHeight},
    {"room_caption", GV_RoomCaption, SV_RoomCaption},
    {"room_speed", GV_RoomSpeed, SV_RoomSpeed},
    {"room_persistent", GV_RoomPersistent, SV_RoomPersistent},
    {"background_color", GV_BackgroundColor, SV_BackgroundColor},
    {"background_showcolor", GV_BackgroundShowcolor, SV_BackgroundShowcolor},
    {"background_colour", GV_BackgroundColor, SV_BackgroundColor},
    {"background_showcolour", GV_BackgroundShowcolor, SV_BackgroundShowcolor},
    {"background_visible", GV_BackgroundVisible, SV_BackgroundVisible},
    {"background_foreground", GV_BackgroundForeground, SV_BackgroundForeground},
    {"background_index", GV_BackgroundIndex, SV_BackgroundIndex},
    {"background_x", GV_BackgroundX, SV_BackgroundX},
    {"background_y", GV_BackgroundY, SV_BackgroundY},
    {"background_width", GV_BackgroundWidth, nullptr},
    {"background_height", GV_BackgroundHeight, nullptr},
    {"background_htiled", GV_BackgroundHtiled, SV_BackgroundHtiled},
    {"background_vtiled", GV_BackgroundVtiled, SV_BackgroundVtiled},
    {"background_xscale", GV_BackgroundXscale, SV_BackgroundXscale},
    {"background_yscale", GV_BackgroundYscale, SV_BackgroundYscale},
    {"background_hspeed", GV_BackgroundHspeed, SV_BackgroundHspeed},
    {"background_vspeed", GV_BackgroundVspeed, SV_BackgroundVspeed},
    {"background_blend", GV_BackgroundBlend, SV_BackgroundBlend},
    {"background_alpha", GV_BackgroundAlpha, SV_BackgroundAlpha},
    {"view_enabled", GV_ViewEnabled, SV_ViewEnabled},
    {"view_current", GV_ViewCurrent, nullptr},
    {"view_visible", GV_ViewVisible, SV_ViewVisible},
    {"view_xview", GV_ViewXview, SV_ViewXview},
    {"view_yview", GV_ViewYview, SV_ViewYview},
    {"view_wview", GV_ViewWview, SV_ViewWview},
    {"view_hview", GV_ViewHview, SV_ViewHview},
    {"view_xport", GV_ViewXport, SV_ViewXport},
    {"view_yport", GV_ViewYport, SV_ViewYport},
    {"view_wport", GV_ViewWport, SV_ViewWport},
    {"view_hport", GV_ViewHport, SV_ViewHport},
    {"view_angle", GV_ViewAngle, SV_ViewAngle},
    {"view_hborder", GV_ViewHborder, SV_ViewHborder},
    {"view_vborder", GV_ViewVborder, SV_ViewVborder},
    {"view_hspeed", GV_ViewHspeed, SV_ViewHspeed},
    {"view_vspeed", GV_ViewVspeed, SV_ViewVspeed},
    {"view_object", GV_ViewObject, SV_ViewObject},
    {"view_surface_id", GV_ViewSurfaceId, SV_ViewSurfaceId},
    {"view_camera", GV_ViewCamera, SV_ViewCamera},
    {"mouse_x", GV_MouseX, nullptr},
    {"mouse_y", GV_MouseY, nullptr},
    {"mouse_button", GV_MouseButton, SV_MouseButton},
    {"mouse_lastbutton", GV_MouseLastbutton, SV_MouseLastbutton},
    {"keyboard_key", GV_KeyboardKey, SV_KeyboardKey},
    {"keyboard_lastkey", GV_KeyboardLastkey, SV_KeyboardLastkey},
    {"keyboard_lastchar", GV_KeyboardLastchar, SV_KeyboardLastchar},
    {"keyboard_string", GV_KeyboardString, SV_KeyboardString},
    {"cursor_sprite", GV_CursorSprite, SV_CursorSprite},
    {"show_score", GV_ShowScore, SV_ShowScore},
    {"show_lives", GV_ShowLives, SV_ShowLives},
    {"show_health", GV_ShowHealth, SV_ShowHealth},
    {"caption_score", GV_CaptionScore, SV_CaptionScore},
    {"caption_lives", GV_CaptionLives, SV_CaptionLives},
    {"caption_health", GV_CaptionHealth, SV_CaptionHealth},
    {"fps", GV_Fps, nullptr},
    {"fps_real", GV_FpsReal, nullptr},
    {"current_time", GV_CurrentTime, nullptr},
    {"current_year", GV_CurrentYear, nullptr},
    {"current_month", GV_CurrentMonth, nullptr},
    {"current_day", GV_CurrentDay, nullptr},
    {"current_weekday", GV_CurrentWeekday, nullptr},
    {"current_hour", GV_CurrentHour, nullptr},
    {"current_minute", GV_CurrentMinute, nullptr},
    {"current_second", GV_CurrentSecond, nullptr},
    {"event_type", GV_EventType, nullptr},
    {"event_number", GV_EventNumber, nullptr},
    {"event_object", GV_EventObject, nullptr},
    {"event_action", GV_Zero, nullptr},
    {"secure_mode", GV_Zero, nullptr},
    {"error_occurred", GV_ErrorOccurred, SV_ErrorOccurred},
    {"error_last", GV_ErrorLast, SV_ErrorLast},
    {"application_surface", GV_ApplicationSurface, nullptr},
};

#undef ARGUMENT_K

// Searches the supplied lists in order and returns the first entry of that name, so an earlier
// list wins over a later one. Names are compared exactly, including case. The result points into
// the caller's array and is null when the name is not supplied.
static const BuiltinVariableAccessor* Supplied(const char* name)
{
    for (const SuppliedList& list : g_supplied) {
        for (int i = 0; i < list.count; i++) {
            if (strcmp(list.accessors[i].name, name) == 0) return &list.accessors[i];
        }
    }
    return nullptr;
}

// A supplied entry replaces the table's accessors, while the name and the choice between writable
// and read-only stay with the table.
static void Register(const BuiltinVariableAccessor& entry)
{
    const BuiltinVariableAccessor* supplied = Supplied(entry.name);
    if (supplied == nullptr) {
        BuiltinVariable_Register(entry.name, entry.getter, entry.setter);
        return;
    }
    // The supplied setter is used only where the table row has one. For phy_mass, whose row has a
    // null setter, a supplied setter is left out, while phy_active takes both supplied functions.
    BuiltinVariable_Register(entry.name, supplied->getter, entry.setter ? supplied->setter : nullptr);
}

// The array is taken by reference, so its length comes from the type and cannot fall out of step
// when rows are added.
template <size_t N>
static bool InTable(const BuiltinVariableAccessor (&table)[N], const char* name)
{
    for (const BuiltinVariableAccessor& entry : table) {
        if (strcmp(entry.name, name) == 0) return true;
    }
    return false;
}

void BuiltinVariables_RegisterInstance()
{
    for (const BuiltinVariableAccessor& entry : INSTANCE_VARIABLES) Register(entry);
}

// Registers supplied variables that neither table knows, with their accessors just as given. This
// is how another layer adds a name of its own without a row in this file.
void BuiltinVariables_RegisterOS()
{
    for (const SuppliedList& list : g_supplied) {
        for (int i = 0; i < list.count; i++) {
            const BuiltinVariableAccessor& entry = list.accessors[i];
            // Names in a table are skipped because Register has the say over them; registering
            // them again here would bypass its read-only rule.
            if (InTable(INSTANCE_VARIABLES, entry.name) || InTable(GLOBAL_VARIABLES, entry.name)) continue;
            BuiltinVariable_Register(entry.name, entry.getter, entry.setter);
        }
    }
}

// The extra supplied variables follow the table, so one call covers everything except the instance
// variables.
void BuiltinVariables_RegisterGlobal()
{
    for (const BuiltinVariableAccessor& entry : GLOBAL_VARIABLES) Register(entry);
    BuiltinVariables_RegisterOS();
}

void BuiltinVariables_Init()
{
    // Clears earlier registrations first, so running this again rebuilds the list instead of
    // adding to it. Lists supplied since the last run take effect at that point, because
    // g_supplied itself is not cleared.
    BuiltinVariable_Clear();
    BuiltinVariables_RegisterInstance();
    BuiltinVariables_RegisterGlobal();
}
