// The motion-planning grids drawn for debugging (mp_grid_draw, whose body is
// here): every cell a filled rectangle in one colour, blocked 0x0000FF,
// free 0x008000, with the draw alpha. Game thread only, GL context current.
#pragma once

// Nothing for an index that names no grid.
void Motion_GridDraw(int index);
