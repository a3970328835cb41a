// Motion-grid drawing: see the header.
#include "draw/Motion_Grid_Draw.h"

#include <cstdint>

#include "core/Builtin.h"
#include "gfx/Graphics_Draw.h"
#include "world/Function_Motion.h"
#include "world/Motion_Grid.h"

// A cell with a negative value is drawn in this colour; zero and positive values count as free.
static const uint32_t COLOUR_BLOCKED = 0x0000FF;
static const uint32_t COLOUR_FREE = 0x008000;

void Motion_GridDraw(int index)
{
    CGrid* grid = Motion_GridGet(index);
    if (grid == nullptr) return;
    for (int h = 0; h < grid->hcells; h++) {
        for (int v = 0; v < grid->vcells; v++) {
            // Cells are stored column by column, so the index steps by vcells for each h: with 10
            // vcells, h 2 and v 3 is cell 23.
            uint32_t colour = grid->cells[h * grid->vcells + v] < 0 ? COLOUR_BLOCKED : COLOUR_FREE;
            // The product is formed in 64 bits so that a large grid cannot overflow an int before
            // the conversion to float.
            float x1 = (float)((int64_t)grid->left + (int64_t)h * grid->cellWidth);
            float y1 = (float)((int64_t)grid->top + (int64_t)v * grid->cellHeight);
            // Four equal corner colours give a flat fill.
            GR_Draw_RectangleColour(colour, colour, colour, colour, false, x1, y1, x1 + grid->cellWidth,
                                    y1 + grid->cellHeight);
        }
    }
}

void F_MpGridDraw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Motion_GridDraw(TNGetInt32(args, 0));
}
