// Stand-in until the graphics core lands: the hook called before dialogs.
#pragma once

void GR_BeforeDialog();

// Shader index by name, -1 when none.
int Shader_Find(const char* name);
