// The shared shape of the data-structure text-form targets: byte 0 picks the
// form (bit 0 set: legacy), the rest is the text. The text is read into a new
// structure; when it was read, what the structure writes must read again
// (current form) and, with sameText, write a text as long once more (kinds
// the writer does not know may come back as undefined, of the same length).
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/MemoryManager.h"
#include "fuzz/FuzzTarget.h"

template <class Structure, class Read>
int Fuzz_DSTextForm(const uint8_t* data, size_t size, Read read, bool sameText = true)
{
    if (size == 0) return 0;
    bool legacy = (data[0] & 1) != 0;
    std::string text = Fuzz_Text(data + 1, size - 1);
    Structure* structure = new Structure();
    if (read(structure, text.c_str(), legacy)) {
        char* written = structure->WriteToString();
        Structure* again = new Structure();
        if (!read(again, written, false)) abort();
        char* rewritten = again->WriteToString();
        if (sameText && strlen(written) != strlen(rewritten)) abort();
        MEMORY_FREE(rewritten);
        MEMORY_FREE(written);
        delete again;
    }
    delete structure;
    return 0;
}
