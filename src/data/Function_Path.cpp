// Path built-ins over the path table. A missing path gives the result of
// its row and changes nothing; point indices out of range are the path's
// own business (ignored, or the fixed point (0, 0, 1) for reads).
#include "data/Function_Path.h"

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "data/Path.h"

// Connects script calls to the path table. A handler turns its arguments into numbers, looks the
// path up through PathArg, which gives null for a missing one, and then calls one CPath method or
// table function. Getters pass their value to SetOrMissing, while handlers that share an argument
// layout go through PointField, AtPosition, EditPoint or TwoFloats with a member pointer choosing
// the field or method. InitPathFunctions ties the script names to the handlers.
static CPath* PathArg(RValue* args) { return Path_Get(TNGetInt32(args, 0)); }

// A number read from the path, -1 for a missing one.
static void SetOrMissing(RValue* result, const CPath* path, double value)
{
    // Since -1 is also a possible coordinate, a script cannot tell a missing path from such a
    // value by the result alone; path_exists can.
    RValue_SetReal(result, path != nullptr ? value : -1.0);
}

// There is no null test here: the index goes straight to Path_GetName, which decides the text for
// a missing path.
void F_PathName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetString(result, Path_GetName(TNGetInt32(args, 0)));
}

void F_PathExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Path_Exists(TNGetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_PathGetLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CPath* path = PathArg(args);
    // The path is tested here as well because the value is computed before SetOrMissing is
    // entered. The 0 only fills the argument and is replaced by -1 there.
    SetOrMissing(result, path, path ? path->GetLength() : 0);
}

// The time is widened to double for the product, which is kept in single
// precision.
void F_PathGetTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CPath* path = PathArg(args);
    // The position is read in double precision, unlike in AtPosition, so it is not rounded before
    // the product. A path time of 200 at position 0.25 gives 50.
    double position = TNGetReal(args, 1);
    SetOrMissing(result, path, path ? (float)((double)path->GetTime() * position) : 0);
}

void F_PathGetKind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CPath* path = PathArg(args);
    SetOrMissing(result, path, path ? path->GetKind() : 0);
}

void F_PathGetClosed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CPath* path = PathArg(args);
    // A missing path gives 0 here, not the -1 of the neighbouring getters, so it reads like an
    // open path.
    RValue_SetReal(result, path != nullptr && path->GetClosed() ? 1.0 : 0.0);
}

void F_PathGetPrecision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CPath* path = PathArg(args);
    SetOrMissing(result, path, path ? path->GetPrecision() : 0);
}

void F_PathGetNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CPath* path = PathArg(args);
    SetOrMissing(result, path, path ? path->GetNumberOfPoints() : 0);
}

// (path, point): one field of the control point.
static void PointField(RValue* result, RValue* args, float PathPoint::*field)
{
    CPath* path = PathArg(args);
    // The index is passed on unchecked. On an existing path an index out of range gives 0 for x
    // and y and 1 for speed, from the fixed point, while a missing path gives -1 for all three.
    int index = TNGetInt32(args, 1);
    SetOrMissing(result, path, path ? path->GetPoint(index).*field : 0);
}

void F_PathGetPointX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PointField(result, args, &PathPoint::x);
}

void F_PathGetPointY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PointField(result, args, &PathPoint::y);
}

void F_PathGetPointSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PointField(result, args, &PathPoint::speed);
}

// (path, position): one value at a position along the path.
static void AtPosition(RValue* result, RValue* args, float (CPath::*get)(float) const)
{
    CPath* path = PathArg(args);
    // The position is narrowed to single precision because the CPath getters take a float.
    float position = TNGetFloat(args, 1);
    SetOrMissing(result, path, path ? (path->*get)(position) : 0);
}

void F_PathGetX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    AtPosition(result, args, &CPath::GetX);
}

void F_PathGetY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    AtPosition(result, args, &CPath::GetY);
}

void F_PathGetSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    AtPosition(result, args, &CPath::GetSpeed);
}

