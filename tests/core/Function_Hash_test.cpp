#include "core/Function_Hash.h"

#include <gtest/gtest.h>

#include <string>

#include "core/BuiltinCall.h"
#include "core/TempRoots.h"
#include "core/ValueTestSupport.h"

namespace {

std::string TextOf(BuiltinFunctionProc function, const std::string& argument)
{
    BuiltinCall call(function, {Str(argument.c_str())});
    return call.Text();
}

// The digests of texts against known values (RFC 1321 and RFC 3174 for the
// UTF-8 forms; the "unicode" forms over one 16-bit little-endian unit per
// character, a character above U+FFFF cut to its low 16 bits).
TEST(HashFunctionsTest, StringDigestsMatchKnownValues)
{
    struct Case {
        const char* text;
        const char* md5, *sha1, *md5Unicode, *sha1Unicode;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ce1473cf80c6b3fda8e3dfc006adc315", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        {"h\xc3\xa9llo", "be50e8478cf24ff3595bc7307fb91b50", "35b5ea45c5e41f78b46a937cc74d41dfea920890",
         "ebc1aa3d652b2e3b2109dd3b2ca7d09e", "2981924ae89d39f77207fef872ea1e151bc8d6fb"},
        {"a\xf0\x9f\x98\x80", "d410b0c850c50ccef2f930307e4642cd", "6557926fc49d5263a35479e7c4ac5218786409be",
         "2b002b3e9f37bb9c7ae20e55aa222335", "77a3ab90fe89366d2730c4284ab05ec3d9b9b5d0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextOf(F_MD5StringUTF8, c.text), c.md5) << c.text;
        EXPECT_EQ(TextOf(F_SHA1StringUTF8, c.text), c.sha1) << c.text;
        EXPECT_EQ(TextOf(F_MD5StringUnicode, c.text), c.md5Unicode) << c.text;
        EXPECT_EQ(TextOf(F_SHA1StringUnicode, c.text), c.sha1Unicode) << c.text;
    }
}

// The file forms read the save area's copy first, then the bundle's, and
// nothing outside the two: a name that leaves them, or a file in neither,
// gives the empty string. 5,120 bytes (with NULs) cross the read pieces.
TEST(HashFunctionsTest, FileDigestsReadOnlyTheSaveAreaAndTheBundle)
{
    TempRoots roots;
    std::string bytes;
    for (int i = 0; i < 20; i++)
        for (int b = 0; b < 256; b++) bytes += (char)b;
    roots.Put("save/data.bin", bytes);
    roots.Put("bundle/packed.bin", bytes);
    roots.Put("bundle/both.txt", "bundle copy");
    roots.Put("save/both.txt", "abc");
    roots.Put("outside.txt", "abc");
    const std::string absolute = roots.base + "/outside.txt";
    struct Case {
        const char* name;
        const char* md5, *sha1;
    };
    const Case cases[] = {
        {"data.bin", "cdf42aa40dd5d52b504e8a068136b905", "d647a462d5de1caa4d73a5e6b465ab5124c1cddc"},
        {"packed.bin", "cdf42aa40dd5d52b504e8a068136b905", "d647a462d5de1caa4d73a5e6b465ab5124c1cddc"},
        {"both.txt", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"missing.txt", "", ""},
        {"../outside.txt", "", ""},
        {absolute.c_str(), "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextOf(F_MD5File, c.name), c.md5) << c.name;
        EXPECT_EQ(TextOf(F_SHA1File, c.name), c.sha1) << c.name;
    }
}

// base64 both ways; the decoded bytes are read as text up to a NUL.
TEST(HashFunctionsTest, Base64EncodesAndDecodes)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"hello world", "aGVsbG8gd29ybGQ="},
    };
    for (const auto& pair : pairs) {
        EXPECT_EQ(TextOf(F_Base64Encode, pair.first), pair.second);
        EXPECT_EQ(TextOf(F_Base64Decode, pair.second), pair.first);
    }
    EXPECT_EQ(TextOf(F_Base64Decode, "YQBi"), "a");  // "a\0b"
    EXPECT_EQ(TextOf(F_Base64Decode, "Zm9v!!!!"), "foo");
}

}  // namespace
