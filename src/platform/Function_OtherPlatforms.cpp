// Built-ins of other platforms: see the header.
#include "platform/Function_OtherPlatforms.h"

#include "core/Console.h"
#include "core/Error.h"
#include "core/RValue.h"

// Answers script calls to services this platform lacks, with bodies that keep no state and differ
// only in what they answer and log. The tile setters share one helper that checks for a single
// string and logs one line, while the Steam, social, haptics and extension bodies answer silently.
// The Windows 8 and Steam names live in tables here, each with an init function that walks its
// table and registers every row; the other bodies are plain handlers registered elsewhere. A
// handler with an empty body leaves the result exactly as the caller prepared it.
BUILTIN(OtherPlatforms_Stub) { RValue_SetReal(result, -1); }

// ---- Windows Phone tiles ----

static const char WINPHONE_NOT_SUPPORTED[] = "Windows Phone functionality not supported on this platform\n";

// The count is tested first, so args[0] is not read when the call has no arguments. Two strings
// fail just as one number does.
static bool OneString(int argc, RValue* args) { return argc == 1 && RValue_Kind(&args[0]) == KIND_STRING; }

// The tile setters that take one string: result 0, and the usage line when
// the argument is not one string.
static void TileSetter(RValue* result, int argc, RValue* args, const char* name, const char* argument)
{
    // Set before the check, so a wrong call answers 0 just like a right one; only the logged line
    // differs.
    RValue_SetReal(result, 0);
    // The text goes through "%s" rather than being the format itself, so a percent sign in it
    // could never be taken as a conversion.
    if (OneString(argc, args)) dbg_csol->Output("%s", WINPHONE_NOT_SUPPORTED);
    else dbg_csol->Output("incorrect arguments to %s( %s )\n", name, argument);
}

// The name and argument label passed here appear only in the usage line. Called with a number,
// this logs "incorrect arguments to winphone_tile_title( title )".
BUILTIN(F_WinphoneTileTitle) { TileSetter(result, argc, args, "winphone_tile_title", "title"); }
BUILTIN(F_WinphoneTileBackTitle) { TileSetter(result, argc, args, "winphone_tile_back_title", "title"); }
BUILTIN(F_WinphoneTileBackContent) { TileSetter(result, argc, args, "winphone_tile_back_content", "content"); }
BUILTIN(F_WinphoneTileBackContentWide)
{
    TileSetter(result, argc, args, "winphone_tile_back_content_wide", "content");
}
BUILTIN(F_WinphoneTileFrontImage) { TileSetter(result, argc, args, "winphone_tile_front_image", "filename"); }
BUILTIN(F_WinphoneTileFrontImageSmall)
{
    TileSetter(result, argc, args, "winphone_tile_front_image_small", "filename");
}
BUILTIN(F_WinphoneTileFrontImageWide)
{
    TileSetter(result, argc, args, "winphone_tile_front_image_wide", "filename");
}
BUILTIN(F_WinphoneTileBackImage) { TileSetter(result, argc, args, "winphone_tile_back_image", "filename"); }
BUILTIN(F_WinphoneTileBackImageWide)
{
    TileSetter(result, argc, args, "winphone_tile_back_image_wide", "filename");
}
BUILTIN(F_WinphoneTileIconImage) { TileSetter(result, argc, args, "winphone_tile_icon_image", "filename"); }
BUILTIN(F_WinphoneTileSmallIconImage)
{
    TileSetter(result, argc, args, "winphone_tile_small_icon_image", "filename");
}
BUILTIN(F_WinphoneTileSmallBackgroundImage)
{
    TileSetter(result, argc, args, "winphone_tile_small_background_image", "filename");
}

// These leave the result as it was.
BUILTIN(F_WinphoneTileCount) { dbg_csol->Output("%s", WINPHONE_NOT_SUPPORTED); }
// Logs without looking at its arguments and does not touch the result, unlike the string setters,
// which put 0 there.
BUILTIN(F_WinphoneTileBackgroundColour) { dbg_csol->Output("%s", WINPHONE_NOT_SUPPORTED); }

// Takes whatever arguments it is given: there is no count or type check, so the usage line of the
// single-string setters has no counterpart here.
BUILTIN(F_WinphoneTileWideContent)
{
    RValue_SetReal(result, 0);
    dbg_csol->Output("%s", WINPHONE_NOT_SUPPORTED);
}

