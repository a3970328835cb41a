// Stand-in until the script table lands: the look-up of scripts by name.
#pragma once

// The last script with exactly that name, -1 when none.
int Script_Find(const char* name);
