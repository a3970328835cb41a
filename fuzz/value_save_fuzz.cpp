// The saved-game value encoding: read one value from the bytes, write it back.
#include <cstring>

#include "core/RValue.h"
#include "core/RValue_Save.h"
#include "fuzz/FuzzTarget.h"
#include "io/IBuffer.h"

LC_FUZZ_TARGET(value_save)
{
    IBuffer input((int)size, eBuffer_Fixed, 1);
    if (size != 0) memcpy(input.data, data, size);
    RValue value;
    memset(&value, 0, sizeof value);
    value.kind = KIND_UNDEFINED;
    if (RValue_ReadFromBuffer(&value, &input)) {
        IBuffer output(1, eBuffer_Grow, 1);
        RValue_WriteToBuffer(&value, &output);
    }
    RValue_Release(&value);
    return 0;
}
