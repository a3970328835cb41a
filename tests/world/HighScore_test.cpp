/*
 * Exercises the ten-place score table: ranking, captions, range checks and loading from memory or
 * from the save area. ScoreFile builds binary score files byte by byte, valid or deliberately
 * damaged, and Names and Scores read the whole table back for comparison. The table is global
 * state, so the fixture resets the runner around each test. Tests that must tell a kept entry from
 * a loaded one call FillTable first.
 */
#include "world/HighScore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/TempRoots.h"
#include "host/Runner_Reset.h"

namespace {

// The file form made by code: header, stored size (default: the real size),
// then raw entries.
struct ScoreFile {
    std::vector<uint8_t> bytes;
    // The zero holds the place of the stored size at bytes 4 to 7 until Finish writes it.
    ScoreFile() { Text("HISC", 4), U32(0); }
    ScoreFile& Text(const char* text, size_t length)
    {
        bytes.insert(bytes.end(), text, text + length);
        return *this;
    }
    ScoreFile& U32(uint32_t value)
    {
        // Lowest byte first: 257 becomes 01 01 00 00.
        for (int i = 0; i < 4; i++) bytes.push_back((uint8_t)(value >> (8 * i)));
        return *this;
    }
    // A name with its length and padding, then the score.
    ScoreFile& Entry(const std::string& name, int32_t score)
    {
        // The length counts the name without its padding. "abc" takes 4 length bytes, 3 letters, 1
        // zero and 4 score bytes, 12 in all. The 8 byte header keeps padding by file offset equal
        // to padding by entry.
        U32((uint32_t)name.size());
        Text(name.data(), name.size());
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        return U32((uint32_t)score);
    }
    std::vector<uint8_t> Finish(int64_t storedSize = -1)
    {
        // A negative argument means the real size. Any other value is stored as given, which lets
        // a test claim more bytes than the file has.
        uint32_t size = storedSize < 0 ? (uint32_t)bytes.size() : (uint32_t)storedSize;
        memcpy(&bytes[4], &size, 4);
        return bytes;
    }
};

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (int place = 1; place <= HIGHSCORE_COUNT; place++) names.push_back(HighScore_Name(place));
    return names;
}

std::vector<int> Scores()
{
    std::vector<int> scores;
    for (int place = 1; place <= HIGHSCORE_COUNT; place++) scores.push_back(HighScore_Value(place));
    return scores;
}

// Scores 100, 90 .. 10 named p1 .. p10.
void FillTable()
{
    HighScore_Reset();
    // Going down from i = 10 adds p1 with 100 first and p10 with 10 last, so each new entry lands
    // just below the one before.
    for (int i = 10; i >= 1; i--) HighScore_Add(("p" + std::to_string(11 - i)).c_str(), i * 10);
}

struct HighScoreTest : ::testing::Test {
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }
};

TEST_F(HighScoreTest, ResetAndCaptions)
{
    EXPECT_EQ(Names(), std::vector<std::string>(10, "<nobody>"));
    EXPECT_EQ(Scores(), std::vector<int>(10, 0));
    EXPECT_STREQ(HighScore_GetCaption(HIGHSCORE_CAPTION_FONT), "Times New Roman");
    EXPECT_STREQ(HighScore_GetCaption(HIGHSCORE_CAPTION_TITLE), "Top Ten Players");
    EXPECT_STREQ(HighScore_GetCaption(HIGHSCORE_CAPTION_ESCAPE), "press <Escape> to close");
    // Clear fills the names from the current caption, so the change shows only after the call
    // below.
    HighScore_SetCaption(HIGHSCORE_CAPTION_NOBODY, "-");
    HighScore_Clear();
    EXPECT_EQ(Names(), std::vector<std::string>(10, "-"));
}

