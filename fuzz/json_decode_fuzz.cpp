// Any text through json_decode (objects as they stand, arrays and everything
// else wrapped under "default"), the map encoded again with json_encode,
// then destroyed.
#include "core/CDS_Map.h"
#include "core/Platform.h"
#include "core/RValue.h"
#include "fuzz/FuzzTarget.h"
#include "io/Function_JSON.h"

static void Quiet(const char*) {}

LC_FUZZ_TARGET(json_decode)
{
    PlatformLogSink sink = Platform_SetLogSink(Quiet);
    std::string text = Fuzz_Text(data, size);
    RValue argument = {};
    RValue_SetString(&argument, text.c_str());
    RValue decoded = {};
    RValue_SetReal(&decoded, -1);
    F_JsonDecode(&decoded, nullptr, nullptr, 1, &argument);
    int map = (int)decoded.val;
    if (map < 0) __builtin_trap();  // every text decodes to a map
    RValue encoded = {};
    F_JsonEncode(&encoded, nullptr, nullptr, 1, &decoded);
    RValue_Release(&encoded);
    DS_FreeMap(map);
    RValue_Release(&argument);
    Platform_SetLogSink(sink);
    return 0;
}
