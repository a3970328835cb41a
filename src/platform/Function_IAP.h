// The in-app purchase built-ins (iap_*): registration and bodies over the
// tables and requests of IAP.h. Game thread only.
#pragma once

// Creates the store mutex and registers the family (flag 0) in its order.
void InitIAPFunctions();
