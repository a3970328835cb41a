// Stand-in pending room change and error-stop hooks.
#include "world/Run.h"

int32_t New_Room = -1;

void Runner_AbortHook() {}

void IO_Clear() {}

uint8_t NoExternalCallsFlag;
