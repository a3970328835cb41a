/*
 * Checks an ini store that parses text into sections and keys, answers reads with a caller's
 * default, and writes itself back as text. Opening a file takes the save copy before the bundle
 * copy, while a flush writes only to the save area and only when the dirty flag is set. The tests
 * follow that path from parsing rules through edits and deletes to flushes that succeed or fail.
 * Those touching files first create a TempRoots, which supplies the folders that the names resolve
 * against.
 */
#include "core/IniFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempRoots.h"
#include "core/MemoryManager.h"
#include "core/Platform.h"

namespace {

// Passed as the default on reads, so a key that is absent can be told from one whose value is
// empty.
const char* kMissing = "<missing>";

// Flush hands over a text block that the caller must free, so it is copied into a string first.
// The flush may also write the file and clear dirty.
std::string Flushed(IniFile& ini)
{
    char* text = ini.Flush();
    std::string result = text;
    MemoryManager_Free(text);
    return result;
}

TEST(IniFile, ParseRules)
{
    // Missing and empty are different results here: "k=" at the very end of the text gives an
    // empty value, while "k=" followed by blanks or a comment stores no key. Quotes protect ; and
    // # inside a value, yet trailing blanks are cut even within them. An unclosed header stops the
    // parse but keeps what came before it.
    struct Case {
        const char* what;
        const char* text;
        const char* section;
        const char* key;
        const char* expected;  // kMissing when the key must not be found
    } cases[] = {
        {"key before any section", "k=v\n[s]\na=1\n", "s", "k", kMissing},
        {"plain value", "[s]\na=1\n", "s", "a", "1"},
        {"inline comment", "[s]\nx=5 ;note\n", "s", "x", "5"},
        {"hash comment", "[s]\nx=5#note\n", "s", "x", "5"},
        {"quoted keeps ;", "[s]\nx=\"5;6\"\n", "s", "x", "5;6"},
        {"single quotes", "[s]\nx='it is'\n", "s", "x", "it is"},
        {"name blank cut", "[s]\nk =v\n", "s", "k", "v"},
        {"blanks only drop the key", "[s]\nk=   \nnext=1\n", "s", "k", kMissing},
        {"next line after dropped key", "[s]\nk=   \nnext=1\n", "s", "next", "1"},
        {"comment after = drops", "[s]\nk= ;c\n", "s", "k", kMissing},
        {"trailing blanks cut", "[s]\nv=abc \t\n", "s", "v", "abc"},
        {"trailing blanks cut in quotes", "[s]\nv=\"abc  \"\n", "s", "v", "abc"},
        {"quote inside a quoted value", "[s]\nv=\"he said \"hi\"\"\r\n", "s", "v", "he said \"hi\""},
        {"comment after quoted value", "[s]\nv=\"abc\" ; tail\n", "s", "v", "abc"},
        {"unclosed quote", "[s]\nv=\"open\nw=2\n", "s", "v", "open"},
        {"CR LF lines", "[s]\r\n# note\r\na=1\r\nb=2\r\n", "s", "b", "2"},
        {"last line without end", "[s]\nk=v", "s", "k", "v"},
        {"= at the very end", "[s]\nk=", "s", "k", ""},
        {"empty name", "[s]\n=v\n", "s", "", "v"},
        {"blanks in brackets kept", "[ s ]\na=1\n", " s ", "a", "1"},
        {"text after ] joins the key", "[s]x=1\n", "s", "x", "1"},
        {"header without ] ends parsing", "[s]\na=1\n[t\nb=2\n", "s", "a", "1"},
        {"key without = dropped", "[s]\nnovalue\n", "s", "novalue", kMissing},
        {"byte-order mark", "\xEF\xBB\xBF[s]\na=1\n", "s", "a", "1"},
        {"later duplicate found first", "[s]\na=1\n[s]\na=2\n", "s", "a", "2"},
        {"names are case-sensitive", "[s]\nA=1\n", "s", "a", kMissing},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.OpenFromString(c.text);
        EXPECT_STREQ(ini.ReadString(c.section, c.key, kMissing), c.expected) << c.what;
        // The source text is already gone after a read, so lookups work from the parsed sections
        // alone.
        EXPECT_EQ(ini.text, nullptr) << c.what;
    }
}

TEST(IniFile, ReadInt)
{
    IniFile ini;
    // Leading blanks are skipped and digits read up to the first other character, so "  -7x" gives
    // -7. A value without digits gives 0, not the default 13, which is kept for absent keys, and
    // 99999999999 is held at INT_MAX.
    ini.OpenFromString("[n]\na=42\nb=  -7x\nc=abc\nd=99999999999\n");
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"a", 42}, {"b", -7}, {"c", 0}, {"d", INT_MAX}, {"missing", 13}};
    for (const Case& c : cases) EXPECT_EQ(ini.ReadInt("n", c.key, 13), c.expected) << c.key;
}

