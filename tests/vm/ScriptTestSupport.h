// Fills the script table with scripts of the given names for tests that only
// look scripts up (no code runs); the table is emptied when it goes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamebuild/GameImage.h"
#include "vm/Script.h"

namespace scripttest {

class ScriptNames {
public:
    explicit ScriptNames(const std::vector<std::string>& names = {}) { Set(names); }
    ~ScriptNames()
    {
        Script_Free();
        gamebuild::GameImage::Uninstall();
    }
    void Set(const std::vector<std::string>& names)
    {
        image_ = gamebuild::GameImage();
        for (const std::string& name : names) image_.AddScript(name, 0);
        image_.Install();
        const std::vector<uint32_t>& chunk = image_.ScriptChunk();
        EXPECT_TRUE(Script_Load((const uint8_t*)chunk.data(), chunk.size() * 4));
    }

private:
    gamebuild::GameImage image_;
};

}  // namespace scripttest
