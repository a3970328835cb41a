// Games from the writer run through the runner's start and frames, drawn on
// the offscreen screen: the loader fixture with the start-up's hooks
// installed and the drawing state reset after each test, and the screen
// read back.
#pragma once

#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "host/Frame.h"
#include "host/StartUp.h"
#include "load/LoaderTestSupport.h"
#include "world/RoomStartEnd.h"
#include "world/Run.h"
#include "world/Variable_BuiltIn.h"

namespace drawtest {

class GameDrawTest : public loadertest::LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        StartUp_InstallHooks();
        FormHooks.registerBuiltins = loadertest::RegisterOnce;
    }

    void TearDown() override
    {
        EndGame();
        LoaderTest::TearDown();
        HeadlessGL_BindScreen();
    }

    // Loads the game with its one room and starts it.
    void Start(gamebuild::GameFile& file, const gamebuild::FileRoom& room)
    {
        file.rooms = {room};
        file.header.roomOrder = {0};
        file.header.lastInstanceId = 100100;
        BuiltinVariables_Init();
        ASSERT_EQ(Load(file), 0) << LineStarting("Damaged");
        Run_Start();
    }

    // A pixel of the screen, row 0 at the top.
    static uint32_t Pixel(int x, int y)
    {
        HeadlessGL_BindScreen();
        return GLTest_ScreenPixel(x, y);
    }
};

}  // namespace drawtest
