// The shared shape of the data-structure text-form targets: byte 0 picks the
// form (bit 0 set: legacy), the rest is the text. The text is read into a new
// structure and, when read, written back; then the structure goes.
#pragma once

#include <string>

#include "core/MemoryManager.h"
#include "fuzz/FuzzTarget.h"

template <class Structure, class Read>
int Fuzz_DSTextForm(const uint8_t* data, size_t size, Read read)
{
    if (size == 0) return 0;
    bool legacy = (data[0] & 1) != 0;
    std::string text = Fuzz_Text(data + 1, size - 1);
    Structure* structure = new Structure();
    if (read(structure, text.c_str(), legacy)) MEMORY_FREE(structure->WriteToString());
    delete structure;
    return 0;
}