// Accepts one to nine arguments. Only the first is checked for being a string, so a call with a
// string and then a number passes and logs the usual line, while ten strings are refused.
BUILTIN(F_WinphoneTileCycleImages)
{
    RValue_SetReal(result, 0);
    // The count test comes first and short-circuits, so args[0] is read only when at least one
    // argument exists.
    if (argc < 1 || argc > 9 || RValue_Kind(&args[0]) != KIND_STRING) {
        dbg_csol->Output(
            "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
        // A wrong call here is also reported as an error, where the single-string setters only
        // log. The same message covers a first argument of the wrong type.
        Error_Report("Illegal argument count", 0);
        return;
    }
    dbg_csol->Output("%s", WINPHONE_NOT_SUPPORTED);
}

// ---- Older services ----

BUILTIN(F_TombcraftStub) { RValue_SetString(result, ""); }
BUILTIN(F_OpenfeintNothing) {}
// Unlike its neighbour with the empty body, this sets a string, so a script that uses the answer
// as text gets one.
BUILTIN(F_OpenfeintAcceptChallenge) { RValue_SetString(result, ""); }
BUILTIN(F_ImmersionNothing) {}
// The two extension stubs differ only in the kind they answer: this one the real 0, the next an
// empty string. Choosing the wrong one changes the type a script receives.
BUILTIN(F_ExtensionStubfuncReal) { RValue_SetReal(result, 0); }
BUILTIN(F_ExtensionStubfuncString) { RValue_SetString(result, ""); }

// ---- Windows 8 ----

BUILTIN(Win8_NotSupported)
{
    // The arguments are never read, so one handler can serve names that take from none to eight of
    // them.
    RValue_SetReal(result, 0);
    dbg_csol->Output("Windows8 functionality not supported\n");
}

// One row of a name table whose names all share a handler, which is why no function pointer is
// kept here, unlike in BuiltinTableEntry.
struct NameCount {
    const char* name;
    int argumentCount;
};

// Each count is handed to the registration as the name's argument count, so a new row needs the
// number that games pass. For example, win8_secondarytile_pin is registered with 8 and
// win8_search_disable with 0.
static const NameCount WIN8_NAMES[] = {
    {"win8_livetile_tile_notification", 4},
    {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1},
    {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1},
    {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6},
    {"win8_appbar_remove_element", 1},
    {"win8_share_image", 3},
    {"win8_share_screenshot", 2},
    {"win8_share_file", 3},
    {"win8_share_url", 3},
    {"win8_share_text", 3},
    {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3},
    {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4},
    {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1},
    {"win8_search_enable", 1},
    {"win8_search_disable", 0},
    {"win8_search_add_suggestions", 1},
    {"win8_device_touchscreen_available", 0},
    {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1},
    {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1},
    {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1},
    {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1},
    {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};

void InitWin8Functions()
{
    // The range loop follows the table's own size, so adding a row is enough to register another
    // name.
    for (const NameCount& entry : WIN8_NAMES) Code_Function_Add(entry.name, Win8_NotSupported, entry.argumentCount, 0);
}

// ---- Steam ----

static BUILTIN(SteamZero) { RValue_SetReal(result, 0); }
static BUILTIN(SteamEmptyString) { RValue_SetString(result, ""); }
// Answers -1 as a 64-bit integer rather than a real, for names whose answer is an id or a handle.
static BUILTIN(SteamNoId)
{
    // The old value is released before the fields are written directly; otherwise whatever the
    // result held, such as a string, would be overwritten without being let go.
    RValue_Release(result);
    result->v64 = -1;
    // The kind must match the member just written, because readers use it to decide how to
    // interpret the value.
    result->kind = KIND_INT64;
}
// Used for the two stat resets and steam_ugc_start_item_update, which therefore answer whatever
// the result held before the call.
static BUILTIN(SteamUnchanged) {}
static BUILTIN(SteamMinusOne) { RValue_SetReal(result, -1); }
static BUILTIN(SteamActivateOverlay)
{
    // The argument is still fetched as an integer although its value is dropped; no other Steam
    // handler here reads its arguments.
    TNGetInt32(args, 0);
    RValue_SetReal(result, -1);
}

// Each row pairs a name with the handler that fixes its answer and with its argument count. The
// kinds are not uniform: steam_get_persona_name answers an empty string,
// steam_get_user_persona_name the real 0, and steam_initialised 0 where most names answer -1.
// Check the handler column before relying on an answer.
static const BuiltinTableEntry STEAM_FUNCTIONS[] = {
    {"steam_activate_overlay", SteamActivateOverlay, 1},
    {"steam_is_overlay_enabled", SteamMinusOne, 0},
    {"steam_is_overlay_activated", SteamMinusOne, 0},
    {"steam_get_persona_name", SteamEmptyString, 0},
    {"steam_initialised", SteamZero, 0},
    {"steam_is_cloud_enabled_for_app", SteamMinusOne, 0},
    {"steam_is_cloud_enabled_for_account", SteamMinusOne, 0},
    {"steam_file_persisted", SteamMinusOne, 1},
    {"steam_get_quota_total", SteamMinusOne, 0},
    {"steam_get_quota_free", SteamMinusOne, 0},
    {"steam_file_write", SteamMinusOne, 3},
    {"steam_file_write_file", SteamMinusOne, 2},
    {"steam_file_read", SteamEmptyString, 1},
    {"steam_file_delete", SteamMinusOne, 1},
    {"steam_file_exists", SteamMinusOne, 1},
    {"steam_file_size", SteamMinusOne, 1},
    {"steam_file_share", SteamMinusOne, 1},
    {"steam_publish_workshop_file", SteamMinusOne, 4},
    {"steam_is_screenshot_requested", SteamMinusOne, 0},
    {"steam_send_screenshot", SteamMinusOne, 3},
    {"steam_is_user_logged_on", SteamMinusOne, 0},
    {"steam_get_user_steam_id", SteamNoId, 0},
    {"steam_current_game_language", SteamEmptyString, 1},
    {"steam_available_languages", SteamEmptyString, 1},
    {"steam_activate_overlay_browser", SteamZero, 1},
    {"steam_activate_overlay_user", SteamZero, 2},
    {"steam_activate_overlay_store", SteamZero, 1},
    {"steam_get_user_persona_name", SteamZero, 1},
    {"steam_set_achievement", SteamMinusOne, 1},
    {"steam_get_achievement", SteamMinusOne, 1},
    {"steam_clear_achievement", SteamMinusOne, 1},
    {"steam_set_stat_int", SteamMinusOne, 2},
    {"steam_set_stat_float", SteamMinusOne, 2},
    {"steam_set_stat_avg_rate", SteamMinusOne, 3},
    {"steam_get_stat_int", SteamMinusOne, 1},
    {"steam_get_stat_float", SteamMinusOne, 1},
    {"steam_get_stat_avg_rate", SteamMinusOne, 1},
    {"steam_reset_all_stats", SteamUnchanged, 0},
    {"steam_reset_all_stats_achievements", SteamUnchanged, 0},
    {"steam_stats_ready", SteamMinusOne, 0},
    {"steam_create_leaderboard", SteamMinusOne, 3},
    {"steam_upload_score", SteamMinusOne, 2},
    {"steam_download_scores_around_user", SteamMinusOne, 3},
    {"steam_download_scores", SteamMinusOne, 3},
    {"steam_download_friends_scores", SteamMinusOne, 1},
    {"steam_upload_score_buffer", SteamMinusOne, 3},
    {"steam_upload_score_ext", SteamMinusOne, 3},
    {"steam_upload_score_buffer_ext", SteamMinusOne, 4},
    {"steam_get_app_id", SteamMinusOne, 0},
    {"steam_get_user_account_id", SteamMinusOne, 0},
    {"steam_ugc_download", SteamMinusOne, 2},
    {"steam_ugc_create_item", SteamMinusOne, 2},
    {"steam_ugc_start_item_update", SteamUnchanged, 2},
    {"steam_ugc_set_item_title", SteamMinusOne, 2},
    {"steam_ugc_set_item_description", SteamMinusOne, 2},
    {"steam_ugc_set_item_visibility", SteamMinusOne, 2},
    {"steam_ugc_set_item_tags", SteamMinusOne, 2},
    {"steam_ugc_set_item_content", SteamMinusOne, 2},
    {"steam_ugc_set_item_preview", SteamMinusOne, 2},
    {"steam_ugc_submit_item_update", SteamMinusOne, 2},
    {"steam_ugc_get_item_update_progress", SteamMinusOne, 1},
    {"steam_ugc_subscribe_item", SteamMinusOne, 1},
    {"steam_ugc_unsubscribe_item", SteamMinusOne, 1},
    {"steam_ugc_num_subscribed_items", SteamMinusOne, 0},
    {"steam_ugc_get_subscribed_items", SteamMinusOne, 1},
    {"steam_ugc_get_item_install_info", SteamMinusOne, 2},
    {"steam_ugc_get_item_update_info", SteamMinusOne, 2},
    {"steam_ugc_request_item_details", SteamMinusOne, 2},
    {"steam_ugc_create_query_user", SteamNoId, 4},
    {"steam_ugc_create_query_user_ex", SteamNoId, 7},
    {"steam_ugc_create_query_all", SteamNoId, 3},
    {"steam_ugc_create_query_all_ex", SteamNoId, 5},
    {"steam_ugc_query_set_cloud_filename_filter", SteamMinusOne, 2},
    {"steam_ugc_query_set_match_any_tag", SteamMinusOne, 2},
    {"steam_ugc_query_set_search_text", SteamMinusOne, 2},
    {"steam_ugc_query_set_ranked_by_trend_days", SteamMinusOne, 2},
    {"steam_ugc_query_add_required_tag", SteamMinusOne, 2},
    {"steam_ugc_query_add_excluded_tag", SteamMinusOne, 2},
    {"steam_ugc_query_set_return_long_description", SteamMinusOne, 2},
    {"steam_ugc_query_set_return_total_only", SteamMinusOne, 2},
    {"steam_ugc_query_set_allow_cached_response", SteamMinusOne, 2},
    {"steam_ugc_send_query", SteamMinusOne, 1},
};

void InitSteamFunctions()
{
    // The row count is worked out from the array's size, so the table can grow without a second
    // number to keep in step.
    Code_Function_AddTable(STEAM_FUNCTIONS, (int)(sizeof STEAM_FUNCTIONS / sizeof STEAM_FUNCTIONS[0]), 0);
}
