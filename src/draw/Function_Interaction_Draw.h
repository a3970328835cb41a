// The high-score table drawn as text (draw_highscore and the high-score
// action): ten rows from y1 at (y2 - y1) / 10 apart (truncated toward zero,
// so with y2 < y1 the rows go up), each place's name from x1 and its score
// ending at x2, in the current font, colour, alpha and alignment. Game
// thread only, inside drawing.
#pragma once

#include "core/Builtin.h"

void HighScore_Draw(int x1, int y1, int x2, int y2);

BUILTIN(F_DrawHighscore);
// action_highscore_show: its eleven arguments are not used; the table in
// the 200 x 200 box around the room's centre.
BUILTIN(F_ActionHighscoreShow);
