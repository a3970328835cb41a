// The physics assertion path.
#include "physics/PhysicsAssert.h"

#include <cstdio>

#include "core/Error.h"

// Sends the result of a check through one replaceable function pointer and hands the condition
// back, so a caller can skip its library call whether or not anything was reported. The pointer
// starts at an empty function instead of null, so Physics_Check calls it without a test.
static void IgnoreAssert(bool, const wchar_t*) {}

PhysicsAssertFunction PhysicsAssertHook = IgnoreAssert;

// Text the handler appends to every report; nothing sets it.
static const char g_extraText[] = "";

void Physics_SetAssertHandler() { PhysicsAssertHook = Physics_AssertHandler; }

void Physics_ResetAssertHandler() { PhysicsAssertHook = IgnoreAssert; }

void Physics_AssertHandler(bool condition, const wchar_t* expression)
{
    if (condition) return;
    char text[1024];
    // A null expression prints as empty text; snprintf cuts a longer report to the buffer.
    snprintf(text, sizeof text, "%ls %s", expression ? expression : L"", g_extraText);
    Error_Report(text, 0);
}

bool Physics_Check(bool condition, const wchar_t* expression)
{
    PhysicsAssertHook(condition, expression);
    return condition;
}
