// The high-score table drawn as text: see the header.
#include "draw/Function_Interaction_Draw.h"

#include <cstdint>
#include <cstdio>

#include "draw/Graphics_TextDraw.h"
#include "gfx/Graphics_Text.h"
#include "room/Room.h"
#include "world/HighScore.h"

// In 64 bits: corners at the ends of the integer range do not overflow.
void HighScore_Draw(int x1, int y1, int x2, int y2)
{
    int64_t step = ((int64_t)y2 - y1) / 10;
    int64_t y = y1;
    for (int place = 1; place <= HIGHSCORE_COUNT; place++) {
        GR_Text_Draw(HighScore_Name(place), -1, -1, (float)x1, (float)y);
        char score[256];
        snprintf(score, sizeof score, "%d", HighScore_Value(place));
        GR_Text_Draw(score, -1, -1, (float)((int64_t)x2 - GR_Text_Width(score, -1, -1)), (float)y);
        y += step;
    }
}

BUILTIN(F_DrawHighscore) { HighScore_Draw(TNGetInt32(args, 0), TNGetInt32(args, 1), TNGetInt32(args, 2), TNGetInt32(args, 3)); }

BUILTIN(F_ActionHighscoreShow)
{
    int halfWidth = Current_Room != nullptr ? Current_Room->width / 2 : 0;
    int halfHeight = Current_Room != nullptr ? Current_Room->height / 2 : 0;
    HighScore_Draw(halfWidth - 100, halfHeight - 100, halfWidth + 100, halfHeight + 100);
}
