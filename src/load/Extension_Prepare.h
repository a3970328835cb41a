// Extension preparation (world/Extension.h holds the packages and the
// dispatch tables it fills). Game thread only.
#pragma once

// Drops the runner's own package, registers the files' constants and builds
// the dispatch tables by id; true.
bool Extension_Prepare();