void F_PathSetKind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Like the other setters here, this one never writes result, so a script gets no sign that the
    // path was missing.
    CPath* path = PathArg(args);
    // The argument is converted before the path is tested, so the conversion runs for a missing
    // path too.
    int kind = TNGetInt32(args, 1);
    if (path != nullptr) path->SetKind(kind);
}

void F_PathSetClosed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CPath* path = PathArg(args);
    // The value is read as a truth value, not as a number to be stored.
    bool closed = TNGetBool(args, 1);
    if (path != nullptr) path->SetClosed(closed);
}

void F_PathSetPrecision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CPath* path = PathArg(args);
    int precision = TNGetInt32(args, 1);
    if (path != nullptr) path->SetPrecision(precision);
}

void F_PathAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The number that Path_Add returns goes to the script unchanged; no argument is read.
    RValue_SetReal(result, Path_Add());
}

// A missing path gives -1: 0 would name a real path.
void F_PathDuplicate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    // Checking first keeps a missing path away from Path_Duplicate, so the report and the -1 come
    // from here.
    if (!Path_Exists(index)) {
        Error_Report("Trying to duplicate non-existing path.", 0);
        RValue_SetReal(result, -1);
        return;
    }
    RValue_SetReal(result, Path_Duplicate(index));
}

void F_PathAssign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The first argument is the path that is overwritten, the second the one it is taken from.
    int target = TNGetInt32(args, 0);
    int source = TNGetInt32(args, 1);
    // Existence is not tested beforehand; a 0 from Path_Assign is the one sign of failure, and it
    // is reported without writing result.
    if (Path_Assign(target, source) == 0) Error_Report("Error assigning a path.", 0);
}

void F_PathAppend(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CPath* path = PathArg(args);
    CPath* source = Path_Get(TNGetInt32(args, 1));
    // The two tests are independent, so a call with both paths missing makes two reports. The
    // append needs both paths.
    if (path == nullptr) Error_Report("Appending to non-existing path.", 0);
    if (source == nullptr) Error_Report("Appending a non-existing path.", 0);
    if (path != nullptr && source != nullptr) path->Append(source);
}

void F_PathDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    if (!Path_Exists(index)) {
        Error_Report("Trying to delete non-existing path.", 0);
        // A missing path gives 0 here, where path_duplicate gives -1, because this result is not a
        // path number.
        RValue_SetReal(result, 0);
        return;
    }
    RValue_SetReal(result, Path_Delete(index));
}

void F_PathAddPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CPath* path = PathArg(args);
    // The point's values start at argument 1, as there is no point index; in EditPoint they start
    // at 2.
    float x = TNGetFloat(args, 1);
    float y = TNGetFloat(args, 2);
    float speed = TNGetFloat(args, 3);
    if (path != nullptr) path->AddPoint(x, y, speed);
}

// (path, point, x, y, speed)
static void EditPoint(RValue* args, void (CPath::*edit)(int, float, float, float))
{
    CPath* path = PathArg(args);
    int index = TNGetInt32(args, 1);
    float x = TNGetFloat(args, 2);
    float y = TNGetFloat(args, 3);
    float speed = TNGetFloat(args, 4);
    // Insert and change take the same arguments, so the member pointer alone decides which is
    // done. The index is not checked here.
    if (path != nullptr) (path->*edit)(index, x, y, speed);
}

void F_PathInsertPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Only the method differs from F_PathChangePoint, so a change to the argument order belongs in
    // EditPoint and affects both.
    EditPoint(args, &CPath::InsertPoint);
}

void F_PathChangePoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    EditPoint(args, &CPath::ChangePoint);
}

void F_PathDeletePoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CPath* path = PathArg(args);
    int index = TNGetInt32(args, 1);
    // An index out of range is left to DeletePoint, which ignores it.
    if (path != nullptr) path->DeletePoint(index);
}

void F_PathClearPoints(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The path is emptied but keeps its slot, so its number still names an existing path, unlike
    // after path_delete.
    if (CPath* path = PathArg(args)) path->Clear();
}

void F_PathReverse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The pointer is declared in the condition, so a missing path skips the call. The handlers for
    // mirror and flip work the same way.
    if (CPath* path = PathArg(args)) path->Reverse();
}

