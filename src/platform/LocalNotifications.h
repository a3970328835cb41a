// The notification centre of this platform: local notifications scheduled
// while the game runs, kept in scheduling order until they fire or are
// cancelled, and delivered once each at their time on the runner's clock
// (Timing_GetTime; tests install their own) to the application delegate as a
// notification received while running. The badge number counts the
// scheduled ones since it was last cleared. Nothing survives the process:
// this platform has no service that shows notifications to the user when
// the game is not running. Game thread only.
#pragma once

#include <cstdint>
#include <string>

struct LocalNotification {
    int64_t fireTime;  // microseconds on the clock
    std::string body;
    bool hasData;
    std::string data;  // the payload under "ntf_data"
};

// Microseconds; null puts back the runner's clock.
typedef int64_t (*LocalNotificationClock)();
void LocalNotifications_SetClock(LocalNotificationClock clock);

// Fires seconds from now (0 or less: now); data may be null. The badge
// number goes up by one.
void LocalNotifications_Schedule(double seconds, const char* body, const char* data);
int LocalNotifications_Count();
// The scheduled notification at index, or null outside the list.
const LocalNotification* LocalNotifications_Get(int index);
// False outside the list.
bool LocalNotifications_Cancel(int index);
int LocalNotifications_BadgeNumber();
void LocalNotifications_SetBadgeNumber(int number);

// Each notification whose time has come leaves the list and reaches the
// delegate, earliest first (scheduling order among equal times). Once a step.
void LocalNotifications_DeliverDue();

void LocalNotifications_Reset();
