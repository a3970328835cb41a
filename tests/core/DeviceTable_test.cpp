#include "core/DeviceTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct DeviceTableTest : ::testing::Test {
    std::string savedSetting;
    bool hadSetting = false;

    void SetUp() override
    {
        const char* setting = getenv("LOOMCRAFT_DEVICE_MODEL");
        hadSetting = setting != nullptr;
        if (hadSetting) savedSetting = setting;
        unsetenv("LOOMCRAFT_DEVICE_MODEL");
        DeviceTable_SetModel(nullptr);
        DeviceType = 1;
    }
    void TearDown() override
    {
        if (hadSetting) {
            setenv("LOOMCRAFT_DEVICE_MODEL", savedSetting.c_str(), 1);
        } else {
            unsetenv("LOOMCRAFT_DEVICE_MODEL");
        }
        DeviceTable_SetModel(nullptr);
        DeviceType = 1;
    }
};

// Models of every group of the table, the repeated row, and names that are
// near a model but not one (the whole text must match).
TEST_F(DeviceTableTest, ModelsGiveTheirDeviceCodeAndDpi)
{
    struct Case {
        const char* model;
        bool found;
        int code;
        float dpi;
    };
    const Case cases[] = {
        {"iPhone1,1", true, 0, 163},  {"iPhone4,1", true, 1, 326},  {"iPhone6,2", true, 4, 326},
        {"iPhone7,2", true, 5, 401},  {"iPhone7,1", true, 6, 401},  {"iPhone8,2", true, 8, 401},
        {"iPhone8,1", true, 7, 401},  {"iPod3,1", true, 0, 163},    {"iPod5,1", true, 1, 326},
        {"iPad1,1", true, 2, 132},    {"iPad2,4", true, 2, 132},    {"iPad3,6", true, 3, 264},
        {"iPad4,3", true, 3, 264},    {"iPad5,2", true, 3, 326},    {"iPad6,8", true, 3, 264},
        {"iPad2,5", true, 2, 163},    {"iPad4,9", true, 3, 264},    {"AppleTV5,3", true, 2, 163},
        {"i386", true, 9, 163},       {"x86_64", true, 9, 163},
        // Not in the table: code 1, and the dpi of the odd device type 1.
        {"iPad2", false, 1, 326},     {"ipad2,5", false, 1, 326},   {"iPad2,5 ", false, 1, 326},
        {"aarch64", false, 1, 326},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        DeviceTable_SetModel(c.model);
        const DeviceTableRow* row = DeviceTable_Find();
        EXPECT_EQ(row != nullptr, c.found);
        if (row != nullptr) {
            EXPECT_STREQ(row->model, c.model);
        }
        EXPECT_EQ(DeviceTable_GetDeviceCode(), c.code);
        EXPECT_EQ(Device_GetDPIX(), c.dpi);
        EXPECT_EQ(Device_GetDPIY(), c.dpi);
    }
}

// Without a row the dpi follows the kept device type: odd 326, even 163.
TEST_F(DeviceTableTest, AnUnlistedModelTakesItsDpiFromTheDeviceType)
{
    DeviceTable_SetModel("Unlisted9,9");
    const struct {
        int type;
        float dpi;
    } cases[] = {{0, 163}, {1, 326}, {2, 163}, {3, 326}, {9, 326}};
    for (const auto& c : cases) {
        DeviceType = c.type;
        EXPECT_EQ(Device_GetDPIX(), c.dpi) << c.type;
    }
}

// The environment names the model; unset or empty means the desktop-like
// default.
TEST_F(DeviceTableTest, TheEnvironmentSettingChoosesTheModel)
{
    EXPECT_STREQ(DeviceTable_Model(), "x86_64");
    EXPECT_EQ(DeviceTable_GetDeviceCode(), 9);
    setenv("LOOMCRAFT_DEVICE_MODEL", "iPad2,5", 1);
    EXPECT_STREQ(DeviceTable_Model(), "iPad2,5");
    EXPECT_EQ(DeviceTable_GetDeviceCode(), 2);
    setenv("LOOMCRAFT_DEVICE_MODEL", "", 1);
    EXPECT_STREQ(DeviceTable_Model(), "x86_64");
    DeviceTable_SetModel("iPhone7,1");  // the override wins
    setenv("LOOMCRAFT_DEVICE_MODEL", "iPad2,5", 1);
    EXPECT_EQ(DeviceTable_GetDeviceCode(), 6);
}

}  // namespace
