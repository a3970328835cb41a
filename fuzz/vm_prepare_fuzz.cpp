// The prepare pass alone on a unit (VMHarness.h gives the input form): a
// unit it accepts has a handler and an instruction number at every
// instruction start.
#include <cstdlib>

#include "core/MemoryManager.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/VMHarness.h"

LC_FUZZ_TARGET(vm_prepare)
{
    VMHarness_Begin(0);
    VMBuffer* unit = VMHarness_Unit(data, size);
    if (VMBuffer_Prepare(unit)) {
        int number = 0;
        for (int offset = 0; offset < unit->length; number++) {
            if (unit->offsetMap[offset / 4] != number || unit->handlers[number] == nullptr) abort();
            offset += VMI_Length(unit->code[offset / 4]);
        }
        if (unit->handlers[number] != nullptr || unit->maxStack < 0) abort();
    }
    delete unit;
    VMHarness_End();
    return 0;
}
