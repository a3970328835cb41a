// Game-state globals.
#include "world/Run_Globals.h"

#include "core/RValue.h"
#include "world/Events.h"

// Stores the global game state and the setters that do more than assign. Run_SetLives and
// Run_SetHealth store the new value before raising their event, so handlers read it;
// Run_InitGlobals writes both directly and raises none.
int32_t Run_Score;
int32_t Run_Lives = -1;
double Run_Health = 100;
uint8_t Run_ShowScore = 1, Run_ShowLives, Run_ShowHealth;
uint8_t Run_ScoreDisplaySet;
RefCountedString* Run_CaptionScore;
RefCountedString* Run_CaptionLives;
RefCountedString* Run_CaptionHealth;
int32_t Run_TransitionKind;
int32_t Run_CursorSprite = -1;
int32_t AsyncLoad = -1;
int32_t IAP_DataMap = -1;

void Run_SetCaption(RefCountedString** caption, RefCountedString* record)
{
    // The new reference is taken before the old one is released, so setting the record already
    // held cannot free it in between.
    if (record != nullptr) record->refCount++;
    if (*caption != nullptr) RefCountedString::Release(*caption);
    *caption = record;
}

void Run_SetLives(int32_t lives)
{
    int32_t old = Run_Lives;
    Run_Lives = lives;
    if (old > 0 && lives < 1) PerformEventAllInstances(EVENT_OTHER, 6);
}

void Run_SetHealth(double health)
{
    double old = Run_Health;
    Run_Health = health;
    if (old > 0 && health <= 0) PerformEventAllInstances(EVENT_OTHER, 9);
}

void Run_InitGlobals()
{
    Run_Score = 0;
    Run_Lives = -1;
    Run_Health = 100;
    Run_ShowScore = 1;
    Run_ShowLives = 0;
    Run_ShowHealth = 0;
    Run_ScoreDisplaySet = 0;
    Run_SetCaption(&Run_CaptionScore, nullptr);
    Run_SetCaption(&Run_CaptionLives, nullptr);
    RValue health = {{0}, 0, KIND_UNDEFINED};
    RValue_SetString(&health, "Health: ");
    Run_SetCaption(&Run_CaptionHealth, health.pRefString);
    // Drops the local value's reference, leaving the caption's own.
    RValue_Release(&health);
    Run_TransitionKind = 0;
    Run_CursorSprite = -1;
}
