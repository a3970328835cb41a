// The drawing actions of the Action family (see world/Function_Action.h):
// sprites and backgrounds drawn in white at full alpha, shapes, the health
// bar, texts, the score and lives, the draw colour and font, the cursor,
// full screen and snapshots; positions
// (both corners or ends of the two-point shapes) under the relative rule.
// Game thread only.
#pragma once

struct RValue;
struct CInstance;

void F_ActionDrawSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Copies of the sprite for the lives, at most as many as fit the room's
// width side by side.
void F_ActionDrawLifeImages(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawHealth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawGradientHor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawGradientVert(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawEllipse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawEllipseGradient(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawLine(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawArrow(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionSetCursor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionFullscreen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The render area as an opaque PNG file in the save area; an empty name is
// reported.
void F_ActionSnapshot(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Texts: the text form of the value with '#' as a line break, drawn with
// the current font, colour and alignment.
void F_ActionDrawText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawTextTransformed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawVariable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The caption followed by the score or the lives in decimal.
void F_ActionDrawScore(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawLife(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionFont(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
