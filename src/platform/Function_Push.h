// The push-notification built-ins (push_*): local notifications scheduled,
// listed and cancelled through Push.h. Game thread only.
#pragma once

// Sets the push queue up when push is enabled, then registers the four
// built-ins (flag 0).
void InitPushFunctions();
