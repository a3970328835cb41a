// Recorders: see the header.
#include "audio/AudioRecorder.h"

#include <cstring>

#include "audio/AudioState.h"
#include "audio/AudioBackend.h"
#include "audio/AudioDevice.h"
#include "audio/cARRAY.h"
#include "core/Console.h"
#include "core/DS_Native.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "io/Buffer_Manager.h"
#include "io/LoadSaveFOpen.h"

// Lists the capture devices and turns microphone input into buffers and events for the game.
// Audio_GetRecorderCount rebuilds the name list that the info and start calls then index, so it
// has to run before them. Starting opens a device by name and puts a recorder in the first empty
// slot of the table, and that slot number is the index handed to Audio_StopRecording.
// Audio_TickRecorders polls the running recorders and posts what they have captured. Both tables
// live in g_Audio.recorders.
struct RecorderName {
    char* text = nullptr;
    ~RecorderName() { MEMORY_FREE(text); }
};

namespace {


// Audio_StartRecording opens the device at this rate but leaves CAudioRecorder::sampleRate at its
// own default of 16000, which the tick divides by. The two values have to change together.
const int RECORD_RATE = 16000;
const int ASYNC_AUDIO_RECORDING = 73;

// The name of a listed device; null outside the list or for an empty slot.
const char* DeviceName(int device)
{
    // The text returned belongs to the list entry, so it must not be kept past the next rebuild of
    // the list. A caller that needs it longer makes a copy, as Audio_StartRecording does.
    RecorderName* name = g_Audio.recorders.names.Get(device);
    return name ? name->text : nullptr;
}

}  // namespace

// A running capture is stopped before its device is closed. A recorder that never got a device
// frees just its name.
CAudioRecorder::~CAudioRecorder()
{
    if (captureDevice) {
        const AudioCaptureDevice* capture = AudioDevice_Capture();
        if (recording) capture->stop(captureDevice);
        capture->close(captureDevice);
    }
    MEMORY_FREE(deviceName);
}

int Audio_GetRecorderCount()
{
    // The old list is dropped first, so a device index from an earlier call may mean another
    // device afterwards.
    g_Audio.recorders.names.SetLength(0);
    const char* names = AudioDevice_Capture()->deviceNames();
    int count = 0;
    // The names lie end to end, each closed by a zero byte, and an empty name ends the list.
    // "Mic", "Line" and the empty name give steps of 4 and 5 bytes and a count of 2.
    for (const char* name = names; name && *name; name += strlen(name) + 1) {
        // One name per capture device.
        if (!g_Audio.recorders.names.SetLength(count + 1)) MemoryManager_OutOfMemory(sizeof(void*) * ((size_t)count + 1), __FILE__, __LINE__);
        g_Audio.recorders.names.items[count] = new RecorderName();
        g_Audio.recorders.names.items[count]->text = VM_StrDup(name);
        count++;
    }
    return count;
}

int Audio_GetRecorderInfo(int device)
{
    if (device < 0 || device > g_Audio.recorders.names.count) {
        dbg_csol->Output("audio_get_recorder_info: device %d not available\n", device);
        return -1;
    }
    const char* name = DeviceName(device);
    if (name == nullptr) {
        dbg_csol->Output("audio_get_recorder_info: device %d no longer attached\n", device);
        return -1;
    }
    // The channels entry is a code, not a count: 0 is what Audio_CreateBufferSound takes as mono.
    // The 5 passed below has to match the number of pairs.
    const DSMapPair pairs[] = {
        {"name", 0, name},
        {"index", (double)device, nullptr},
        {"data_format", 4, nullptr},
        {"sample_rate", RECORD_RATE, nullptr},
        {"channels", 0, nullptr},
    };
    return DS_MapCreateFromPairs(5, pairs);
}

