// The physics library's assertion path. The library aborts the process on a
// failed internal check, so every input a script can reach is checked here
// before the library sees it; a failed check goes to PhysicsAssertHook and
// the library call is skipped. The hook does nothing until debug mode
// installs Physics_AssertHandler, which reports the check as a runtime error.
// Game thread only.
#pragma once

typedef void (*PhysicsAssertFunction)(bool condition, const wchar_t* expression);
extern PhysicsAssertFunction PhysicsAssertHook;

// Debug mode: failed checks are reported from now on.
void Physics_SetAssertHandler();
// Nothing when condition holds; else reports "<expression> " as a non-fatal
// runtime error.
void Physics_AssertHandler(bool condition, const wchar_t* expression);
// Passes the check to the hook and returns the condition.
bool Physics_Check(bool condition, const wchar_t* expression);
// Back to the empty hook.
void Physics_ResetAssertHandler();
