/*
 * Loads game files with and without languages and checks the language names, the text tables and
 * the current language, which starts at index 0.
 */
#include "data/Language.h"

#include "load/LoaderTestSupport.h"

using namespace loadertest;
using gamebuild::GameFile;

namespace {

class LanguageTest : public LoaderTest {};

TEST_F(LanguageTest, TablesHoldTheNamesAndOneTextPerLanguage)
{
    GameFile file;
    file.languages = {"en", "de"};
    file.languageEntries = {{"hello", "note", {"Hello", "Hallo"}}, {"bye", "", {"Bye", "Tschuess"}}};
    ASSERT_EQ(Load(file), 0);
    ASSERT_EQ(Language_Count, 2);
    ASSERT_EQ(Language_EntryCount, 2);
    EXPECT_STREQ(Language_Names[1], "de");
    EXPECT_STREQ(Language_Entries[1].texts[1], "Tschuess");
    EXPECT_STREQ(Language_Entries[0].second, "note");
    EXPECT_EQ(Language_Current, 0);
}

// Without a language an entry has no text to hold, so it is not counted, and the current index is
// -1 for none.
TEST_F(LanguageTest, NoLanguagesGiveEmptyTables)
{
    GameFile file;
    file.languageEntries = {{"hello", "", {}}};
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(Language_Count, 0);
    EXPECT_EQ(Language_EntryCount, 0);
    EXPECT_EQ(Language_Current, -1);
}

}  // namespace
