/*
 * Checks CSV loading, the conversion of # to line breaks in text, and two small platform helpers.
 * CSV text goes through two stages: reading splits a file into rows and fixes the column count,
 * then parsing hands each field to a callback or stores it in a grid. TempRoots supplies temporary
 * save and bundle folders, so it must outlive the loads in a test. Grids live in a global table
 * and are removed and deleted by the test that made them.
 */
#include "core/Support_Various.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/CDS_Grid.h"
#include "core/DS_Core.h"
#include "core/MemoryManager.h"
#include "TempRoots.h"

namespace {

// What the grid would hold: "<0>" for a cell no field reached.
typedef std::vector<std::vector<std::string>> Cells;

// Receives one parsed field. It does no bounds check, so the parser must stay within the size it
// was given; the text is copied, so the rows can be freed afterwards.
void StoreCell(void* user, int32_t column, int32_t row, const char* field)
{
    (*(Cells*)user)[row][column] = field;
}

// Loads the file the way load_csv does; false when it gives no grid.
bool LoadCells(const char* name, Cells& cells)
{
    CSVRows csv;
    if (!Support_ReadCSVRows(name, &csv)) return false;
    // Every cell starts with the marker, so a field that was never delivered can be told from an
    // empty one.
    cells.assign(csv.rowCount, std::vector<std::string>(csv.columns, "<0>"));
    Support_ParseCSVFields(csv.rows, csv.rowCount, csv.columns, csv.rowCount, StoreCell, &cells);
    Support_FreeCSVRows(&csv);
    return true;
}

TEST(Support_Various, CSVGrids)
{
    TempRoots roots;
    // The first row fixes the width: later rows are cut to it or leave cells unreached. A blank
    // line still delivers one empty field. Text with an embedded zero byte is built with an
    // explicit length, since the plain constructor would stop at that byte.
    struct Case {
        const char* what;
        std::string file;
        Cells expected;
    } cases[] = {
        {"two lines", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"short second row", "a,b,c\n1\n", {{"a", "b", "c"}, {"1", "<0>", "<0>"}}},
        {"long second row", "a\n1,2,3\n", {{"a"}, {"1"}}},
        {"comma inside quotes", "x,\"y,z\"\n", {{"x", "y,z"}}},
        {"doubled quotes", "\"he said \"\"hi\"\"\"\n", {{"he said \"hi\""}}},
        {"last line without end is not read", "a,b\nc,d", {{"a", "b"}}},
        {"CR LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"lone CR", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
        {"LF CR is two line ends", "a,b\n\r1,2\n", {{"a", "b"}, {"", "<0>"}, {"1", "2"}}},
        {"empty fields", ",,\n", {{"", "", ""}}},
        {"blanks kept", " a , b \n", {{" a ", " b "}}},
        {"first row empty", "\nx,y\n", {{""}, {"x"}}},
        {"zero byte ends the text", std::string("a,b\nc,d\n\0e,f\n", 13), {{"a", "b"}, {"c", "d"}}},
        {"bytes, not characters", "\xC3\xA9,\xE2\x82\xAC\n", {{"\xC3\xA9", "\xE2\x82\xAC"}}},
    };
    for (const Case& c : cases) {
        roots.Put("save/t.csv", c.file);
        Cells cells;
        ASSERT_TRUE(LoadCells("t.csv", cells)) << c.what;
        EXPECT_EQ(cells, c.expected) << c.what;
    }

    // None of these has a complete line before the text ends, so no grid can be made.
    const std::string noGrid[] = {"a,b", "", std::string("\0a,b\n", 5)};
    for (const std::string& file : noGrid) {
        roots.Put("save/bad.csv", file);
        Cells cells;
        EXPECT_FALSE(LoadCells("bad.csv", cells)) << "[" << file << "]";
    }
    Cells cells;
    EXPECT_FALSE(LoadCells("missing.csv", cells));

    // This name exists only in the bundle, so the load must look there as well as in the save
    // folder.
    roots.Put("bundle/level.csv", "from,bundle\n");
    ASSERT_TRUE(LoadCells("level.csv", cells));
    EXPECT_EQ(cells, (Cells{{"from", "bundle"}}));
}

TEST(Support_Various, LoadCSVMakesAGridOfStrings)
{
    TempRoots roots;
    roots.Put("save/g.csv", "a,b,c\n1\n,x\n");
    int handle = Support_LoadCSV("g.csv");
    CDS_Grid* grid = g_DSGridTable.Get(handle);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->width, 3);
    EXPECT_EQ(grid->height, 3);
    // An empty field that is present stores an empty string, while a cell missing from a short row
    // keeps its real 0. Row 1 shows the second case and the start of row 2 the first.
    struct Cell {
        int x, y;
        const char* text;  // null: still the real 0
    } cells[] = {{0, 0, "a"}, {2, 0, "c"}, {0, 1, "1"}, {1, 1, nullptr}, {2, 1, nullptr},
                 {0, 2, ""},  {1, 2, "x"}, {2, 2, nullptr}};
    for (const Cell& c : cells) {
        const RValue* cell = grid->Cell(c.x, c.y);
        if (c.text == nullptr) {
            EXPECT_EQ(cell->kind, KIND_REAL) << c.x << "," << c.y;
            EXPECT_EQ(cell->val, 0.0) << c.x << "," << c.y;
        } else {
            ASSERT_EQ(cell->kind, KIND_STRING) << c.x << "," << c.y;
            const char* text = cell->pRefString->text;
            // An empty string may be held as a record with null text, so null is compared as "".
            EXPECT_STREQ(text != nullptr ? text : "", c.text) << c.x << "," << c.y;
        }
    }
    delete g_DSGridTable.Remove(handle);

    roots.Put("save/none.csv", "a,b");
    EXPECT_EQ(Support_LoadCSV("none.csv"), -1);
    EXPECT_EQ(Support_LoadCSV("missing.csv"), -1);

    // The parser takes mutable char pointers, so the rows are local arrays and not string
    // literals.
    char row[] = "p,q";
    char* rows[] = {row};
    EXPECT_EQ(Support_ParseCSVRows(rows, 1, -1), 0);
    int small = DS_Grid_Create(1, 1);
    // Zero rows still count as success and leave the grid as it was; only the bad handle above
    // gives 0.
    EXPECT_EQ(Support_ParseCSVRows(rows, 0, small), 1);
    EXPECT_EQ(g_DSGridTable.Get(small)->Cell(0, 0)->kind, KIND_REAL);
    // The grid is 1 by 1, so "p" is stored and "q" is dropped.
    EXPECT_EQ(Support_ParseCSVRows(rows, 1, small), 1);
    EXPECT_STREQ(g_DSGridTable.Get(small)->Cell(0, 0)->pRefString->text, "p");
    delete g_DSGridTable.Remove(small);
}

TEST(Support_Various, CSVFieldsOutsideTheGridAreDropped)
{
    char row0[] = "a,b,c";
    char row1[] = "d,e,f";
    char* rows[] = {row0, row1};
    Cells cells(1, std::vector<std::string>(2, "<0>"));
    // Two rows of three fields meet limits of two columns and one row. Field c and the whole
    // second row must be dropped, since StoreCell would write outside cells.
    Support_ParseCSVFields(rows, 2, 2, 1, StoreCell, &cells);
    EXPECT_EQ(cells, (Cells{{"a", "b"}}));
    Support_ParseCSVFields(rows, 0, 2, 1, StoreCell, &cells);
}

TEST(Support_Various, HashToNewline)
{
    // The count is in characters after conversion, not bytes: "caf\xC3\xA9#\xE2\x82\xAC" gives 6,
    // and a cut-off sequence at the end counts as one. A backslash directly before # keeps the #
    // and disappears itself, so "\\##" becomes a # and a line break.
    struct Case {
        std::string text;
        std::string expected;
        int count;
    } cases[] = {
        {"Hello#World", "Hello\rWorld", 11},
        {"100\\#", "100#", 4},
        {"#", "\r", 1},
        {"\\##", "#\r", 2},
        {"\\\\#", "\\#", 2},
        {"\\#x", "#x", 2},
        {"", "", 0},
        {"caf\xC3\xA9#\xE2\x82\xAC", "caf\xC3\xA9\r\xE2\x82\xAC", 6},
        {"ab\xE2\x82", "ab\xE2\x82", 3},
    };
    for (const Case& c : cases) {
        // The conversion edits the text in place, so each case works on its own writable,
        // terminated copy.
        std::vector<char> buffer(c.text.begin(), c.text.end());
        buffer.push_back('\0');
        EXPECT_EQ(Text_HashToNewline(buffer.data()), c.count) << c.text;
        EXPECT_EQ(std::string(buffer.data()), c.expected) << c.text;
    }
    EXPECT_EQ(Text_HashToNewline(nullptr), 0);
}

TEST(Support_Various, EnvironmentAndByteSwap)
{
    setenv("LC_SUPPORT_TEST_VARIABLE", "some value", 1);
    char* value = GetEnvironmentVariable("LC_SUPPORT_TEST_VARIABLE");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "some value");
    // The returned string belongs to the caller and goes back through the memory manager.
    MemoryManager_Free(value);
    unsetenv("LC_SUPPORT_TEST_VARIABLE");
    EXPECT_EQ(GetEnvironmentVariable("LC_SUPPORT_TEST_VARIABLE"), nullptr);
    EXPECT_EQ(GetEnvironmentVariable(nullptr), nullptr);
    EXPECT_FALSE(Support_NeedsByteSwap());
}

}  // namespace