int Audio_StartRecording(int device)
{
    if (device < 0 || device > g_Audio.recorders.names.count) {
        dbg_csol->Output("audio_start_recording: device %d out of range\n", device);
        return -1;
    }
    const char* name = DeviceName(device);
    if (name == nullptr) {
        dbg_csol->Output("audio_start_recording: device %d not available\n", device);
        return -1;
    }
    // Running recorders are matched by device name rather than by index, because a rebuilt list
    // can give the same device another index.
    for (int i = 0; i < g_Audio.recorders.list.count; i++) {
        CAudioRecorder* recorder = g_Audio.recorders.list.items[i];
        if (recorder && strcmp(recorder->deviceName, name) == 0) {
            dbg_csol->Output("audio_start_recording: device %d already recording\n", device);
            return -1;
        }
    }
    const AudioCaptureDevice* capture = AudioDevice_Capture();
    void* handle = capture->open(name, RECORD_RATE, 32000);
    if (handle == nullptr) {
        dbg_csol->Output("audio_start_recording : Unable to open recording device '%s'\n", name);
        return -1;
    }
    // An empty slot is used before the table grows, so running recorders keep their indices. With
    // slots 0 to 2 in use, stopping 1 makes the next start return 1.
    int slot = 0;
    while (slot < g_Audio.recorders.list.count && g_Audio.recorders.list.items[slot] != nullptr) slot++;
    if (slot == g_Audio.recorders.list.count && !g_Audio.recorders.list.SetLength(slot + 1)) return -1;
    CAudioRecorder* recorder = new CAudioRecorder();
    recorder->format = AUDIO_FORMAT_MONO16;
    recorder->deviceName = VM_StrDup(name);
    recorder->captureDevice = handle;
    capture->start(handle);
    // The flag goes up after the capture has started; the destructor stops the capture only when
    // it is set.
    recorder->recording = 1;
    g_Audio.recorders.list.items[slot] = recorder;
    return slot;
}

int Audio_StopRecording(int index)
{
    CAudioRecorder* recorder = g_Audio.recorders.list.Get(index);
    if (recorder == nullptr || !recorder->recording) {
        dbg_csol->Output("audio_stop_recording : recorder %d is not currently recording\n", index);
        return -1;
    }
    delete recorder;  // capture stopped, device closed
    // The slot is emptied and not removed, since the indices of the later recorders are their
    // positions.
    g_Audio.recorders.list.items[index] = nullptr;
    return 0;
}

void Audio_TickRecorders()
{
    const AudioCaptureDevice* capture = AudioDevice_Capture();
    for (int i = 0; i < g_Audio.recorders.list.count; i++) {
        CAudioRecorder* recorder = g_Audio.recorders.list.items[i];
        if (recorder == nullptr || !recorder->recording) continue;
        int samples = capture->available(recorder->captureDevice);
        // Shorter captures stay in the device and are looked at again next tick. At 16000 Hz, 1600
        // waiting samples are exactly 0.1 seconds and still wait, while 1700 are taken.
        if ((double)samples / recorder->sampleRate <= 0.1) continue;
        // A mono 16-bit sample takes two bytes, so 1700 samples need 3400.
        int bytes = 2 * samples;
        int index = Buffer_Create(bytes, eBuffer_Fast, 0);
        IBuffer* buffer = Buffer_Get(index);
        if (buffer == nullptr) continue;
        capture->capture(recorder->captureDevice, buffer->data, samples);
        // The capture writes straight into the buffer's memory, so the used size has to be set by
        // hand, held to the buffer's size.
        buffer->usedSize = bytes < buffer->size ? bytes : buffer->size;
        const DSMapPair pairs[] = {
            {"buffer_id", (double)index, nullptr},
            {"channel_index", (double)i, nullptr},
            {"data_len", (double)bytes, nullptr},
        };
        // The buffer index goes along with the map as well as inside it, so that the event can
        // delete the buffer once it has been handled.
        Async_PostMapBufferEvent(DS_MapCreateFromPairs(3, pairs), index, ASYNC_AUDIO_RECORDING);
    }
}

void Audio_FreeRecorders()
{
    g_Audio.recorders.list.SetLength(0);
    g_Audio.recorders.names.SetLength(0);
}
