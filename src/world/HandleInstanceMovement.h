// The movement phase of the step: the room's physics world advances, or every
// active instance gets its friction, gravity, path step and speed applied.
// Game thread only.
#pragma once

// Returns 1 when the physics world was stepped (the step then skips the
// collision pass), else 0. anyPath: some instance follows a path.
int HandleInstanceMovement(bool anyPath);
