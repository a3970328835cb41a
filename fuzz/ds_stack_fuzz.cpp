// The stack text form, current or legacy.
#include "core/CDS_Stack.h"
#include "fuzz/DSTextForm.h"

LC_FUZZ_TARGET(ds_stack)
{
    return Fuzz_DSTextForm<CDS_Stack>(data, size, [](CDS_Stack* s, const char* text, bool legacy) {
        return s->ReadFromString(text, legacy) != 0;
    });
}
