// What the platform services need of the shell: see the header.
#include "platform/ShellHooks.h"

ShellHookTable ShellHooks;

void Shell_GetViewSize(int* widthPoints, int* heightPoints)
{
    *widthPoints = *heightPoints = 0;
    if (ShellHooks.viewSize != nullptr) ShellHooks.viewSize(widthPoints, heightPoints);
}
