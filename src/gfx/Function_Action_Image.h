// The image actions of the Action family (see world/Function_Action.h):
// sprites and backgrounds replaced from files, keeping their settings. Game
// thread only.
#pragma once

struct RValue;
struct CInstance;

void F_ActionReplaceSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionReplaceBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
