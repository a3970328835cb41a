// The queue text form, current or legacy.
#include "core/CDS_Queue.h"
#include "fuzz/DSTextForm.h"

LC_FUZZ_TARGET(ds_queue)
{
    return Fuzz_DSTextForm<CDS_Queue>(data, size, [](CDS_Queue* s, const char* text, bool legacy) {
        return s->ReadFromString(text, legacy) != 0;
    });
}
