// The list text form, current or legacy.
#include "core/CDS_List.h"
#include "fuzz/DSTextForm.h"

LC_FUZZ_TARGET(ds_list)
{
    return Fuzz_DSTextForm<CDS_List>(data, size, [](CDS_List* s, const char* text, bool legacy) {
        return s->ReadFromString(text, legacy) != 0;
    });
}
