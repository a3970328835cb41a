// The built-in variables of the game world: the getters and setters of the
// instance variables (x, speed, alarm, ...) and of the global ones (room,
// score, view_xview, ...), and the one table that registers them. A variable's
// id is its position in that table, which the game file's byte code uses, so
// the registration order is data. Getters and setters keep the contract of
// vm/BuiltinVariable.h; setters convert the assigned value as each variable
// asks (rounded halves to even, single precision, flags). Values live in the
// instances, the running room and the runner's globals, never in the table.
// Game thread only.
#pragma once

#include <cstdint>

#include "vm/BuiltinVariable.h"

// An accessor pair that a higher layer supplies for a name of the table.
struct BuiltinVariableAccessor {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
};

// What the layers above give the variables; the start-up installs it. A
// member left null gives the stated fallback.
struct BuiltinVariableHooks {
    const char* (*workingDirectory)();  // null while unset; "" without the hook
    void (*registerPlatform)();         // the platform variables, registered last
    int (*viewsMouseX)();               // mouse through the views; IO_MouseX without
    int (*viewsMouseY)();
    double (*fpsReal)();                // 0 without
    int (*applicationSurface)();        // -1 without
    // The size of a background resource; false when there is none (0 then).
    bool (*backgroundSize)(int background, int* width, int* height);
    // The phy_* accessors, found by name; a name without one reads and
    // writes nothing (false).
    const BuiltinVariableAccessor* physics;
    int physicsCount;
};
// Copies the table; null installs none.
void BuiltinVariables_SetHooks(const BuiltinVariableHooks* hooks);

// The view variables' accessors (view_camera ... view_surface_id) that the
// view built-ins go through: an index outside 0..7 means view 0; without a
// current room getters give 0 and setters write nowhere.
bool GV_ViewCamera(CInstance* instance, int view, RValue* out);
bool SV_ViewCamera(CInstance* instance, int view, RValue* value);
bool GV_ViewVisible(CInstance* instance, int view, RValue* out);
bool SV_ViewVisible(CInstance* instance, int view, RValue* value);
bool GV_ViewXport(CInstance* instance, int view, RValue* out);
bool SV_ViewXport(CInstance* instance, int view, RValue* value);
bool GV_ViewYport(CInstance* instance, int view, RValue* out);
bool SV_ViewYport(CInstance* instance, int view, RValue* value);
bool GV_ViewWport(CInstance* instance, int view, RValue* out);
bool SV_ViewWport(CInstance* instance, int view, RValue* value);
bool GV_ViewHport(CInstance* instance, int view, RValue* out);
bool SV_ViewHport(CInstance* instance, int view, RValue* value);
bool GV_ViewSurfaceId(CInstance* instance, int view, RValue* out);
bool SV_ViewSurfaceId(CInstance* instance, int view, RValue* value);

// Clears the whole table, then registers the instance and the global
// variables (the platform ones last).
void BuiltinVariables_Init();
void BuiltinVariables_RegisterInstance();
void BuiltinVariables_RegisterGlobal();

// The conversions the setters share. Rounding: to the nearest integer, halves
// to the even neighbour, saturated to 32 bits, NaN 0.
int32_t Variable_Round(double number);
// Narrowed to single precision first.
int32_t Variable_RoundSingle(double number);
