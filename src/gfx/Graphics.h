// Stand-in until the graphics core lands: the hook called before dialogs.
#pragma once

void GR_BeforeDialog();
