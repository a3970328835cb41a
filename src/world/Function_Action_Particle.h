// The particle actions of the Action family (see world/Function_Action.h):
// one particle system of their own, made on first use, with sixteen type
// slots and sixteen emitter slots that the actions' first argument indexes
// (a slot holds a type or emitter index, -1 when empty; indices outside
// 0..15 do nothing), and the effect action. Game thread only.
#pragma once

struct RValue;
struct CInstance;

// No system, and every slot 0 (the family's registration).
void Action_ResetParticles();
// The action particle system (-1: none) and the two slot tables.
int Action_ParticleSystem();
int Action_ParticleTypeSlot(int slot);
int Action_ParticleEmitterSlot(int slot);

void F_ActionPartsystCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionPartsystDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionPartsystClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionParttypeCreateOld(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionParttypeCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionParttypeColor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionParttypeLife(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionParttypeSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionParttypeGravity(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionParttypeSecondary(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionPartemitCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionPartemitDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionPartemitBurst(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionPartemitStream(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ActionEffect(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
