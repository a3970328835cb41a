// The priority text form, current or legacy.
#include "core/CDS_Priority.h"
#include "fuzz/DSTextForm.h"

LC_FUZZ_TARGET(ds_priority)
{
    return Fuzz_DSTextForm<CDS_Priority>(data, size, [](CDS_Priority* s, const char* text, bool legacy) {
        return s->ReadFromString(text, legacy) != 0;
    });
}
