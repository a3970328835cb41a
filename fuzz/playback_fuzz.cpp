// A playback file: replayed step by step until it ends or is found damaged.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Platform.h"
#include "fuzz/FuzzTarget.h"
#include "world/InputState.h"

LC_FUZZ_TARGET(playback)
{
    static const std::string path = "/tmp/lc_playback_fuzz_" + std::to_string(getpid()) + ".bin";
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    if (size > 0) fwrite(data, 1, size, file);
    fclose(file);
    // The damage report goes to the log once per input; keep it quiet.
    PlatformLogSink previousSink = Platform_SetLogSink([](const char*) {});
    IO_SetRecordOptions(false, true, path.c_str());
    IO_Init();
    size_t steps = size / IO_RECORD_SIZE + 2;
    for (size_t step = 0; step < steps && IO_IsPlayingBack(); step++) {
        IO_Update();
        if (strlen(IO_GetKeyboardString()) > (size_t)IO_KEYBOARD_STRING_MAX * 3) __builtin_trap();
        for (int device = 0; device < IO_DEVICE_COUNT; device++) {
            IO_ButtonCheck(1, device);
            IO_GetButton(device);
            IO_WheelUp(device);
        }
        IO_KeyCheck(IO_GetCurrentKey());
    }
    IO_CloseRecordFile();
    IO_SetRecordOptions(false, false, nullptr);
    remove(path.c_str());
    Platform_SetLogSink(previousSink);
    return 0;
}