TEST(IniFile, FlushTextAndOrder)
{
    IniFile ini;
    ini.OpenFromString("");
    // New sections and new keys go to the front: B is written after A but comes out before it, and
    // j comes out before k. Rewriting k changes its value in place without moving it, and a null
    // value is stored as an empty one.
    EXPECT_EQ(ini.WriteString("A", "k", "1"), 1);
    EXPECT_EQ(ini.WriteString("B", "k", "2"), 1);
    EXPECT_EQ(ini.WriteString("A", "j", nullptr), 1);
    EXPECT_EQ(ini.WriteString("A", "k", "3"), 1);
    EXPECT_EQ(Flushed(ini), "[B]\r\nk=\"2\"\r\n[A]\r\nj=\"\"\r\nk=\"3\"\r\n");

    // Loading reverses sections and keys.
    IniFile loaded;
    loaded.OpenFromString("[one]\na=1\nb=2\n[two]\nc=3\n");
    EXPECT_EQ(Flushed(loaded), "[two]\r\nc=\"3\"\r\n[one]\r\nb=\"2\"\r\na=\"1\"\r\n");
}

TEST(IniFile, WritesAndDeletes)
{
    IniFile ini;
    ini.OpenFromString("[s]\na=1\nb=2\n[t]\nc=3\n");
    EXPECT_EQ(ini.dirty, 0);
    EXPECT_EQ(ini.WriteString(nullptr, "k", "v"), 0);
    EXPECT_EQ(ini.WriteString("s", nullptr, "v"), 0);
    EXPECT_EQ(ini.dirty, 1) << "set even by a refused write";
    // Keys are added at the front during loading, so b, the later line, heads the list; the
    // refused writes added nothing ahead of it.
    EXPECT_EQ(ini.FindSection("s")->keys->name, std::string("b"));

    EXPECT_EQ(ini.DeleteKey("s", "a"), 1);
    // Deletes return 1 only if something was removed, so repeating one, or naming an unknown
    // section, gives 0.
    EXPECT_EQ(ini.DeleteKey("s", "a"), 0);
    EXPECT_EQ(ini.DeleteKey("nothing", "a"), 0);
    EXPECT_STREQ(ini.ReadString("s", "b", kMissing), "2");
    EXPECT_EQ(ini.DeleteSection("t"), 1);
    EXPECT_EQ(ini.DeleteSection("t"), 0);
    EXPECT_EQ(ini.FindSection("t"), nullptr);
    EXPECT_EQ(Flushed(ini), "[s]\r\nb=\"2\"\r\n");
}

