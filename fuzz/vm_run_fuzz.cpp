// A unit prepared and run as a debugger watch runs (the debug loop, errors
// reported and the run ended), within an instruction budget.
#include "fuzz/FuzzTarget.h"
#include "fuzz/VMHarness.h"

LC_FUZZ_TARGET(vm_run)
{
    VMHarness_Begin(4096);
    VMBuffer* unit = VMHarness_Unit(data, size);
    RValue result = {};
    result.kind = KIND_UNSET;
    Debug_EvaluateWatch(unit, &result);
    RValue_Release(&result);
    delete unit;
    VMHarness_End();
    return 0;
}
