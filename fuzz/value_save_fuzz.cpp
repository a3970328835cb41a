// The saved-game value encoding: read one value from the bytes; when read,
// it writes an encoding that reads back and writes the same bytes again.
#include <cstdlib>
#include <cstring>

#include "core/RValue.h"
#include "fuzz/FuzzTarget.h"
#include "io/IBuffer.h"
#include "io/RValue_Save.h"

LC_FUZZ_TARGET(value_save)
{
    Buffer_Standard input((int)size, eBuffer_Fixed, 1);
    if (size != 0) memcpy(input.data, data, size);
    RValue value;
    memset(&value, 0, sizeof value);
    value.kind = KIND_UNDEFINED;
    if (RValue_ReadFromBuffer(&value, &input)) {
        // What was read writes and reads back to the same encoding.
        Buffer_Standard output(1, eBuffer_Grow, 1);
        if (!RValue_WriteToBuffer(&value, &output)) abort();
        int length = output.position;
        output.Seek(0, 0);
        RValue again;
        memset(&again, 0, sizeof again);
        again.kind = KIND_UNDEFINED;
        if (!RValue_ReadFromBuffer(&again, &output) || output.position != length) abort();
        Buffer_Standard rewritten(1, eBuffer_Grow, 1);
        if (!RValue_WriteToBuffer(&again, &rewritten) || rewritten.position != length ||
            memcmp(rewritten.data, output.data, (size_t)length) != 0)
            abort();
        RValue_Release(&again);
    }
    RValue_Release(&value);
    return 0;
}
