// Every subsystem's state back to what start-up leaves before a game loads:
// the one list of resets, in order, that tests call between cases.
#pragma once

// Frees the loaded game, then resets each subsystem from the top of the
// layers down, so a module is reset after those that use it. The built-in
// registry and the hooks wired at start-up stay.
void Runner_ResetAll();
