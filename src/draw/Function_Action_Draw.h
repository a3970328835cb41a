// The drawing actions of the Action family (see world/Function_Action.h):
// sprites and backgrounds drawn in white at full alpha, at positions under
// the relative rule. Game thread only.
#pragma once

struct RValue;
struct CInstance;

void F_ActionDrawLifeImages(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionDrawBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
