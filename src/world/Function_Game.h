// The Game family of built-ins: room changes, game end and restart, saving
// and loading the game, transitions, sleep and the point and rectangle shape
// tests.
#pragma once

struct CInstance;
struct RValue;

void InitGameFunctions();

// The shape tests behind the built-ins: 0 outside, 1 wholly inside, 2 partly.
int Shape_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2);
int Shape_RectangleInTriangle(float x1, float y1, float x2, float y2, float tx1, float ty1, float tx2, float ty2,
                              float tx3, float ty3);
int Shape_RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r);
