// The application delegate's notification side: see the header.
#include "platform/AppDelegate_Push.h"

#include <string>

#include "core/Console.h"
#include "platform/InfoPlist.h"
#include "platform/LocalNotifications.h"
#include "platform/Push.h"

// Turns notification happenings into log lines and queued push events: set-up enables push and
// then reports the failed registration itself, while a delivered local notification is queued with
// its data.
const char PUSH_REGISTRATION_UNSUPPORTED[] = "Remote notifications are not supported on this platform";

void SetupPushNotifcations()
{
    dbg_csol->Output("- - - - SetupPushNotifcations\n");
    std::string value;
    // A missing or empty setting leaves push off; the text of any other value is not looked at.
    if (!InfoPlist_GetValue("EnablePushNotification", &value) || value.empty()) return;
    dbg_csol->Output("Enabled push notifications\n");
    Push_SetEnabled(true);
    // Registering for badge, sound and alert has no service to reach here.
    AppDelegate_DidFailToRegisterForRemoteNotifications(PUSH_REGISTRATION_UNSUPPORTED);
}

void AppDelegate_DidFailToRegisterForRemoteNotifications(const char* error)
{
    dbg_csol->Output("Error in push registration. Error: %s\n", error);
    Push_QueueEvent(0, PUSH_TYPE_REGISTER, error);
}

void AppDelegate_DidReceiveLocalNotification(const char* body, const char* data)
{
    dbg_csol->Output("---Received Local Notification: body=%s\n", body != nullptr ? body : "");
    Push_QueueEvent(1, PUSH_TYPE_LOCAL, data);
    LocalNotifications_SetBadgeNumber(0);
}
