// OpenAL Soft and freealut, loaded at run time rather than when the runner
// starts: their entry points sit in one table, AL, under their own names
// (AL.alGenSources). Until the libraries are loaded, and when they cannot be,
// every entry does nothing and answers 0 or null, which is what a missing
// device means to its callers. OpenALLibrary_Load may run on any thread; the
// table is only called once a load has returned on the calling thread or
// one that handed over to it (a join).
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

#define OPENAL_LIBRARY_FUNCTIONS(F)                                                                                    \
    F(alGetError) F(alGenSources) F(alDeleteSources) F(alGenBuffers) F(alDeleteBuffers) F(alBufferData)                \
    F(alGetBufferi) F(alSourcef) F(alSource3f) F(alSourcei) F(alGetSourcef) F(alGetSourcei) F(alSourcePlay)            \
    F(alSourceStop) F(alSourcePause) F(alSourceRewind) F(alSourceQueueBuffers) F(alSourceUnqueueBuffers)               \
    F(alListenerf) F(alListener3f) F(alListenerfv) F(alDistanceModel) F(alcOpenDevice) F(alcCloseDevice)               \
    F(alcCreateContext) F(alcDestroyContext) F(alcMakeContextCurrent) F(alcGetCurrentContext) F(alcGetIntegerv)        \
    F(alcGetString) F(alcGetProcAddress) F(alcIsExtensionPresent) F(alcCaptureOpenDevice) F(alcCaptureCloseDevice)     \
    F(alcCaptureStart) F(alcCaptureStop) F(alcCaptureSamples)

#define OPENAL_LIBRARY_ALUT_FUNCTIONS(F)                                                                               \
    F(alutInitWithoutContext) F(alutCreateBufferFromFileImage) F(alutGetError) F(alutGetErrorString)

struct OpenALLibrary {
#define OPENAL_LIBRARY_MEMBER(name) decltype(&::name) name;
    OPENAL_LIBRARY_FUNCTIONS(OPENAL_LIBRARY_MEMBER)
    OPENAL_LIBRARY_ALUT_FUNCTIONS(OPENAL_LIBRARY_MEMBER)
#undef OPENAL_LIBRARY_MEMBER
};

extern OpenALLibrary AL;

// Loads both libraries and fills the table, once; later calls answer the
// first one's result at once (a call while another thread loads waits for
// it). False when either library or one of its entry points is missing.
bool OpenALLibrary_Load();
// Why the load failed ("" when it did not).
const char* OpenALLibrary_Failure();
// Tests: the files the next load opens (null: the system's OpenAL Soft and
// freealut); the table goes back to doing nothing until that load. No device
// may be open.
void OpenALLibrary_SetFiles(const char* openal, const char* alut);
