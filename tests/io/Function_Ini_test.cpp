/*
 * Drives the INI built-ins the way a script call would, checking their results, their error texts
 * and the files they leave behind. No call passes a handle: an open sets the current INI, and the
 * reads, writes, deletes and the close that follow act on it, so their order matters. Changes stay
 * in memory until a close or the next open writes them to the save area.
 */
#include "io/Function_Ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/IniFile.h"
#include "core/TempRoots.h"
#include "core/ValueTestSupport.h"
#include "host/Runner_Reset.h"

namespace {

// The first test ends with its INI still open and the next one needs none open, hence a reset on
// both sides of each test.
struct IniBuiltinsTest : ::testing::Test {
    ErrorCapture quiet;

    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }
    static std::string Last()
    {
        // Building a std::string from a null pointer is undefined, so no error becomes "(none)",
        // which tests can compare.
        const char* text = Error_GetLastMessage();
        return text != nullptr ? text : "(none)";
    }
    static std::string Read(const char* section, const char* key, RValue defaultValue)
    {
        BuiltinCall call(F_IniReadString, {Str(section), Str(key), defaultValue});
        return call.Text();
    }
};

TEST_F(IniBuiltinsTest, ReadsGiveTheValueOrTheDefaultAsText)
{
    BuiltinCall open(F_IniOpenFromString, {Str("[s]\nk=v\nn=2.5\n")});
    EXPECT_EQ(Read("s", "k", Real(0)), "v");
    EXPECT_EQ(Read("s", "missing", Real(5)), "5");
    // A real default comes back as text: whole numbers without decimals (5 gives "5"), fractions
    // with two (2.5 gives "2.50").
    EXPECT_EQ(Read("s", "missing", Real(2.5)), "2.50");
    EXPECT_EQ(Read("other", "k", Str("d")), "d");
    EXPECT_EQ(BuiltinReal(F_IniReadReal, {Str("s"), Str("n"), Real(0)}), 2.5);
    EXPECT_EQ(BuiltinReal(F_IniReadReal, {Str("s"), Str("x"), Real(7)}), 7);
    EXPECT_EQ(BuiltinReal(F_IniKeyExists, {Str("s"), Str("k")}), 1);
    EXPECT_EQ(BuiltinReal(F_IniKeyExists, {Str("s"), Str("x")}), 0);
    EXPECT_EQ(BuiltinReal(F_IniSectionExists, {Str("s")}), 1);
    BuiltinCall deleteKey(F_IniKeyDelete, {Str("s"), Str("k")});
    EXPECT_EQ(BuiltinReal(F_IniKeyExists, {Str("s"), Str("k")}), 0);
    // The section still holds n here, so this deletes a section that is not empty.
    BuiltinCall deleteSection(F_IniSectionDelete, {Str("s")});
    EXPECT_EQ(BuiltinReal(F_IniSectionExists, {Str("s")}), 0);
    EXPECT_EQ(Last(), "(none)");
}

TEST_F(IniBuiltinsTest, WithoutAnOpenIniEachBuiltinReportsItsError)
{
    struct Case {
        BuiltinFunctionProc function;
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {F_IniReadString, {"s", "k", "d"}, "Trying to read from undefined INI file"},
        {F_IniReadReal, {"s", "k", "d"}, "Trying to read from undefined INI file"},
        {F_IniKeyExists, {"s", "k"}, "Trying to read from undefined INI file"},
        {F_IniSectionExists, {"s"}, "Trying to read from undefined INI file"},
        {F_IniWriteString, {"s", "k", "v"}, "Trying to change undefined INI file"},
        {F_IniKeyDelete, {"s", "k"}, "Trying to change undefined INI file"},
        {F_IniSectionDelete, {"s"}, "Trying to change undefined INI file"},
    };
    for (Case& c : cases) {
        // Neighbouring cases expect the same text, so a message left from the case before would
        // hide a missing one.
        Error_ResetState();
        std::vector<RValue> args;
        for (const char* a : c.args) args.push_back(Str(a));
        RValue result = Real(0);
        c.function(&result, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_EQ(Last(), c.error) << c.args.size();
        RValue_Release(&result);
        // The argument vector holds plain RValues, so the test itself releases each string it
        // made, after the call has used them.
        for (RValue& a : args) RValue_Release(&a);
    }
    EXPECT_EQ(BuiltinReal(F_IniWriteReal, {Str("s"), Str("k"), Real(1)}), 0);
    EXPECT_EQ(Last(), "Trying to change undefined INI file");
    BuiltinCall close(F_IniClose, {});
    EXPECT_EQ(close.Text(), "");
}

// Written to the save area when closed, read back by the next open; the
// bundle's copy stays as it was.
TEST_F(IniBuiltinsTest, AFileRoundTripsThroughTheSaveArea)
{
    TempRoots roots;
    roots.Put("bundle/cfg.ini", "[a]\nx=1\n");
    BuiltinCall open(F_IniOpen, {Str("cfg.ini")});
    EXPECT_EQ(Read("a", "x", Real(0)), "1");
    BuiltinCall write(F_IniWriteString, {Str("b"), Str("name"), Str("some text")});
    BuiltinCall writeReal(F_IniWriteReal, {Str("b"), Str("r"), Real(1.5)});
    EXPECT_FALSE(roots.Has("save/cfg.ini"));
    BuiltinCall close(F_IniClose, {});
    // A written real is stored quoted with six decimals: 1.5 becomes "1.500000", unlike the two
    // decimals of a default.
    EXPECT_NE(close.Text().find("r=\"1.500000\""), std::string::npos) << close.Text();
    EXPECT_EQ(roots.Get("save/cfg.ini"), close.Text());
    EXPECT_EQ(roots.Get("bundle/cfg.ini"), "[a]\nx=1\n");
    // The same name now finds the saved copy, as section b exists only there; x from the bundle
    // was carried over with it.
    BuiltinCall again(F_IniOpen, {Str("cfg.ini")});
    EXPECT_EQ(Read("b", "name", Real(0)), "some text");
    EXPECT_EQ(BuiltinReal(F_IniReadReal, {Str("b"), Str("r"), Real(0)}), 1.5);
    EXPECT_EQ(Read("a", "x", Real(0)), "1");
    // The next open flushes the changed one.
    BuiltinCall change(F_IniWriteString, {Str("a"), Str("x"), Str("2")});
    BuiltinCall other(F_IniOpenFromString, {Str("")});
    EXPECT_NE(roots.Get("save/cfg.ini").find("x=\"2\""), std::string::npos);
}

TEST_F(IniBuiltinsTest, ANameOutsideTheRootsIsNeverWritten)
{
    TempRoots roots;
    for (const char* name : {"../escape.ini", "/tmp/lc-escape.ini"}) {
        BuiltinCall open(F_IniOpen, {Str(name)});
        BuiltinCall write(F_IniWriteString, {Str("s"), Str("k"), Str("v")});
        BuiltinCall close(F_IniClose, {});
        // Close still returns the full text, with CRLF line ends and quoted values, though no file
        // is made.
        EXPECT_EQ(close.Text(), "[s]\r\nk=\"v\"\r\n") << name;
    }
    // One step up from save/ is the temporary root itself, where "../escape.ini" would have
    // landed.
    EXPECT_FALSE(roots.Has("escape.ini"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/lc-escape.ini"));
}

}  // namespace
