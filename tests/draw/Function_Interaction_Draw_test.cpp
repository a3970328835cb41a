// The high-score table drawn as text, read back from the screen: rows
// (y2 - y1) / 10 apart, names from x1 in the fixture font's colours, scores
// ending at x2 (the fixture font has no digits: each is its 3-pixel
// stand-in glyph).
#include "draw/Function_Interaction_Draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "draw/Graphics_TextDraw.h"
#include "gfx/TextTestSupport.h"
#include "room/Room.h"
#include "world/HighScore.h"

using namespace texttest;

namespace {

class HighScoreDrawTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        // Places: A 300, B 200, AB 100, then C (the empty places' name) 0.
        HighScore_SetCaption(HIGHSCORE_CAPTION_NOBODY, "C");
        HighScore_Clear();
        HighScore_Add("B", 200);
        HighScore_Add("A", 300);
        HighScore_Add("AB", 100);
    }
    void TearDown() override
    {
        Current_Room = nullptr;
        TextTest::TearDown();
    }

    // A row of the table in the fixture font: the name from x1 and the
    // score's digits ending at x2 (past the screen: not shown).
    static std::string TableRow(const std::string& name, int x1, int digits, int x2)
    {
        std::string row(WIDTH, '.');
        int x = x1;
        for (char c : name) {
            int w = c == 'A' ? 4 : c == 'B' ? 6 : 3;
            for (int i = 0; i < w; i++, x++)
                if (x >= 0 && x < WIDTH) row[x] = c == 'A' ? 'R' : c == 'B' ? 'G' : 'M';
        }
        for (x = x2 - 3 * digits; x < x2; x++)
            if (x >= 0 && x < WIDTH) row[x] = 'Y';
        return row;
    }
};

TEST_F(HighScoreDrawTest, RowsStepDownOrUpFromTheFirstCorner)
{
    const char* names[] = {"A", "B", "AB", "C", "C", "C"};
    const int digits[] = {3, 3, 3, 1, 1, 1};
    struct Case {
        const char* what;
        int y1, y2;
        int firstRow, step;
    };
    const Case cases[] = {
        {"downwards", 0, 90, 0, 9},
        {"downwards, truncated toward zero", 2, 91, 2, 8},    // 89 / 10
        {"upwards, truncated toward zero", 54, -35, 54, -8},  // -89 / 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        BuiltinCall call(F_DrawHighscore, {Real(5), Real(c.y1), Real(90), Real(c.y2)});
        EXPECT_EQ(call.Real(), 0);
        for (int place = 0; place < 6; place++) {
            int y = c.firstRow + place * c.step;
            if (y < 0 || y + 8 > HEIGHT) continue;
            SCOPED_TRACE(place);
            EXPECT_EQ(Row(y, 0, WIDTH), TableRow(names[place], 5, digits[place], 90));
            EXPECT_EQ(Row(y + 7, 0, WIDTH), TableRow(names[place], 5, digits[place], 90));
        }
    }
}

// The action draws the table in the 200 x 200 box around the room's centre:
// in a 200 x 200 room from (0, 0), rows 20 apart.
TEST_F(HighScoreDrawTest, TheActionDrawsAroundTheRoomsCentre)
{
    CRoom room;
    room.width = 200;
    room.height = 200;
    Current_Room = &room;
    Clear();
    BuiltinCall call(F_ActionHighscoreShow, {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0),
                                             Real(0), Real(0), Real(0)});
    EXPECT_EQ(Row(3, 0, WIDTH), TableRow("A", 0, 3, 200));
    EXPECT_EQ(Row(23, 0, WIDTH), TableRow("B", 0, 3, 200));
    EXPECT_EQ(Row(43, 0, WIDTH), TableRow("AB", 0, 3, 200));
    EXPECT_EQ(Row(13, 0, WIDTH), std::string(WIDTH, '.'));
}

}  // namespace
