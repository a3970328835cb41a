// The path built-ins of the Resource family: reading a path's settings,
// points and positions, adding, copying and deleting paths and editing and
// transforming their points. Game thread only.
#pragma once

struct RValue;
struct CInstance;

void InitPathFunctions();

void F_PathName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetKind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetClosed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetPrecision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetPointX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetPointY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetPointSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathSetKind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathSetClosed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathSetPrecision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathDuplicate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathAssign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathAppend(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathAddPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathInsertPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathChangePoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathDeletePoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathClearPoints(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathReverse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathMirror(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathFlip(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathRotate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathRescale(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathShift(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