void F_PathMirror(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CPath* path = PathArg(args)) path->Mirror();
}

void F_PathFlip(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (CPath* path = PathArg(args)) path->Flip();
}

void F_PathRotate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CPath* path = PathArg(args);
    // The angle is handed on as given, with no conversion or wrapping here.
    float angle = TNGetFloat(args, 1);
    if (path != nullptr) path->Rotate(angle);
}

// (path, a, b) with two single-precision values.
static void TwoFloats(RValue* args, void (CPath::*apply)(float, float))
{
    CPath* path = PathArg(args);
    float a = TNGetFloat(args, 1);
    float b = TNGetFloat(args, 2);
    // Scale and Shift share this signature, so one helper serves both; the meaning of the pair
    // comes from the method passed in.
    if (path != nullptr) (path->*apply)(a, b);
}

void F_PathRescale(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    TwoFloats(args, &CPath::Scale);
}

void F_PathShift(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    TwoFloats(args, &CPath::Shift);
}

// The handlers do not look at argc, so the count given here must cover the highest argument they
// read: EditPoint reads arguments 0 to 4, hence 5 for insert and change. The last number is 0 in
// the rows that only read and 1 in those that change paths or the table.
void InitPathFunctions()
{
    Code_Function_Add("path_name", F_PathName, 1, 0);
    Code_Function_Add("path_exists", F_PathExists, 1, 0);
    // This is a second script name for the handler of path_name, so the two give the same result.
    Code_Function_Add("path_get_name", F_PathName, 1, 0);
    Code_Function_Add("path_get_length", F_PathGetLength, 1, 0);
    Code_Function_Add("path_get_time", F_PathGetTime, 2, 0);
    Code_Function_Add("path_get_kind", F_PathGetKind, 1, 0);
    Code_Function_Add("path_get_closed", F_PathGetClosed, 1, 0);
    Code_Function_Add("path_get_precision", F_PathGetPrecision, 1, 0);
    Code_Function_Add("path_get_number", F_PathGetNumber, 1, 0);
    Code_Function_Add("path_get_point_x", F_PathGetPointX, 2, 0);
    Code_Function_Add("path_get_point_y", F_PathGetPointY, 2, 0);
    Code_Function_Add("path_get_point_speed", F_PathGetPointSpeed, 2, 0);
    Code_Function_Add("path_get_x", F_PathGetX, 2, 0);
    Code_Function_Add("path_get_y", F_PathGetY, 2, 0);
    Code_Function_Add("path_get_speed", F_PathGetSpeed, 2, 0);
    Code_Function_Add("path_set_kind", F_PathSetKind, 2, 1);
    Code_Function_Add("path_set_closed", F_PathSetClosed, 2, 1);
    Code_Function_Add("path_set_precision", F_PathSetPrecision, 2, 1);
    Code_Function_Add("path_add", F_PathAdd, 0, 1);
    Code_Function_Add("path_duplicate", F_PathDuplicate, 1, 1);
    Code_Function_Add("path_assign", F_PathAssign, 2, 1);
    Code_Function_Add("path_append", F_PathAppend, 2, 1);
    Code_Function_Add("path_delete", F_PathDelete, 1, 1);
    Code_Function_Add("path_add_point", F_PathAddPoint, 4, 1);
    Code_Function_Add("path_insert_point", F_PathInsertPoint, 5, 1);
    Code_Function_Add("path_change_point", F_PathChangePoint, 5, 1);
    Code_Function_Add("path_delete_point", F_PathDeletePoint, 2, 1);
    Code_Function_Add("path_clear_points", F_PathClearPoints, 1, 1);
    Code_Function_Add("path_reverse", F_PathReverse, 1, 1);
    Code_Function_Add("path_mirror", F_PathMirror, 1, 1);
    Code_Function_Add("path_flip", F_PathFlip, 1, 1);
    Code_Function_Add("path_rotate", F_PathRotate, 2, 1);
    // The count of 3 is the path and the two values TwoFloats reads, as for path_shift.
    Code_Function_Add("path_rescale", F_PathRescale, 3, 1);
    Code_Function_Add("path_shift", F_PathShift, 3, 1);
}
