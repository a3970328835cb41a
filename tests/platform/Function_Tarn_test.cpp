/*
 * Checks how the platform built-ins and constants are registered, then runs small games that use
 * them. The expected tables are written as text, "name count" for built-ins and "name value" for
 * constants, and are split and compared entry by entry with the global tables. Registration only
 * appends, so a test notes the table's length first and looks at what was added after that point.
 * Order matters as much as content: a built-in that moves fails even if its count and flag are
 * right. The game tests assemble bytecode text into a room's creation code, run a few frames and
 * read the log.
 */
#include "platform/Function_Tarn.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/RValue.h"
#include "draw/GameDrawTestSupport.h"
#include "platform/Function_OtherPlatforms.h"
#include "vm/Code_Constant.h"
#include "vm/Code_Function.h"

namespace {

// Whose groups are in the family's table yet: each owner sets its own to
// true when its built-ins join the table.
const bool STORE = true;       // the in-app purchase built-ins, registered first
// Governs five runs of FAMILY, which lie between runs that are always expected; the order of the
// whole list depends on them staying where they are.
const bool SOCIAL = true;      // achievements, name maps, login status
const bool EXTBRIDGE = true;   // Facebook

// A run of the family's list: whether it is registered yet, the flag of its
// entries (an entry marked "flag" has flag 1 whatever the run's flag), and
// its entries "name count" in order.
struct FamilyRun {
    // A run with false here is left out of the expected list, and the runs after it move up to
    // close the gap.
    bool landed;
    int flag;
    // The count is the number of arguments the built-in is registered with. It is -1 for entries
    // such as winphone_tile_cycle_images, which accepts from one to nine names.
    const char* entries;
};

// The runs are read from top to bottom as one list, so neighbours with the same flag may still not
// be reordered. The compiler joins the string pieces of a run, so a piece must end in a comma and
// a space when another follows. Without the comma, "iap_acquire 2 iap_consume 1" would be read as
// one entry with the extra word iap_consume, and the second built-in would vanish from the
// expected list. A new built-in goes in at the place where it is registered.
const FamilyRun FAMILY[] = {
    // The in-app purchase family (InitIAPFunctions) in its order.
    {STORE, 0,
         "iap_activate 1, iap_status 0, iap_store_status 0, iap_acquire 2, iap_consume 1, iap_restore_all 0, "
         "iap_is_purchased 1, iap_enumerate_products 1, iap_product_details 2, iap_purchase_details 2, "
         "iap_event_queue 0, iap_product_status 1, iap_is_downloaded 1, iap_product_files 2, iap_files_purchased 0"},
    // Virtual keys
    {true, 0,
         "Tarn_AddVirtualKey 5, Tarn_DeleteVirtualKey 1, Tarn_ShowVirtualKey 1, Tarn_HideVirtualKey 1, "
         "virtual_key_add 5, virtual_key_delete 1, virtual_key_show 1, virtual_key_hide 1"},
    // achievements
    {SOCIAL, 0,
         "Tarn_LoginAchievements 0, Tarn_LogoutAchievements 0, Tarn_PostAchievement 2, Tarn_PostScore 2, "
         "Tarn_AchievementsAvailable 0, achievement_available 0, achievement_post_score 2, "
         "achievement_post 2, achievement_increment 2, achievement_event 1, achievement_login 0, "
         "achievement_logout 0, achievement_reset 0, achievement_show_achievements 0, achievement_show 2, "
         "achievement_show_leaderboards 0, achievement_load_friends 0, achievement_load_leaderboard 4, "
         "achievement_get_pic 1, achievement_get_info 1, achievement_load_progress 0, "
         "achievement_send_challenge 5, achievement_get_challenges 0, "
         "achievement_show_challenge_notifications 3"},
    // Cloud
    {true, 1,
         "cloud_file_save 2, cloud_string_save 2, cloud_synchronise 0"},
    // URLs, ads, clickables and rating
    {true, 0,
         "Tarn_OpenURL 1, Tarn_OpenURL_ext 2, Tarn_OpenURL_full 3, url_open 1, url_open_ext 2, "
         "url_open_full 3, url_get_domain 1, Tarn_EnableAds 5, Tarn_DisableAds 0, Tarn_LeaveRating 4, "
         "ads_enable 3, ads_disable 1, ads_event 1, ads_event_preload 1, ads_get_display_width 1, "
         "ads_get_display_height 1, ads_move 3, ads_interstitial_available 0, ads_interstitial_display 0, "
         "ads_engagement_available 1, ads_engagement_launch 1, ads_engagement_active 1, ads_setup 2, "
         "ads_set_reward_callback 1, clickable_add 6, clickable_add_ext 8, clickable_change 4, "
         "clickable_change_ext 5, clickable_delete 1, clickable_exists 1, clickable_set_style 2, "
         "shop_leave_rating 4"},
    // Timer, platform and OS information
    {true, 0,
         "Tarn_GetTimer 0, Tarn_GetPlatform 0, Tarn_GetDevice 0, Tarn_GetCPUDetails 0, Tarn_GetConfig 0, "
         "get_timer 0, os_get_config 0, os_get_info 0, os_get_language 0, os_get_region 0, "
         "code_is_compiled 0, display_get_dpi_x 0, display_get_dpi_y 0, display_set_gui_size 2, "
         "display_get_gui_width 0, display_get_gui_height 0, display_set_gui_maximise 2"},
    // name maps and older social names
    {true, 0,
         "Tarn_OF_StartDashboard 0"},
    // name maps and older social names
    {SOCIAL, 0,
         "Tarn_OF_AddAchievement 2, Tarn_OF_AddLeaderboard 3"},
    // name maps and older social names
    {true, 0,
         "Tarn_OF_SendChallenge 3, Tarn_OF_SendInvite 1, Tarn_OF_SendSocial 3, Tarn_OF_SetURL 1, "
         "Tarn_OF_AcceptChallenge 0"},
    // name maps and older social names
    {SOCIAL, 0,
         "Tarn_OF_IsOnline 0"},
    // name maps and older social names
    {true, 0,
         "Tarn_OF_SendChallengeResult 2, openfeint_start 0"},
    // name maps and older social names
    {SOCIAL, 0,
         "achievement_map_achievement 2, achievement_map_leaderboard 3"},
    // name maps and older social names
    {true, 0,
         "openfeint_send_challenge 3, openfeint_send_invite 1, openfeint_send_social 3, openfeint_set_url 1, "
         "openfeint_accept_challenge 0"},
    // name maps and older social names
    {SOCIAL, 0,
         "achievement_login_status 0"},
    // name maps and older social names
    {true, 0,
         "openfeint_send_result 2"},
    // Device input
    {true, 0,
         "Tarn_MouseCheckButton 2, Tarn_MouseCheckButtonPressed 2, Tarn_MouseCheckButtonReleased 2, "
         "Tarn_MouseX 1, Tarn_MouseY 1, Tarn_MouseXRaw 1, Tarn_MouseYRaw 1, Tarn_GetTiltX 0, Tarn_GetTiltY 0, "
         "Tarn_GetTiltZ 0, Tarn_IsKeypadOpen 0, device_mouse_check_button 2, "
         "device_mouse_check_button_pressed 2, device_mouse_check_button_released 2, device_mouse_x 1, "
         "device_mouse_y 1, device_mouse_raw_x 1, device_mouse_raw_y 1, device_mouse_x_to_gui 1, "
         "device_mouse_y_to_gui 1, device_get_tilt_x 0, device_get_tilt_y 0, device_get_tilt_z 0, "
         "device_is_keypad_open 0"},
    // Facebook
    {EXTBRIDGE, 0,
         "facebook_init 0, facebook_login 2, facebook_status 0, facebook_graph_request 4, facebook_dialog 3, "
         "facebook_logout 0, facebook_user_id 0, facebook_accesstoken 0, facebook_launch_offerwall 1, "
         "facebook_post_message 7, facebook_send_invite 5, facebook_check_permission 1, "
         "facebook_request_read_permissions 1, facebook_request_publish_permissions 1"},
    // Pause, focus, hashes and OS switches
    {true, 0,
         "Tarn_OSPauseEvent 0, os_is_paused 0, window_has_focus 0, base64_encode 1, base64_decode 1, "
         "md5_string_unicode 1, md5_string_utf8 1, md5_file 1, sha1_string_unicode 1, sha1_string_utf8 1, "
         "sha1_file 1, os_is_network_connected 0, os_powersave_enable 1, os_lock_orientation 1, "
         "analytics_event 1, analytics_event_ext -1"},
    // Windows Phone tiles
    {true, 0,
         "winphone_tile_title 1, winphone_tile_count 1, winphone_tile_back_title 1, "
         "winphone_tile_back_content 1, winphone_tile_back_content_wide 1, winphone_tile_front_image 1, "
         "winphone_tile_front_image_small 1, winphone_tile_front_image_wide 1, winphone_tile_back_image 1, "
         "winphone_tile_back_image_wide 1, winphone_tile_background_color 1, "
         "winphone_tile_background_colour 1, winphone_tile_icon_image 1, winphone_tile_small_icon_image 1, "
         "winphone_tile_wide_content 2, winphone_tile_cycle_images -1, "
         "winphone_tile_small_background_image 1"},
    // Other stubs and switches
    {true, 0,
         "tombcraftLogin 2, tombcraftSave 2, tombcraftLoad 1, tombcraftIsLoggedIn 0, tombcraftIsLoaded 0, "
         "immersion_play_effect 1, immersion_stop 0, lcl_release_mode 1 flag, "
         "application_surface_draw_enable 1 flag, application_get_position 0, "
         "application_surface_enable 1 flag, application_surface_is_enabled 0 flag, tng_player_run 4, "
         "tng_player_restarted 0, tng_player_launch_args 0, extension_stubfunc_real 0, "
         "extension_stubfunc_string 0"},
    // Built-ins of consoles and other services: flag 1, all answered by OtherPlatforms_Stub (-1)
    {true, 1,
         "ps4_share_screenshot_enable 1, ps4_share_video_enable 1, xboxone_get_user_count 0, "
         "xboxone_get_user 1, xboxone_get_activating_user 1, xboxone_user_is_active 1, "
         "xboxone_user_is_guest 1, xboxone_user_is_signed_in 1, xboxone_user_is_remote 1, "
         "xboxone_gamedisplayname_for_user 1, xboxone_appdisplayname_for_user 1, xboxone_user_id_for_user 1, "
         "xboxone_agegroup_for_user 1, xboxone_gamerscore_for_user 1, xboxone_reputation_for_user 1, "
         "xboxone_user_for_pad 1, xboxone_pad_count_for_user 1, xboxone_pad_for_user 2, "
         "xboxone_sponsor_for_user 2, xboxone_show_account_picker 2, xboxone_sprite_add_from_gamerpicture 4, "
         "xboxone_show_profile_card_for_user 2, xboxone_generate_player_session_id 0, "
         "xboxone_set_savedata_user 1, xboxone_get_savedata_user 0, xboxone_get_file_error 0, "
         "xboxone_was_terminated 0, xboxone_is_suspending 0, xboxone_is_constrained 0, xboxone_suspend 0, "
         "xboxone_show_help 1, xboxone_check_privilege 3, xboxone_fire_event -1, "
         "xboxone_get_stats_for_user -1, xboxone_stats_setup 2, xboxone_set_rich_presence 3, "
         "xboxone_matchmaking_create 4, xboxone_matchmaking_find 3, xboxone_matchmaking_start 1, "
         "xboxone_matchmaking_stop 1, xboxone_matchmaking_session_get_users 1, "
         "xboxone_matchmaking_session_leave 1, xboxone_matchmaking_send_invites 3, "
         "xboxone_matchmaking_set_joinable_session 2, xboxone_matchmaking_join_invite 4, "
         "xboxone_chat_add_user_to_channel 2, xboxone_chat_remove_user_from_channel 2, "
         "xboxone_chat_set_muted 1, xboxone_set_service_configuration_id 1, "
         "xboxone_read_player_leaderboard 4, xboxlive_get_user_count 0, xboxlive_get_user 1, "
         "xboxlive_get_activating_user 1, xboxlive_user_is_active 1, xboxlive_user_is_guest 1, "
         "xboxlive_user_is_signed_in 1, xboxlive_user_is_remote 1, xboxlive_gamedisplayname_for_user 1, "
         "xboxlive_appdisplayname_for_user 1, xboxlive_user_id_for_user 1, xboxlive_agegroup_for_user 1, "
         "xboxlive_gamerscore_for_user 1, xboxlive_reputation_for_user 1, xboxlive_user_for_pad 1, "
         "xboxlive_pad_count_for_user 1, xboxlive_pad_for_user 2, xboxlive_sponsor_for_user 2, "
         "xboxlive_show_account_picker 2, xboxlive_sprite_add_from_gamerpicture 4, "
         "xboxlive_show_profile_card_for_user 2, xboxlive_generate_player_session_id 0, "
         "xboxlive_read_player_leaderboard 4, xboxlive_set_savedata_user 1, xboxlive_get_savedata_user 0, "
         "xboxlive_get_file_error 0, uwp_was_terminated 0, uwp_is_suspending 0, uwp_is_constrained 0, "
         "uwp_suspend 0, uwp_show_help 1, uwp_check_privilege 3, xboxlive_fire_event -1, "
         "xboxlive_get_stats_for_user -1, xboxlive_stats_setup 2, xboxlive_set_rich_presence 3, "
         "xboxlive_matchmaking_create 4, xboxlive_matchmaking_find 3, xboxlive_matchmaking_start 1, "
         "xboxlive_matchmaking_stop 1, xboxlive_matchmaking_session_get_users 1, "
         "xboxlive_matchmaking_session_leave 1, xboxlive_matchmaking_send_invites 3, "
         "xboxlive_matchmaking_set_joinable_session 2, xboxlive_matchmaking_join_invite 4, "
         "xboxlive_chat_add_user_to_channel 2, xboxlive_chat_remove_user_from_channel 2, "
         "xboxlive_chat_set_muted 2, xboxlive_set_service_configuration_id 1, "
         "psn_get_leaderboard_score_range 4, psn_default_user_name 0, psn_name_for_pad 1, "
         "psn_unlock_trophy 2, psn_init_np_libs 3, psn_exit_np_libs 0, psn_get_leaderboard_score 2, "
         "psn_post_leaderboard_score 3, psn_post_leaderboard_score_comment 4, psn_check_np_availability 2, "
         "psn_tick_error_dialog 0, psn_get_friends_scores 4, psn_name_for_user 1, psn_default_user 0, "
         "psn_user_for_pad 1, matchmaking_reset_create_params 0, matchmaking_add_create_param 2, "
         "matchmaking_session_create 2, matchmaking_session_get_users 1, matchmaking_session_get_owner 1, "
         "matchmaking_session_set_closed 1, matchmaking_session_set_open 1, matchmaking_reset_find_params 0, "
         "matchmaking_add_find_param 3, matchmaking_session_find 0, matchmaking_session_join 1, "
         "matchmaking_session_leave 1, matchmaking_session_update 1, matchmaking_start 2, matchmaking_stop 0, "
         "matchmaking_send_invites 3, matchmaking_tick_invites 0, matchmaking_join_invite 1, "
         "psn_np_commerce_dialog_open 3, psn_np_commerce_dialog_tick 0, psn_np_notify_plus_feature 3, "
         "psn_set_content_restriction 1, psn_load_modules 0, psn_get_avatar_url 1, psn_get_tus_data 2, "
         "psn_set_tus_data 4, psn_get_tus_variable 2, psn_set_tus_variable 3, psn_delete_tus_data 2, "
         "psn_content_restriction_add 2, psn_net_check 1, psn_setup_trophies 0, psn_tick 0, "
         "psn_init_trophy 1, psn_np_status 1, psn_show_error_dialog 1, psn_check_free_space 2, video_open 1, "
         "video_close 0, video_draw 0, video_set_volume 1"},
};

// The entries of a list "name count [flag], ...".
std::vector<RegisteredEntry> Parse(const char* list, int flag, std::vector<std::string>* names)
{
    // The names go to a separate vector, while the entries carry the count and the flag. Both grow
    // together, so index i means the same built-in in each, also when several runs are parsed into
    // the same names vector.
    std::vector<RegisteredEntry> entries;
    std::stringstream all(list);
    std::string item;
    while (std::getline(all, item, ',')) {
        // Reading by words skips the space left after the comma. In the run with flag 0, "
        // lcl_release_mode 1 flag" gives the name, the count 1 and the extra word, which raises
        // the flag to 1; " immersion_stop 0" has no extra word and keeps 0.
        std::stringstream words(item);
        std::string name, extra;
        int count = 0;
        words >> name >> count >> extra;
        // An item without a word, as a comma followed by a blank would leave, adds nothing to
        // either vector, so the indexes stay in step.
        if (name.empty()) continue;
        names->push_back(name);
        // The first field stays null, because a pointer into the names could go stale when that
        // vector grows; ExpectList takes the text from the names vector instead.
        entries.push_back({nullptr, count, extra == "flag" ? 1 : flag});
    }
    return entries;
}

// The registry from `first` on holds the list, in order, then nothing more
// than `after` entries.
void ExpectList(int first, const std::vector<std::pair<const char*, int>>& runs, int after)
{
    std::vector<std::string> names;
    std::vector<RegisteredEntry> expected;
    // The parts are joined in the order of the runs, which turns several flags into one flat list
    // that can be compared by position.
    for (const auto& run : runs) {
        std::vector<RegisteredEntry> part = Parse(run.first, run.second, &names);
        expected.insert(expected.end(), part.begin(), part.end());
    }
    // The length is checked first and is fatal, because the loop below would otherwise index
    // entries that were not registered. With first at 100, ten expected entries and 23 after them,
    // the table must now hold 133. The failure ends only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(g_BuiltinFunctionCount - first, (int)expected.size() + after);
    for (size_t i = 0; i < expected.size(); i++) {
        const BuiltinFunctionEntry& entry = g_BuiltinFunctions[first + (int)i];
        // One side is a std::string, so this compares the characters and not two pointers. A
        // single missing or extra built-in shifts the ones behind it, so the first entry reported
        // is the one to look at.
        EXPECT_EQ(entry.name, names[i]) << "entry " << i;
        EXPECT_EQ(entry.argumentCount, expected[i].argumentCount) << names[i];
        EXPECT_EQ(entry.flag, expected[i].flag) << names[i];
    }
}

// Remembers where the table ended before the test. Nothing is removed afterwards, so a family
// registered by several tests is in the table several times, and a test must look only at the
// entries from first on.
struct TarnRegistrationTest : ::testing::Test {
    int first = 0;
    void SetUp() override { first = g_BuiltinFunctionCount; }
};

// The whole family in order with its argument counts and flags, the
// script-object operators after it (23 of them).
TEST_F(TarnRegistrationTest, TheFamilyRegistersInItsOrder)
{
    InitTarnFunctions();
    std::vector<std::pair<const char*, int>> runs;
    // The flag travels with the run's text, since Parse gives it to the entries that have no
    // "flag" word of their own.
    for (const FamilyRun& run : FAMILY)
        if (run.landed) runs.push_back({run.entries, run.flag});
    ASSERT_NO_FATAL_FAILURE(ExpectList(first, runs, 23));
    // Counting 23 back from the end lands on the entry straight after the family's last one, so
    // this pins down where the operators begin as well as how many there are.
    EXPECT_STREQ(g_BuiltinFunctions[g_BuiltinFunctionCount - 23].name, "$ERROR");
}

// Older names share their newer twin's body.
TEST_F(TarnRegistrationTest, OlderNamesShareTheNewerBodies)
{
    InitTarnFunctions();
    // The last pair is not an older and a newer name: it shows that two unrelated services share
    // the one stub, which the check after the loop then names.
    const std::pair<const char*, const char*> twins[] = {
        {"Tarn_OpenURL", "url_open"},           {"Tarn_AddVirtualKey", "virtual_key_add"},
        {"Tarn_OSPauseEvent", "os_is_paused"},  {"Tarn_LeaveRating", "shop_leave_rating"},
        {"Tarn_GetTimer", "get_timer"},         {"Tarn_MouseX", "device_mouse_x"},
        {"winphone_tile_background_color", "winphone_tile_background_colour"},
        {"xboxone_get_user_count", "video_open"},
    };
    // Searches from first on, so that the result is the function registered by this test and not
    // an entry of the same name that an earlier test left in the table.
    auto find = [this](const char* name) {
        for (int i = first; i < g_BuiltinFunctionCount; i++)
            if (strcmp(g_BuiltinFunctions[i].name, name) == 0) return g_BuiltinFunctions[i].function;
        // Records the failure but lets the loop go on to the other pairs. It is needed because two
        // missing names would both give null and compare as equal.
        ADD_FAILURE() << name;
        // The cast gives both returns of the lambda the same type; a bare nullptr would not match
        // the function pointer returned above.
        return (BuiltinFunctionProc) nullptr;
    };
    for (const auto& twin : twins) EXPECT_EQ(find(twin.first), find(twin.second)) << twin.first;
    EXPECT_EQ(find("xboxone_get_user_count"), OtherPlatforms_Stub);
}

// The Windows 8 and Steam names, each in its order with its counts, flag 0.
TEST_F(TarnRegistrationTest, OtherPlatformsRegisterInTheirOrder)
{
    InitWin8Functions();
    // A single run with flag 0, and 0 entries allowed after it: the list must end exactly where
    // the table ends.
    ASSERT_NO_FATAL_FAILURE(ExpectList(
        first,
        {{"win8_livetile_tile_notification 4, win8_livetile_tile_clear 0, win8_livetile_badge_notification 1, "
          "win8_livetile_badge_clear 0, win8_livetile_queue_enable 1, win8_appbar_enable 1, "
          "win8_appbar_add_element 6, win8_appbar_remove_element 1, win8_share_image 3, win8_share_screenshot 2, "
          "win8_share_file 3, win8_share_url 3, win8_share_text 3, win8_settingscharm_add_entry 2, "
          "win8_settingscharm_add_html_entry 3, win8_settingscharm_add_xaml_entry 4, "
          "win8_settingscharm_set_xaml_property 4, win8_settingscharm_get_xaml_property 3, "
          "win8_settingscharm_remove_entry 1, win8_search_enable 1, win8_search_disable 0, "
          "win8_search_add_suggestions 1, win8_device_touchscreen_available 0, win8_secondarytile_pin 8, "
          "win8_secondarytile_delete 1, win8_secondarytile_badge_notification 2, "
          "win8_livetile_notification_begin 1, win8_livetile_notification_secondary_begin 2, "
          "win8_livetile_notification_expiry 1, win8_livetile_notification_tag 1, "
          "win8_livetile_notification_text_add 1, win8_livetile_notification_image_add 1, "
          "win8_livetile_notification_end 0",
          0}},
        0));
    // This has to run before the Steam names are added, since it takes everything up to the end of
    // the table to be a Windows 8 name.
    for (int i = first; i < g_BuiltinFunctionCount; i++) EXPECT_EQ(g_BuiltinFunctions[i].function, Win8_NotSupported);
    // Moves the start behind the Windows 8 names, so the Steam list is compared from its own first
    // entry. If first was 500, the 33 names fill 500 to 532 and the Steam names begin at 533.
    first = g_BuiltinFunctionCount;
    InitSteamFunctions();
    // Order, counts and flags alone are compared here. The Steam names do not share one body, so
    // there is no check of the function as there is for Windows 8.
    ASSERT_NO_FATAL_FAILURE(ExpectList(
        first,
        {{"steam_activate_overlay 1, steam_is_overlay_enabled 0, steam_is_overlay_activated 0, "
          "steam_get_persona_name 0, steam_initialised 0, steam_is_cloud_enabled_for_app 0, "
          "steam_is_cloud_enabled_for_account 0, steam_file_persisted 1, steam_get_quota_total 0, "
          "steam_get_quota_free 0, steam_file_write 3, steam_file_write_file 2, steam_file_read 1, "
          "steam_file_delete 1, steam_file_exists 1, steam_file_size 1, steam_file_share 1, "
          "steam_publish_workshop_file 4, steam_is_screenshot_requested 0, steam_send_screenshot 3, "
          "steam_is_user_logged_on 0, steam_get_user_steam_id 0, steam_current_game_language 1, "
          "steam_available_languages 1, steam_activate_overlay_browser 1, steam_activate_overlay_user 2, "
          "steam_activate_overlay_store 1, steam_get_user_persona_name 1, steam_set_achievement 1, "
          "steam_get_achievement 1, steam_clear_achievement 1, steam_set_stat_int 2, steam_set_stat_float 2, "
          "steam_set_stat_avg_rate 3, steam_get_stat_int 1, steam_get_stat_float 1, steam_get_stat_avg_rate 1, "
          "steam_reset_all_stats 0, steam_reset_all_stats_achievements 0, steam_stats_ready 0, "
          "steam_create_leaderboard 3, steam_upload_score 2, steam_download_scores_around_user 3, "
          "steam_download_scores 3, steam_download_friends_scores 1, steam_upload_score_buffer 3, "
          "steam_upload_score_ext 3, steam_upload_score_buffer_ext 4, steam_get_app_id 0, "
          "steam_get_user_account_id 0, steam_ugc_download 2, steam_ugc_create_item 2, "
          "steam_ugc_start_item_update 2, steam_ugc_set_item_title 2, steam_ugc_set_item_description 2, "
          "steam_ugc_set_item_visibility 2, steam_ugc_set_item_tags 2, steam_ugc_set_item_content 2, "
          "steam_ugc_set_item_preview 2, steam_ugc_submit_item_update 2, steam_ugc_get_item_update_progress 1, "
          "steam_ugc_subscribe_item 1, steam_ugc_unsubscribe_item 1, steam_ugc_num_subscribed_items 0, "
          "steam_ugc_get_subscribed_items 1, steam_ugc_get_item_install_info 2, "
          "steam_ugc_get_item_update_info 2, steam_ugc_request_item_details 2, steam_ugc_create_query_user 4, "
          "steam_ugc_create_query_user_ex 7, steam_ugc_create_query_all 3, steam_ugc_create_query_all_ex 5, "
          "steam_ugc_query_set_cloud_filename_filter 2, steam_ugc_query_set_match_any_tag 2, "
          "steam_ugc_query_set_search_text 2, steam_ugc_query_set_ranked_by_trend_days 2, "
          "steam_ugc_query_add_required_tag 2, steam_ugc_query_add_excluded_tag 2, "
          "steam_ugc_query_set_return_long_description 2, steam_ugc_query_set_return_total_only 2, "
          "steam_ugc_query_set_allow_cached_response 2, steam_ugc_send_query 1",
          0}},
        0));
}

// Every constant with its value, in the order added, the last additions of
// the built-in constants.
TEST(OSConstantsTest, EveryConstantHasItsValue)
{
    // The constants table may already hold entries from elsewhere, so the comparison starts at its
    // length before the call.
    int first = g_ConstantCount;
    RegisterOSConstants();
    // Values may repeat, even within a group: os_win32 and os_windows are both 0, which is why
    // names and values are checked together by position. The os_llvm values are the plain ones
    // plus 65536, as os_ios 3 and os_llvm_ios 65539 show. When a constant is added, its place in
    // this text must match the place where it is registered.
    const char* expected =
        "os_unknown -1, os_win32 0, os_windows 0, os_macosx 1, os_psp 2, os_ios 3, os_android 4, os_symbian 5, "
        "os_linux 6, os_winphone 7, os_tizen 8, os_win8native 9, os_wiiu 10, os_3ds 11, os_psvita 12, os_bb10 13, "
        "os_ps4 14, os_xboxone 15, os_ps3 16, os_xbox360 17, os_uwp 18, os_amazon 19, os_llvm_win32 65536, "
        "os_llvm_macosx 65537, os_llvm_psp 65538, os_llvm_ios 65539, os_llvm_android 65540, "
        "os_llvm_symbian 65541, os_llvm_linux 65542, os_llvm_winphone 65543, device_ios_unknown -1, "
        "device_ios_iphone 0, device_ios_iphone_retina 1, device_ios_ipad 2, device_ios_ipad_retina 3, "
        "device_ios_iphone5 4, device_emulator 256, device_tablet 2, browser_not_a_browser -1, "
        "browser_unknown 0, browser_ie 1, browser_firefox 2, browser_chrome 3, browser_safari 4, "
        "browser_safari_mobile 5, browser_opera 6, browser_android_default 7, browser_windows_store 8, "
        "browser_tizen 9, browser_ie_mobile 10, of_challenge_win 0, of_challenge_lose 1, of_challenge_tie 2, "
        "leaderboard_type_number 0, leaderboard_type_time_mins_secs 1, achievement_our_info 1002, "
        "achievement_friends_info 1003, achievement_leaderboard_info 1004, achievement_achievement_info 1005, "
        "achievement_pic_loaded 1006, achievement_challenge_completed 1007, "
        "achievement_challenge_completed_by_remote 1008, achievement_challenge_received 1009, "
        "achievement_challenge_list_received 1010, achievement_challenge_launched 1011, "
        "achievement_filter_all_players 0, achievement_filter_friends_only 1, "
        "achievement_filter_favorites_only 2, achievement_filter_friends_alt 3, "
        "achievement_type_achievement_challenge 0, achievement_type_achievement_score 1, asset_unknown -1, "
        "asset_object 0, asset_sprite 1, asset_sound 2, asset_room 3, asset_background 4, asset_path 5, "
        "asset_script 6, asset_font 7, asset_timeline 8, ds_type_map 1, ds_type_list 2, ds_type_stack 3, "
        "ds_type_queue 4, ds_type_grid 5, ds_type_priority 6, fb_login_default 0, "
        "fb_login_fallback_to_webview 1, fb_login_no_fallback_to_webview 2, fb_login_forcing_webview 3, "
        "fb_login_use_system_account 4, fb_login_forcing_safari 5";
    std::stringstream all(expected);
    std::string item;
    int at = first;
    while (std::getline(all, item, ',')) {
        std::stringstream words(item);
        std::string name;
        // Read as a double because the table stores reals. The values are whole numbers small
        // enough for a double to hold exactly, so they can be compared for equality.
        double value;
        words >> name >> value;
        // Stops the test when the table is shorter than the text, before the lines below index
        // past its last entry.
        ASSERT_LT(at, g_ConstantCount) << name;
        EXPECT_STREQ(g_ConstantNames[at], name.c_str());
        EXPECT_EQ(RValue_Kind(&g_ConstantValues[at]), (uint32_t)KIND_REAL) << name;
        EXPECT_EQ(g_ConstantValues[at].val, value) << name;
        at++;
    }
    // Reaching the end of the text must also mean reaching the end of the table, so an extra
    // constant registered after the listed ones fails here.
    EXPECT_EQ(at, g_ConstantCount);
}

// A game that names a built-in of every group of the family, and of both
// other-platform families, loads and runs; the constants and the read-only
// variables read as this platform's.
class TarnGameTest : public drawtest::GameDrawTest {};

TEST_F(TarnGameTest, AGameNamingEveryGroupLoadsAndRuns)
{
    // Builds the bytecode that logs one line: the label with a space, then the value turned into a
    // string and appended to it. The value code must leave exactly one value on the stack. With
    // "key" and a call that returns 1, the log gets "key 1".
    auto say = [](const std::string& label, const std::string& value) {
        return "push.s \"" + label + " \"\n" + value + "call.i string, 1\nadd.v.s\ncall.i show_debug_message, 1\npopz.v\n";
    };
    // Pushes the string "x" once for each argument, so the order of pushing does not matter here.
    // The domain and md5 lines checked below are the answers for that "x".
    auto call = [](const std::string& name, int count = 0) {
        std::string text;
        for (int i = 0; i < count; i++) text += "push.s \"x\"\nconv.s.v\n";
        return text + "call.i " + name + ", " + std::to_string(count) + "\n";
    };
    // The arguments are pushed from last to first, because the call expects the first one on top
    // of the stack: {0, 1} pushes 1 and then 0, which asks for device 0 and button 1.
    auto reals = [](const std::string& name, std::vector<int> values) {
        std::string text;
        // The index is tested before it is lowered, so the unsigned counter stops after 0 and does
        // not wrap round; an empty list pushes nothing.
        for (size_t i = values.size(); i-- > 0;) text += "push.i " + std::to_string(values[i]) + "\nconv.i.v\n";
        return text + "call.i " + name + ", " + std::to_string(values.size()) + "\n";
    };
    // One call from each group is enough, since a name the loader does not know should show up as
    // soon as the game is started. The body ends the game itself after the last line.
    std::string body = say("key", reals("virtual_key_add", {1, 2, 3, 4, 65})) +
                       say("cloud", call("cloud_synchronise")) + say("domain", call("url_get_domain", 1)) +
                       say("ads", call("ads_interstitial_available")) +
                       say("feint", call("openfeint_accept_challenge")) +
                       say("mouse", reals("device_mouse_check_button", {0, 1})) + say("paused", call("os_is_paused")) +
                       say("md5", call("md5_string_utf8", 1)) + say("tile", call("winphone_tile_title", 1)) +
                       say("tomb", call("tombcraftIsLoaded")) + say("xbox", call("xboxone_get_user_count")) +
                       say("win8", call("win8_search_disable")) + say("steam", call("steam_initialised")) +
                       say("type", "push.v builtin.$os_type\n") + say("browser", "push.v builtin.$os_browser\n") +
                       "call.i game_end, 0\npopz.v\nexit.i\n";
    gamebuild::GameFile file;
    std::string error;
    int code = file.AddAsm("RoomCC_rm_tarn_Create", body, 0, 0, &error);
    // A negative code means that the text could not be assembled; the message in error is then the
    // quickest way to the wrong instruction.
    ASSERT_GE(code, 0) << error;
    gamebuild::FileRoom room;
    room.name = "rm_tarn";
    // Ties the assembled code to the room, so that it runs when the room is created and needs no
    // object or event.
    room.code = code;
    ASSERT_NO_FATAL_FAILURE(Start(file, room)) << LineStarting("Unable");
    // The game normally ends itself and clears Run_MainLoop; the limit of three frames keeps the
    // test from hanging if it does not.
    for (int i = 0; i < 3 && Run_MainLoop; i++) TickRunner();
    // Each line must appear once. "feint " ends in its space because the answer is an empty
    // string. "type 3" agrees with os_ios and "browser -1" with browser_not_a_browser in the
    // constants test, and "xbox -1" is the answer of the shared stub.
    for (const char* line : {"key 1", "domain localhost", "ads 0", "feint ", "mouse 0", "paused 0",
                             "md5 9dd4e461268c8034f5c8564e155c67a6", "tile 0", "xbox -1", "win8 0", "steam 0",
                             "type 3", "browser -1"}) {
        EXPECT_EQ(LinesWith(line), 1) << line;
    }
    // The body calls one tile setter and one Windows 8 name, so a count of 2 would mean that a
    // stub logs twice for a single call.
    EXPECT_EQ(LinesWith("Windows Phone functionality not supported on this platform"), 1);
    EXPECT_EQ(LinesWith("Windows8 functionality not supported"), 1);
    // This also covers the cloud and tomb calls, whose own lines are not in the list above: they
    // have to run without an error.
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
}

// tng_player_run asks for another game: the frame after it stops this one.
TEST_F(TarnGameTest, PlayerRunStopsTheGameAtTheNextFrame)
{
    // The arguments are pushed in reverse, the two zeros first and the game's name last, so the
    // call receives next.ios, args.json, 0 and 0. The message comes after the call to show that
    // the code behind the request still runs.
    std::string body = "push.i 0\nconv.i.v\npush.i 0\nconv.i.v\npush.s \"args.json\"\nconv.s.v\n"
                       "push.s \"next.ios\"\nconv.s.v\ncall.i tng_player_run, 4\npopz.v\n"
                       "push.s \"asked\"\nconv.s.v\ncall.i show_debug_message, 1\npopz.v\nexit.i\n";
    gamebuild::GameFile file;
    std::string error;
    int code = file.AddAsm("RoomCC_rm_player_Create", body, 0, 0, &error);
    ASSERT_GE(code, 0) << error;
    gamebuild::FileRoom room;
    room.name = "rm_player";
    room.code = code;
    ASSERT_NO_FATAL_FAILURE(Start(file, room));
    // Leaves the loop as soon as the game has stopped, so the checks below see the state in which
    // the request left it.
    for (int i = 0; i < 3 && Run_MainLoop; i++) TickRunner();
    EXPECT_EQ(LinesWith("asked"), 1);
    // The body never calls game_end, so the cleared flag can be put down to the request to run
    // another game.
    EXPECT_EQ(Run_MainLoop, 0);
    EXPECT_EQ(New_Room, -400);
    // Checked for null first, because building a std::string from a null pointer is undefined
    // behaviour.
    ASSERT_NE(Run_PlayerRunRequest, nullptr);
    // Looks for the file name alone, since the stored path begins with a folder that depends on
    // where the test runs.
    EXPECT_NE(std::string(Run_PlayerRunRequest).find("next.ios"), std::string::npos);
}

}  // namespace
