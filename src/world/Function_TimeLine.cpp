// Timeline built-ins over the timeline table; a missing timeline changes
// nothing.
#include "world/Function_TimeLine.h"

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "world/TimeLine.h"

// Connects script calls to the timeline table: args[0] is the timeline index, resolved again on
// each call, so no timeline pointer is kept between calls. Queries write a result, while the
// functions that edit moments leave it untouched. InitTimeLineFunctions binds the handlers to
// their script names.
void F_TimeLineName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetString(result, TimeLine_GetName(TNGetInt32(args, 0)));
}

void F_TimeLineExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, TimeLine_Exists(TNGetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_TimeLineAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, TimeLine_AddNew());
}

void F_TimeLineDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    // A missing timeline is reported and gives 0. A deletion that TimeLine_Delete refuses also
    // gives 0, but without a report.
    if (!TimeLine_Exists(index)) {
        Error_Report("Trying to delete non-existing timeline.", 0);
        RValue_SetReal(result, 0);
        return;
    }
    RValue_SetReal(result, TimeLine_Delete(index) ? 1.0 : 0.0);
}

void F_TimeLineMomentClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CTimeLine* timeline = TimeLine_Get(TNGetInt32(args, 0));
    int step = TNGetInt32(args, 1);
    // The step is read before this test, so both arguments are converted even when the timeline is
    // missing. Nothing is written to result.
    if (timeline != nullptr) timeline->DeleteMoment(step);
}

void F_TimeLineClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CTimeLine* timeline = TimeLine_Get(TNGetInt32(args, 0));
    if (timeline != nullptr) timeline->Clear();
}

void F_TimeLineMomentAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Reads no arguments and changes no timeline; the script call still resolves but only leaves
    // this console line.
    dbg_csol->Output("timeline_moment_add :: deprecated function\n");
}

void F_TimeLineMomentAddScript(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CTimeLine* timeline = TimeLine_Get(TNGetInt32(args, 0));
    int step = TNGetInt32(args, 1);
    int script = TNGetInt32(args, 2);
    if (timeline != nullptr) TimeLine_AddScript(timeline, step, script);
}

void F_TimeLineSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CTimeLine* timeline = TimeLine_Get(TNGetInt32(args, 0));
    // Keeps a missing timeline (-1) apart from an existing one without moments, whose count is 0.
    RValue_SetReal(result, timeline != nullptr ? timeline->GetCount() : -1);
}

void F_TimeLineMaxMoment(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CTimeLine* timeline = TimeLine_Get(TNGetInt32(args, 0));
    // Takes the time of the last entry: with 3 moments it reads entry 2. That is the highest step
    // only as long as the entries stay in ascending order of time.
    RValue_SetReal(result, timeline != nullptr ? timeline->GetTime(timeline->GetCount() - 1) : -1);
}

void InitTimeLineFunctions()
{
    // The third value is the number of script arguments and must cover what the handler reads:
    // F_TimeLineMomentAddScript reads args[0] to args[2] and is registered with 3. F_TimeLineName
    // is bound to two names.
    Code_Function_Add("timeline_name", F_TimeLineName, 1, 0);
    Code_Function_Add("timeline_exists", F_TimeLineExists, 1, 0);
    Code_Function_Add("timeline_get_name", F_TimeLineName, 1, 0);
    Code_Function_Add("timeline_add", F_TimeLineAdd, 0, 1);
    Code_Function_Add("timeline_delete", F_TimeLineDelete, 1, 1);
    Code_Function_Add("timeline_moment_clear", F_TimeLineMomentClear, 2, 1);
    Code_Function_Add("timeline_clear", F_TimeLineClear, 1, 1);
    Code_Function_Add("timeline_moment_add", F_TimeLineMomentAdd, 3, 1);
    Code_Function_Add("timeline_moment_add_script", F_TimeLineMomentAddScript, 3, 1);
    Code_Function_Add("timeline_size", F_TimeLineSize, 1, 1);
    Code_Function_Add("timeline_max_moment", F_TimeLineMaxMoment, 1, 1);
}
