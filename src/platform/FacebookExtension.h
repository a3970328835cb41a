// The class "FacebookExtension" of this platform, which has no Facebook app:
// it answers as a device on which nobody is logged in. There is never an
// access token or a user id; a login cannot complete, so the status reads
// "FAILED" after one was asked for and "IDLE" before and after a logout;
// no permission is granted and none can be requested (0); dialogs and graph
// requests are dropped. It keeps nothing of what it is given. Main thread
// only.
#pragma once

struct ExtensionClass;

extern const ExtensionClass FacebookExtension_Class;
