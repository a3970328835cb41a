// The built-in families' registration: one ordered list of every family,
// run once the game's header is read. The order is the index the byte code
// calls built-ins by, so the list is data the game file depends on. Main
// thread only.
#pragma once

// Registers every built-in family, logging one label per family and "Fini"
// at the end.
void InitLCLFunctions();
