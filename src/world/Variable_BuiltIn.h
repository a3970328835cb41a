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

// The accessors whose bodies belong to a subsystem above (the views, the
// overlay, physics, the platform), handed in by that subsystem at start-up
// before the table is registered. Each replaces the table's own entry of its
// name (whose setter decides whether the name is writable; the table's
// fallback stays for names without one); names the table lacks are
// registered after it, in the order supplied. A list supplied twice counts
// once.
void BuiltinVariables_Supply(const BuiltinVariableAccessor* accessors, int count);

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
// The supplied names the tables lack, in the order supplied: the platform's
// os_type ... browser_height.
void BuiltinVariables_RegisterOS();

// The conversions the setters share. Rounding: to the nearest integer, halves
// to the even neighbour, saturated to 32 bits, NaN 0.
int32_t Variable_Round(double number);
// Narrowed to single precision first.
int32_t Variable_RoundSingle(double number);
