// The Resource family's registrar: each resource kind's built-ins in the
// order the game file's call ids expect, then the asset look-ups by name,
// which reach every kind's table. Game thread only.
#pragma once

struct RValue;
struct CInstance;

// Reads the layer-model flag of the game header, so it runs after the
// pre-scan read the header.
void InitResourceFunctions();

void F_AssetGetIndex(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetGetType(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