TEST(IniFile, FilesComeFromSaveThenBundleAndGoToSave)
{
    TempRoots roots;
    roots.Put("bundle/options.ini", "[iOS]\nNewDebugger=1\n");
    roots.Put("bundle/game.ini", "[g]\nv=bundle\n");
    roots.Put("save/game.ini", "[g]\nv=save\n");

    IniFile ini;
    ini.OpenFile("game.ini", 0);
    // Both roots hold game.ini, and the save copy wins.
    EXPECT_STREQ(ini.ReadString("g", "v", kMissing), "save");

    ini.OpenFile("options.ini", 0);
    EXPECT_EQ(ini.ReadInt("iOS", "NewDebugger", 0), 1);
    ini.WriteString("iOS", "NewDebugger", "0");
    // The file was read from the bundle, but the changed text goes to the save area and the bundle
    // copy stays byte for byte the same. The returned text is not needed here but still has to be
    // freed.
    MemoryManager_Free(ini.Flush());
    EXPECT_EQ(ini.dirty, 0);
    EXPECT_EQ(roots.Get("save/options.ini"), "[iOS]\r\nNewDebugger=\"0\"\r\n");
    EXPECT_EQ(roots.Get("bundle/options.ini"), "[iOS]\nNewDebugger=1\n");

    // A clean ini writes nothing; an ini from a string never does.
    ini.OpenFile("clean.ini", 0);
    MemoryManager_Free(ini.Flush());
    EXPECT_FALSE(roots.Has("save/clean.ini"));
    IniFile fromString;
    fromString.OpenFromString("[a]\nb=c\n");
    fromString.WriteString("a", "d", "e");
    MemoryManager_Free(fromString.Flush());
    // The flag is cleared even though an ini opened from a string has no file to write.
    EXPECT_EQ(fromString.dirty, 0);

    IniFile missing;
    missing.OpenFile("nothing.ini", 0);
    // A file that cannot be found leaves an empty ini: reads fall back to the default and Parse,
    // with no text to work on, returns 0.
    EXPECT_EQ(missing.sections, nullptr);
    EXPECT_STREQ(missing.ReadString("a", "b", kMissing), kMissing);
    EXPECT_EQ(missing.Parse(), 0);
}

TEST(IniFile, QuotedValuesSurviveARoundTrip)
{
    TempRoots roots;
    const char* values[] = {"he said \"hi\"", "\"", "a\"b\"c", "semi;colon #hash", "'single'"};
    IniFile ini;
    ini.OpenFile("round.ini", 0);
    // Each value serves as its own key name too, so quotes, ; and # must come back intact on both
    // sides of the equals sign.
    for (const char* value : values) ini.WriteString("q", value, value);
    MemoryManager_Free(ini.Flush());

    IniFile again;
    again.OpenFile("round.ini", 0);
    for (const char* value : values) EXPECT_STREQ(again.ReadString("q", value, kMissing), value);
}

TEST(IniFile, SystemCommandFlushes)
{
    TempRoots roots;
    IniFile ini;
    ini.OpenFile("cmd.ini", 0);
    ini.WriteString("s", "k", "v");
    // Writes to this section are taken as commands: they return 1 but are not stored. Only
    // INI_FILE_FLUSH with the value NOW reaches the disk, so the first two leave no file behind.
    EXPECT_EQ(ini.WriteString("SYSTEM_COMMAND", "OTHER", "NOW"), 1);
    EXPECT_EQ(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "LATER"), 1);
    EXPECT_FALSE(roots.Has("save/cmd.ini"));
    EXPECT_EQ(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"), 1);
    EXPECT_EQ(roots.Get("save/cmd.ini"), "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
}

TEST(IniFile, FailedFlushKeepsDirty)
{
    // With /dev as the root, the names full and null reach the devices that refuse and accept
    // every write.
    TempRoots roots("/dev");
    IniFile full;
    full.OpenFile("full", 0);
    full.WriteString("s", "k", "v");
    MemoryManager_Free(full.Flush());
    // The flag stays set after a failed write, so a later flush still has changes to save.
    EXPECT_EQ(full.dirty, 1);

    IniFile sink;
    sink.OpenFile("null", 0);
    sink.WriteString("s", "k", "v");
    MemoryManager_Free(sink.Flush());
    EXPECT_EQ(sink.dirty, 0);
}

std::vector<std::string> g_logged;
void Capture(const char* text) { g_logged.push_back(text); }

TEST(IniFile, OpenWithLogShowsTheText)
{
    TempRoots roots;
    roots.Put("bundle/options.ini", "[iOS]\ndebugIP=1.2.3.4:99\n");
    g_logged.clear();
    // The earlier sink is put back before the assertions, because a failing ASSERT_EQ leaves the
    // test at once and would otherwise leave Capture installed for later tests.
    PlatformLogSink previous = Platform_SetLogSink(Capture);
    IniFile ini;
    ini.OpenFile("options.ini", 1);
    // An absent file logs nothing, hence the single entry below. Opening it also drops the
    // sections of options.ini, so debugIP is no longer found.
    ini.OpenFile("absent.ini", 1);
    Platform_SetLogSink(previous);
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged[0], "options.ini file contents: [iOS]\ndebugIP=1.2.3.4:99\n");
    EXPECT_STREQ(ini.ReadString("iOS", "debugIP", kMissing), kMissing);
}

}  // namespace
