// The back end the audio engine runs over, chosen once at start-up from the
// "-noaudio" switch, before the built-ins are registered: OpenAL Soft (the
// default device, or the loopback device of tests), or none, under which the
// sound and audio built-ins are registered in their silent forms and the
// engine touches no device. Game thread only.
#pragma once

enum AudioBackendKind {
    AUDIO_BACKEND_OPENAL,
    AUDIO_BACKEND_NULL,
};

// Start-up; OpenAL until then.
void AudioBackend_Choose(AudioBackendKind kind);
AudioBackendKind AudioBackend_Chosen();
