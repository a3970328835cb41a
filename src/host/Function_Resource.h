// The Resource family's registrar: each resource kind's built-ins in the
// order the game file's call ids expect. Game thread only.
#pragma once

// Reads the layer-model flag of the game header, so it runs after the
// pre-scan read the header.
void InitResourceFunctions();
