#include "world/CInstance.h"

#include <gtest/gtest.h>

namespace {

TEST(InstanceIdMap, AddFindReplaceAndRemove)
{
    CInstance a(0, 0, 100001, 0, false);
    CInstance b(0, 0, 100001 + 512, 0, false);  // same bucket
    CInstance again(0, 0, 100001, 0, false);
    InstanceIdMap_Add(&a);
    InstanceIdMap_Add(&b);
    EXPECT_EQ(InstanceIdMap_Find(100001), &a);
    EXPECT_EQ(InstanceIdMap_Find(100001 + 512), &b);
    InstanceIdMap_Add(&again);
    EXPECT_EQ(InstanceIdMap_Find(100001), &again);
    InstanceIdMap_Remove(100001);
    EXPECT_EQ(InstanceIdMap_Find(100001), nullptr);
    EXPECT_EQ(InstanceIdMap_Find(100001 + 512), &b);
    InstanceIdMap_Remove(100001 + 512);
    InstanceIdMap_Remove(424242);
    EXPECT_EQ(InstanceIdMap_Find(100001 + 512), nullptr);
}

}  // namespace
