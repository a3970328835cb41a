// The notification centre: see the header.
#include "host/LocalNotifications.h"

#include <vector>

#include "core/Timing.h"
#include "host/AppDelegate_Push.h"

// Keeps scheduled notifications in memory and hands each to the application delegate once its time
// has come. Scheduling turns a delay into an absolute time on the current clock, and the delivery
// call compares those times with the same clock. The badge number goes up with each scheduling;
// delivering or cancelling does not lower it.
static std::vector<LocalNotification> g_scheduled;
static int g_badge = 0;
static LocalNotificationClock g_clock = nullptr;

// A replacement clock must count microseconds, because delays are added to it in that unit.
static int64_t Now() { return g_clock != nullptr ? g_clock() : Timing_GetTime(); }

void LocalNotifications_SetClock(LocalNotificationClock clock) { g_clock = clock; }

void LocalNotifications_Schedule(double seconds, const char* body, const char* data)
{
    LocalNotification notification;
    // A zero or negative delay is due at once; 1.5 seconds becomes 1500000.
    double micros = seconds > 0 ? seconds * 1e6 : 0;
    // Beyond about 292,000 years the time saturates.
    notification.fireTime = Now() + (micros < 9.0e18 ? (int64_t)micros : (int64_t)9.0e18);
    notification.body = body != nullptr ? body : "";
    // Keeps null data apart from empty data, so that delivery can pass null again.
    notification.hasData = data != nullptr;
    notification.data = data != nullptr ? data : "";
    g_scheduled.push_back(notification);
    g_badge++;
}

int LocalNotifications_Count() { return (int)g_scheduled.size(); }

const LocalNotification* LocalNotifications_Get(int index)
{
    return index >= 0 && index < (int)g_scheduled.size() ? &g_scheduled[(size_t)index] : nullptr;
}

bool LocalNotifications_Cancel(int index)
{
    if (index < 0 || index >= (int)g_scheduled.size()) return false;
    // Later entries move down one index, and pointers from LocalNotifications_Get no longer hold.
    g_scheduled.erase(g_scheduled.begin() + index);
    return true;
}

int LocalNotifications_BadgeNumber() { return g_badge; }
void LocalNotifications_SetBadgeNumber(int number) { g_badge = number; }

void LocalNotifications_DeliverDue()
{
    if (g_scheduled.empty()) return;
    // Read once, so the whole pass works to one cut-off time.
    int64_t now = Now();
    while (true) {
        // The search starts afresh after each delivery, so its index stays valid even if the
        // delegate changes the list.
        int due = -1;
        for (size_t i = 0; i < g_scheduled.size(); i++) {
            if (g_scheduled[i].fireTime > now) continue;
            // The earliest goes first; the strict comparison keeps list order among equal times.
            if (due < 0 || g_scheduled[i].fireTime < g_scheduled[(size_t)due].fireTime) due = (int)i;
        }
        if (due < 0) return;
        // Out of the list before the delegate sees it.
        LocalNotification fired = g_scheduled[(size_t)due];
        g_scheduled.erase(g_scheduled.begin() + due);
        AppDelegate_DidReceiveLocalNotification(fired.body.c_str(), fired.hasData ? fired.data.c_str() : nullptr);
    }
}

void LocalNotifications_Reset()
{
    g_scheduled.clear();
    g_badge = 0;
    g_clock = nullptr;
}
