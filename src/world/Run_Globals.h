// The game-state globals that the built-in variables read and write: score,
// lives and health with their display switches and captions, the transition
// kind and the cursor sprite. Set once at start-up by Run_InitGlobals; a game
// start resets score, lives, transition kind and cursor sprite. Captions are
// shared string records (one reference held here), null when absent. Game
// thread only.
#pragma once

#include <cstdint>

struct RefCountedString;

extern int32_t Run_Score;
extern int32_t Run_Lives;
extern double Run_Health;
extern uint8_t Run_ShowScore, Run_ShowLives, Run_ShowHealth;
// Set when a script chose whether the score shows (kept in saved games).
extern uint8_t Run_ScoreDisplaySet;
extern RefCountedString* Run_CaptionScore;
extern RefCountedString* Run_CaptionLives;
extern RefCountedString* Run_CaptionHealth;
extern int32_t Run_TransitionKind;
extern int32_t Run_CursorSprite;
// The ds_map of the asynchronous result being dispatched, and the in-app
// purchase data map; -1 when none.
extern int32_t AsyncLoad;
extern int32_t IAP_DataMap;

void Run_InitGlobals();
// Replaces a caption with record (a reference is taken; null: absent).
void Run_SetCaption(RefCountedString** caption, RefCountedString* record);
// Set lives and health; when lives fall from above 0 to below 1 every
// instance gets the other event 6 (no more lives), and when health falls
// from above 0 to 0 or below, the other event 9 (no more health).
void Run_SetLives(int32_t lives);
void Run_SetHealth(double health);
