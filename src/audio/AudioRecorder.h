// Recorders: capture devices opened at 16000 Hz mono 16-bit through the
// capture seam (AudioDevice.h). The device list is read by
// audio_get_recorder_count; a recorder's index is its slot in the recorder
// table. Every tick a recorder with more than a tenth of a second waiting
// hands it over in a new byte buffer as an Audio Recording event
// (asynchronous subtype 73), the buffer deleted after the event. Game
// thread only.
#pragma once

#include <cstdint>

#include "audio/cARRAY.h"

struct CAudioRecorder {
    int32_t sampleRate = 16000;
    int32_t format = 0;  // an AudioSampleFormat
    char* deviceName = nullptr;  // owned
    uint8_t recording = 0;
    void* captureDevice = nullptr;

    ~CAudioRecorder();
};

struct RecorderName;

// The recorder table and the capture device list, held by g_Audio.recorders
// (AudioState.h).
struct AudioRecorderState {
    cARRAY_CLASS<CAudioRecorder> list;
    cARRAY_CLASS<RecorderName> names;
    bool operator==(const AudioRecorderState&) const = default;
};

int Audio_GetRecorderCount();
// A new ds_map describing the device, -1 when there is none.
int Audio_GetRecorderInfo(int device);
int Audio_StartRecording(int device);
int Audio_StopRecording(int recorder);
// The tick's step: captured samples become Audio Recording events.
void Audio_TickRecorders();
// Stops every recorder and forgets the device list.
void Audio_FreeRecorders();