TEST_F(HighScoreTest, AddingRanksBelowEqualScores)
{
    FillTable();
    EXPECT_EQ(Scores(), (std::vector<int>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10}));
    // The last added place counts from 0, while HighScore_Name and HighScore_Value count from 1.
    EXPECT_EQ(HighScore_LastAddedPlace(), 9);

    HighScore_Add("tie", 10);  // equals the 10th: nothing changes
    EXPECT_EQ(Names().back(), "p10");
    EXPECT_EQ(HighScore_LastAddedPlace(), 9);

    // p6 also has 50 and came first, so the new entry goes below it at index 6 and p10 drops out.
    HighScore_Add("mid", 50);
    EXPECT_EQ(HighScore_LastAddedPlace(), 6);
    EXPECT_EQ(Names(), (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5", "p6", "mid", "p7", "p8", "p9"}));

    // Everything moves down one place and p9 with its 20 falls off the end.
    HighScore_Add("top", 1000);
    EXPECT_EQ(HighScore_LastAddedPlace(), 0);
    EXPECT_EQ(Scores(), (std::vector<int>{1000, 100, 90, 80, 70, 60, 50, 50, 40, 30}));
    EXPECT_TRUE(HighScore_Changed());
}

TEST_F(HighScoreTest, PlacesOutsideTheTableAreIgnored)
{
    FillTable();
    // The table is full here, so a 0 or an empty name cannot come from an unused place.
    for (int place : {0, -1, 11, 1 << 30}) {
        EXPECT_EQ(HighScore_Value(place), 0) << place;
        EXPECT_STREQ(HighScore_Name(place), "") << place;
    }
}

TEST_F(HighScoreTest, LoadsAValidFile)
{
    FillTable();
    ScoreFile file;
    // Name lengths 3, 0 and 4 need 1, 0 and 0 padding bytes; the loop below adds lengths 1 to 7,
    // which covers each padding size from 0 to 3.
    file.Entry("abc", 500).Entry("", 400).Entry("abcd", 300);
    for (int i = 0; i < 7; i++) file.Entry("x" + std::string(i, 'y'), 200 - i);
    std::vector<uint8_t> bytes = file.Finish();
    ASSERT_TRUE(HighScore_LoadFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(Scores(), (std::vector<int>{500, 400, 300, 200, 199, 198, 197, 196, 195, 194}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"abc", "", "abcd", "x", "xy", "xyy", "xyyy", "xyyyy", "xyyyyy",
                                                 "xyyyyyy"}));
    // FillTable left the changed flag set; a successful load clears it.
    EXPECT_FALSE(HighScore_Changed());
}

TEST_F(HighScoreTest, ForeignOrShortFilesAreNotUsed)
{
    std::vector<uint8_t> valid = ScoreFile().Entry("a", 5).Finish();
    std::vector<uint8_t> foreign = valid;
    foreign[0] = 'X';
    // In order: no data, a header without its size, a wrong first letter, a stored size one above
    // the real one, and the largest stored size.
    std::vector<std::vector<uint8_t>> files = {
        {}, {'H', 'I', 'S', 'C'}, foreign, ScoreFile().Entry("a", 5).Finish(valid.size() + 1),
        ScoreFile().Finish(0xFFFFFFFF),
    };
    for (const std::vector<uint8_t>& bytes : files) {
        FillTable();
        EXPECT_FALSE(HighScore_LoadFromMemory(bytes.data(), bytes.size())) << bytes.size();
        // A refused file leaves both the table and its changed flag as they were.
        EXPECT_EQ(Scores()[0], 100) << bytes.size();
        EXPECT_TRUE(HighScore_Changed());
    }
    EXPECT_FALSE(HighScore_LoadFromMemory(nullptr, 0));
}

TEST_F(HighScoreTest, ReadingStopsAtABadLengthOrTheEndOfTheData)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> names;
        std::vector<int> scores;
    };
    ScoreFile cutFile;
    cutFile.Entry("first", 1).Entry("second", 2);
    // The full file has 40 bytes and 30 remain: the second entry keeps its length of 6 but only 2
    // letters. Finish then stores 30, so the size check passes and the entry reader meets the cut.
    cutFile.bytes.resize(cutFile.bytes.size() - 10);  // into the second name
    std::vector<uint8_t> cut = cutFile.Finish();
    std::vector<uint8_t> noScore = ScoreFile().Entry("first", 1).U32(3).Text("abc", 3).Finish();
    // Name and score are stored one after the other, so a stop between them leaves a mixed entry:
    // a bad or cut name becomes empty beside the old score 90, and a whole name without a score
    // also keeps 90. Later places are not touched. 256 is the longest accepted name.
    const Case cases[] = {
        {"length above 256", ScoreFile().Entry("first", 1).U32(257).Entry("ignored", 9).Finish(),
         {"first", "", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10"},
         {1, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
        {"name of 256 bytes", ScoreFile().Entry(std::string(256, 'n'), 7).Finish(),
         {std::string(256, 'n'), "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10"},
         {7, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
        {"name cut short", cut, {"first", "", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10"},
         {1, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
        {"padding and score missing", noScore, {"first", "abc", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10"},
         {1, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
        {"no entries", ScoreFile().Finish(), {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10"},
         {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
    };
    for (const Case& c : cases) {
        FillTable();
        // A load that stops early still counts as a success.
        EXPECT_TRUE(HighScore_LoadFromMemory(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(Names(), c.names) << c.what;
        EXPECT_EQ(Scores(), c.scores) << c.what;
    }
}

TEST_F(HighScoreTest, LoadReadsTheSaveArea)
{
    TempRoots roots;
    FillTable();
    HighScore_Load();  // no file: the table stays
    EXPECT_EQ(Scores()[0], 100);
    std::vector<uint8_t> bytes = ScoreFile().Entry("saved", 12345).Finish();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the load below.
    std::ofstream(roots.save + "hiscore.dat", std::ios::binary).write((const char*)bytes.data(), bytes.size());
    HighScore_Load();
    EXPECT_EQ(HighScore_Value(1), 12345);
    EXPECT_STREQ(HighScore_Name(1), "saved");
}

}  // namespace
