// The back-end choice: see the header.
#include "audio/AudioBackend.h"

static AudioBackendKind g_backend = AUDIO_BACKEND_OPENAL;

void AudioBackend_Choose(AudioBackendKind kind) { g_backend = kind; }

AudioBackendKind AudioBackend_Chosen() { return g_backend; }
