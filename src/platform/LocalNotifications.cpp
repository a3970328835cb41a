// The notification centre: see the header.
#include "platform/LocalNotifications.h"

#include <vector>

#include "core/Timing.h"
#include "platform/AppDelegate_Push.h"

// The centre's state.
struct NotificationCentre {
    // Kept in scheduling order because new entries go on the end, so a caller's index is a
    // position that shifts when an earlier entry leaves.
    std::vector<LocalNotification> scheduled;
    int badge = 0;
    LocalNotificationClock clock = nullptr;  // null: the system's
};
static NotificationCentre s_centre;

static int64_t Now() { return s_centre.clock != nullptr ? s_centre.clock() : Timing_GetTime(); }

void LocalNotifications_SetClock(LocalNotificationClock clock) { s_centre.clock = clock; }

void LocalNotifications_Schedule(double seconds, const char* body, const char* data)
{
    LocalNotification notification;
    // A NaN delay fails the comparison and counts as 0, while 1.5 seconds becomes 1500000
    // microseconds.
    double micros = seconds > 0 ? seconds * 1e6 : 0;
    // Beyond about 292,000 years the time saturates.
    notification.fireTime = Now() + (micros < 9.0e18 ? (int64_t)micros : (int64_t)9.0e18);
    notification.body = body != nullptr ? body : "";
    // Keeps a null payload distinct from an empty one, so that delivery can hand the delegate null
    // again.
    notification.hasData = data != nullptr;
    notification.data = data != nullptr ? data : "";
    s_centre.scheduled.push_back(notification);
    s_centre.badge++;
}

int LocalNotifications_Count() { return (int)s_centre.scheduled.size(); }

const LocalNotification* LocalNotifications_Get(int index)
{
    // The pointer goes straight into the vector, so it holds only until the list next changes.
    return index >= 0 && index < (int)s_centre.scheduled.size() ? &s_centre.scheduled[(size_t)index] : nullptr;
}

bool LocalNotifications_Cancel(int index)
{
    if (index < 0 || index >= (int)s_centre.scheduled.size()) return false;
    s_centre.scheduled.erase(s_centre.scheduled.begin() + index);
    return true;
}

int LocalNotifications_BadgeNumber() { return s_centre.badge; }
void LocalNotifications_SetBadgeNumber(int number) { s_centre.badge = number; }

void LocalNotifications_DeliverDue()
{
    if (s_centre.scheduled.empty()) return;
    // Read once for the whole call, so time passing during delivery makes no further entries due.
    int64_t now = Now();
    while (true) {
        int due = -1;
        // The scan restarts after each delivery, so indices stay right even if the delegate
        // changes the list. With times 30, 10, 10 and now 20, index 1 goes first, then the other
        // 10, and 30 stays.
        for (size_t i = 0; i < s_centre.scheduled.size(); i++) {
            if (s_centre.scheduled[i].fireTime > now) continue;
            if (due < 0 || s_centre.scheduled[i].fireTime < s_centre.scheduled[(size_t)due].fireTime) due = (int)i;
        }
        if (due < 0) return;
        // Out of the list before the delegate sees it.
        LocalNotification fired = s_centre.scheduled[(size_t)due];
        s_centre.scheduled.erase(s_centre.scheduled.begin() + due);
        AppDelegate_DidReceiveLocalNotification(fired.body.c_str(), fired.hasData ? fired.data.c_str() : nullptr);
    }
}

void LocalNotifications_Reset()
{
    s_centre.scheduled.clear();
    s_centre.badge = 0;
    s_centre.clock = nullptr;
}
