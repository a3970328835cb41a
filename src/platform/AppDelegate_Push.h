// The application delegate's notification side: push registration after the
// game file was read, and the notifications the platform delivers while the
// game runs, queued as push events (Push.h). Linux has no remote push
// service: registration always fails, and the game hears that as a failed
// registration event. Main thread only.
#pragma once

// Reads "EnablePushNotification" from the app settings; when it is set,
// turns push on and registers for remote notifications.
void SetupPushNotifcations();

// A local notification received while running: queued as a local push event
// with its data (null: no data), and the badge cleared.
void AppDelegate_DidReceiveLocalNotification(const char* body, const char* data);

// A registration for remote notifications failed with the error's description.
void AppDelegate_DidFailToRegisterForRemoteNotifications(const char* error);

// The error text a registration gets here.
extern const char PUSH_REGISTRATION_UNSUPPORTED[];
