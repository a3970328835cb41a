// Internet availability from the routes the system has: the probe address
// is pointed at loopback, which always has one, and at texts that are no
// address, which never reach the network.
#include "platform/NetAvailability.h"

#include <gtest/gtest.h>

namespace {

TEST(NetAvailabilityTest, AnAddressWithARouteIsReachableAndNoAddressIsNot)
{
    struct Case {
        const char* probe;
        bool available;
    } cases[] = {
        {"127.0.0.1", true}, {"", false}, {"256.1.1.1", false}, {"example.com", false},
    };
    for (const Case& c : cases) {
        NetAvailability_SetProbeAddress(c.probe);
        EXPECT_EQ(NetAvailability_IsInternetAvailable(), c.available) << c.probe;
    }
    NetAvailability_SetProbeAddress(nullptr);
}

}  // namespace
