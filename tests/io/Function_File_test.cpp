/*
 * Each test drives the file built-ins through their function pointers, with temporary save and
 * bundle folders standing in for the real ones. Arguments go in as script values, and the checks
 * look at three places: the returned number or text, the last error message, and the bytes on disk
 * or on the captured console. Open files, slots and the last error are runner-wide state, so a
 * full reset runs before and after each test. Many steps depend on the one before, since a read or
 * write moves the position in its slot and written text reaches the disk only at close.
 */
#include "io/Function_File.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ConsoleCapture.h"
#include "core/TempRoots.h"
#include "core/ValueTestSupport.h"
#include "host/Runner_Reset.h"
#include "io/Function_FileSystem.h"
#include "io/Function_Ini.h"
#include "io/Function_JSON.h"
#include "io/LoadSaveFile.h"
#include "vm/Code_Function.h"

namespace {

// The folders and the error capture are members, so they still exist when TearDown resets the
// runner; they are destroyed only after it.
struct FileFunctionsTest : ::testing::Test {
    TempRoots roots;
    ErrorCapture quiet;

    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }

    // Runs one built-in and returns its result as a number. Tests also call it for effect alone
    // and ignore the return, then look at Last() or at the disk.
    static double Call(BuiltinFunctionProc function, std::initializer_list<RValue> args)
    {
        BuiltinCall call(function, args);
        return call.Real();
    }
    static std::string Text(BuiltinFunctionProc function, std::initializer_list<RValue> args)
    {
        BuiltinCall call(function, args);
        return call.Text();
    }
    // A null message becomes "(none)", because building a std::string from null is undefined.
    // Tests compare with "(none)" to show that no error was raised.
    static std::string Last()
    {
        const char* text = Error_GetLastMessage();
        return text != nullptr ? text : "(none)";
    }
};

// The family in its order with its argument counts.
TEST_F(FileFunctionsTest, TheFamilyRegistersInItsOrder)
{
    // Row order matters as much as content: row i is compared with the i-th entry registered, so a
    // new built-in needs its row at the same place as its registration.
    const std::vector<std::pair<const char*, int>> expected = {
        {"file_bin_open", 2}, {"file_bin_rewrite", 1}, {"file_bin_close", 1}, {"file_bin_position", 1},
        {"file_bin_size", 1}, {"file_bin_seek", 2}, {"file_bin_read_byte", 1}, {"file_bin_write_byte", 2},
        {"file_text_open_from_string", 1}, {"file_text_open_read", 1}, {"file_text_open_write", 1},
        {"file_text_open_append", 1}, {"file_text_close", 1}, {"file_text_read_string", 1},
        {"file_text_read_real", 1}, {"file_text_readln", 1}, {"file_text_eof", 1}, {"file_text_eoln", 1},
        {"file_text_write_string", 2}, {"file_text_write_real", 2}, {"file_text_writeln", 1},
        {"file_open_read", 1}, {"file_open_write", 1}, {"file_open_append", 1}, {"file_close", 0},
        {"file_read_string", 0}, {"file_read_real", 0}, {"file_readln", 0}, {"file_eof", 0},
        {"file_write_string", 1}, {"file_write_real", 1}, {"file_writeln", 0}, {"file_exists", 1},
        {"file_delete", 1}, {"file_rename", 2}, {"file_copy", 2}, {"directory_exists", 1},
        {"directory_create", 1}, {"directory_destroy", 1}, {"file_find_first", 2}, {"file_find_next", 0},
        {"file_find_close", 0}, {"file_attributes", 2}, {"filename_name", 1}, {"filename_path", 1},
        {"filename_dir", 1}, {"filename_drive", 1}, {"filename_ext", 1}, {"filename_change_ext", 2},
        {"execute_program", 3}, {"execute_shell", 2}, {"parameter_count", 0}, {"parameter_string", 1},
        {"environment_get_variable", 1}, {"ini_open_from_string", 1}, {"ini_open", 1}, {"ini_close", 0},
        {"ini_read_string", 3}, {"ini_read_real", 3}, {"ini_write_string", 3}, {"ini_write_real", 3},
        {"ini_key_exists", 2}, {"ini_section_exists", 1}, {"ini_key_delete", 2}, {"ini_section_delete", 1},
        {"http_post_string", 2}, {"http_get", 1}, {"http_get_file", 2}, {"http_request", 4},
        {"json_encode", 1}, {"json_decode", 1}, {"zip_unzip", 2}, {"load_csv", 1},
    };
    // Pins the table itself, so a row lost here fails by count before the names are compared.
    ASSERT_EQ(expected.size(), 73u);
    // The count is global and may already include other families, so entries are addressed from
    // here: if first were 100, row 2 would be entry 102.
    int first = g_BuiltinFunctionCount;
    InitFileFunctions();
    // Fatal on purpose: with fewer entries registered, the loop below would read entries this call
    // never filled.
    ASSERT_EQ(g_BuiltinFunctionCount - first, (int)expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        const BuiltinFunctionEntry& entry = g_BuiltinFunctions[first + i];
        EXPECT_STREQ(entry.name, expected[i].first) << i;
        EXPECT_EQ(entry.argumentCount, expected[i].second) << entry.name;
        // load_csv, the last row, is the one entry of this family whose flag is 1.
        EXPECT_EQ(entry.flag, strcmp(entry.name, "load_csv") == 0 ? 1 : 0) << entry.name;
    }
}

TEST_F(FileFunctionsTest, ThirtyOneSlotsOfEachKindThenAnError)
{
    roots.Put("save/a.txt", "a");
    std::vector<double> binary, text;
    // Both kinds are opened side by side on the same file. Each returns i + 1, so slots run from 1
    // to 31 and the two kinds count separately.
    for (int i = 0; i < 31; i++) {
        binary.push_back(Call(F_FileBinOpen, {Str("a.txt"), Real(0)}));
        text.push_back(Call(F_FileTextOpenRead, {Str("a.txt")}));
        EXPECT_EQ(binary.back(), i + 1);
        EXPECT_EQ(text.back(), i + 1);
    }
    EXPECT_EQ(Call(F_FileBinOpen, {Str("a.txt"), Real(0)}), -1);
    EXPECT_EQ(Last(), "Cannot open another file (maximum exceeded).");
    // Both kinds give the same message, so the first must be cleared to prove that the text open
    // raises its own.
    Error_ResetState();
    EXPECT_EQ(Call(F_FileTextOpenRead, {Str("a.txt")}), -1);
    EXPECT_EQ(Last(), "Cannot open another file (maximum exceeded).");
    // A closed slot is handed out again.
    Call(F_FileBinClose, {Real(7)});
    Call(F_FileTextClose, {Real(9)});
    // Slot 7 was freed for binary files and 9 for text files. Each open gets its own kind's number
    // back, which a shared table could not give, as 7 would be taken first by either.
    EXPECT_EQ(Call(F_FileBinOpen, {Str("a.txt"), Real(0)}), 7);
    EXPECT_EQ(Call(F_FileTextOpenRead, {Str("a.txt")}), 9);
}

TEST_F(FileFunctionsTest, TextReadsSkipTheByteOrderMarkAndStopAtLineEnds)
{
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain.txt", "12 34\r\nx"},
        {"bom.txt", "\xEF\xBB\xBF" "12 34\r\nx"},
    };
    // Both files must give identical results, so the three mark bytes may never show up in a
    // value. Each pass closes its slot, which is why slot 1 comes back the second time.
    for (const Case& c : cases) {
        roots.Put(std::string("bundle/") + c.name, c.bytes);
        double slot = Call(F_FileTextOpenRead, {Str(c.name)});
        ASSERT_EQ(slot, 1) << c.name;
        // Trace of "12 34\r\nx": the first read takes 12, the second skips the space and takes 34,
        // leaving the position at "\r". There eoln is 1 and a string read returns nothing, since
        // neither crosses the line end. Only readln moves past it, returning the "\r\n" it
        // consumed.
        EXPECT_EQ(Call(F_FileTextReadReal, {Real(slot)}), 12);
        EXPECT_EQ(Call(F_FileTextReadReal, {Real(slot)}), 34);
        EXPECT_EQ(Call(F_FileTextEoln, {Real(slot)}), 1);
        EXPECT_EQ(Text(F_FileTextReadString, {Real(slot)}), "");
        EXPECT_EQ(Text(F_FileTextReadln, {Real(slot)}), "\r\n");
        EXPECT_EQ(Call(F_FileTextEof, {Real(slot)}), 0);
        EXPECT_EQ(Text(F_FileTextReadString, {Real(slot)}), "x");
        EXPECT_EQ(Call(F_FileTextEof, {Real(slot)}), 1);
        // Reading a line at the end of the file gives empty text and, as the last check of this
        // test shows, no error.
        EXPECT_EQ(Text(F_FileTextReadln, {Real(slot)}), "");
        Call(F_FileTextClose, {Real(slot)});
    }
    double slot = Call(F_FileTextOpenFromString, {Str("first\nsecond")});
    // A lone "\n" ends a line as well, and readln returns it with the line's text.
    EXPECT_EQ(Text(F_FileTextReadln, {Real(slot)}), "first\n");
    EXPECT_EQ(Text(F_FileTextReadString, {Real(slot)}), "second");
    Call(F_FileTextClose, {Real(slot)});
    EXPECT_EQ(Last(), "(none)");
}

TEST_F(FileFunctionsTest, TextWritesReachTheDiskAtCloseWithCrLf)
{
    double slot = Call(F_FileTextOpenWrite, {Str("notes/out.txt")});
    ASSERT_EQ(slot, 1);
    // The lone "\n" after a becomes "\r\n", while the "\r\n" after b is kept and not doubled. The
    // real is written as "2.5 " with a trailing space, which separates it from a number written
    // next.
    Call(F_FileTextWriteString, {Real(slot), Str("a\nb\r\nc")});
    Call(F_FileTextWriteln, {Real(slot)});
    Call(F_FileTextWriteReal, {Real(slot), Real(2.5)});
    // Nothing may exist on disk before close, not even an empty file; the text is held by the slot
    // until then.
    EXPECT_FALSE(roots.Has("save/notes/out.txt"));
    Call(F_FileTextClose, {Real(slot)});
    EXPECT_EQ(roots.Get("save/notes/out.txt"), "a\r\nb\r\nc\r\n2.5 ");

    // Appending keeps what is there, a byte-order mark too; a bundle file is
    // first copied into the save area, and the bundle keeps its own.
    roots.Put("bundle/log.txt", "\xEF\xBB\xBF" "one\r\n");
    slot = Call(F_FileTextOpenAppend, {Str("log.txt")});
    ASSERT_GE(slot, 1);
    Call(F_FileTextWriteString, {Real(slot), Str("two")});
    Call(F_FileTextClose, {Real(slot)});
    EXPECT_EQ(roots.Get("save/log.txt"), "\xEF\xBB\xBF" "one\r\ntwo");
    EXPECT_EQ(roots.Get("bundle/log.txt"), "\xEF\xBB\xBF" "one\r\n");
}

TEST_F(FileFunctionsTest, SlotMisuseReportsItsError)
{
    // Slots 0 and 32 lie just outside the valid 1 to 31, while 3 is in range but was never opened.
    // Both must be reported rather than used as an index.
    struct Case {
        BuiltinFunctionProc function;
        double slot;
        const char* error;
    } cases[] = {
        {F_FileBinSize, 0, "File is not opened."},
        {F_FileBinPosition, 3, "File is not opened."},
        {F_FileBinReadByte, 32, "File is not opened."},
        {F_FileBinRewrite, 3, "Trying to rewrite unopened file."},
        {F_FileBinClose, 3, "Trying to close unopened file."},
        {F_FileTextEof, 3, "File is not opened for reading."},
        {F_FileTextReadln, 0, "File is not opened for reading."},
        {F_FileTextWriteln, 3, "File not opened for writing."},
        {F_FileTextClose, 0, "Trying to close text file that has not been opened."},
        {F_FileTextClose, 32, "Trying to close text file that has not been opened."},
    };
    for (const Case& c : cases) {
        // Several rows expect the same message, so without this reset a row could pass on the
        // error left by the row before.
        Error_ResetState();
        Call(c.function, {Real(c.slot)});
        EXPECT_EQ(Last(), c.error) << c.slot;
    }
    // A reading slot is no writing slot.
    double slot = Call(F_FileTextOpenFromString, {Str("x")});
    Error_ResetState();
    Call(F_FileTextWriteString, {Real(slot), Str("y")});
    EXPECT_EQ(Last(), "File not opened for writing.");
    Error_ResetState();
    // A number in place of the text argument gives the failure result instead of a slot.
    EXPECT_EQ(Call(F_FileTextOpenFromString, {Real(5)}), -1);
}

TEST_F(FileFunctionsTest, BinaryFilesByMode)
{
    roots.Put("save/data.bin", std::string("\x01\x02\xFF", 3));
    double slot = Call(F_FileBinOpen, {Str("data.bin"), Real(0)});
    ASSERT_EQ(slot, 1);
    // Seeking to 1 skips the first byte, so the reads return 2 and then 255: bytes come back
    // unsigned, not as -1.
    Call(F_FileBinSeek, {Real(slot), Real(1)});
    EXPECT_EQ(Call(F_FileBinSize, {Real(slot)}), 3);
    EXPECT_EQ(Call(F_FileBinPosition, {Real(slot)}), 1);
    EXPECT_EQ(Call(F_FileBinReadByte, {Real(slot)}), 2);
    EXPECT_EQ(Call(F_FileBinReadByte, {Real(slot)}), 255);
    EXPECT_EQ(Last(), "(none)");
    // The third read is past the end of the 3 bytes. It returns 0, which is also a valid byte, so
    // only the error tells the two apart.
    EXPECT_EQ(Call(F_FileBinReadByte, {Real(slot)}), 0);
    EXPECT_EQ(Last(), "Error reading byte.");
    // A mode 0 slot is for reading; this write must leave the file as it was after close.
    Call(F_FileBinWriteByte, {Real(slot), Real(9)});
    Call(F_FileBinClose, {Real(slot)});
    EXPECT_EQ(roots.Get("save/data.bin"), std::string("\x01\x02\xFF", 3));

    // Mode 1 starts empty and writes only at close; it reads nothing.
    slot = Call(F_FileBinOpen, {Str("data.bin"), Real(1)});
    // Only the low eight bits are stored: 0x141 becomes 0x41, the letter A.
    Call(F_FileBinWriteByte, {Real(slot), Real(0x141)});
    EXPECT_EQ(roots.Get("save/data.bin"), std::string("\x01\x02\xFF", 3));
    Error_ResetState();
    EXPECT_EQ(Call(F_FileBinReadByte, {Real(slot)}), 0);
    EXPECT_EQ(Last(), "Error reading byte.");
    Call(F_FileBinClose, {Real(slot)});
    EXPECT_EQ(roots.Get("save/data.bin"), "A");

    // Mode 2 reads and writes the file in place; rewrite empties it.
    slot = Call(F_FileBinOpen, {Str("data.bin"), Real(2)});
    // Reading A moves the position to 1, so the B lands after it and the content becomes "AB".
    EXPECT_EQ(Call(F_FileBinReadByte, {Real(slot)}), 'A');
    Call(F_FileBinWriteByte, {Real(slot), Real('B')});
    Call(F_FileBinRewrite, {Real(slot)});
    // Rewrite empties what the slot holds, not the disk: the file still shows "AB" here, and close
    // then replaces it with the single C.
    EXPECT_EQ(roots.Get("save/data.bin"), "AB");
    Call(F_FileBinWriteByte, {Real(slot), Real('C')});
    Call(F_FileBinClose, {Real(slot)});
    EXPECT_EQ(roots.Get("save/data.bin"), "C");

    // A new file in a new folder.
    slot = Call(F_FileBinOpen, {Str("deep/new.bin"), Real(1)});
    Call(F_FileBinWriteByte, {Real(slot), Real(7)});
    Call(F_FileBinClose, {Real(slot)});
    EXPECT_EQ(roots.Get("save/deep/new.bin"), "\x07");
    EXPECT_EQ(Call(F_FileBinOpen, {Str("missing.bin"), Real(0)}), -1);
}

// Every name, the older file_* built-ins' too, stays in the save area or the
// bundle: what leaves them opens nothing and writes nothing.
TEST_F(FileFunctionsTest, NamesOutsideTheRootsOpenNothing)
{
    roots.Put("outside.txt", "secret");
    // The file sits beside the save and bundle folders. The first name climbs out directly, the
    // second bypasses the roots as an absolute path, and the third enters a folder first, so that
    // checking only the start of the name would not catch it.
    std::string absolute = roots.base + "/outside.txt";
    const char* names[] = {"../outside.txt", absolute.c_str(), "a/../../outside.txt"};
    for (const char* name : names) {
        DebugConsoleCapture console;
        EXPECT_EQ(Call(F_FileBinOpen, {Str(name), Real(0)}), -1) << name;
        EXPECT_EQ(Call(F_FileBinOpen, {Str(name), Real(2)}), -1) << name;
        EXPECT_EQ(Call(F_FileTextOpenRead, {Str(name)}), -1) << name;
        EXPECT_EQ(Call(F_FileTextOpenWrite, {Str(name)}), -1) << name;
        EXPECT_EQ(Call(F_FileTextOpenAppend, {Str(name)}), -1) << name;
        EXPECT_EQ(console.text.find("Error opening binary file"), 0u) << console.text;

        Call(F_FileOpenRead, {Str(name)});
        // The open may leave its own error, so it is cleared first; the message from the eof call
        // then shows that no file became the current one.
        Error_ResetState();
        Call(F_FileEof, {});
        EXPECT_EQ(Last(), "File is not opened for reading.") << name;
        Error_ResetState();
        Call(F_FileOpenWrite, {Str(name)});
        EXPECT_EQ(Last(), "Error opening file for writing.") << name;
        Error_ResetState();
        Call(F_FileOpenAppend, {Str(name)});
        EXPECT_EQ(Last(), "Error opening file for appending.") << name;
        Error_ResetState();
        // Also proves that neither failed open left a current file behind for writing.
        Call(F_FileWriteString, {Str("x")});
        EXPECT_EQ(Last(), "File not opened for writing.") << name;
    }
    EXPECT_EQ(roots.Get("outside.txt"), "secret");
}

// A file that is there but cannot be read (too large to hold here) never
// gives a slot: appending to it or updating it would have replaced it with
// the few bytes written.
TEST_F(FileFunctionsTest, AFileThatCannotBeReadGivesTheFailureResult)
{
    std::string big = roots.save + "big.txt";
    roots.Put("save/big.txt", "start");
    // Extends the file to 2147483664 bytes, 16 above 2 to the power 31, without writing them; file
    // systems with sparse files need no real space for it.
    ASSERT_EQ(truncate(big.c_str(), ((int64_t)1 << 31) + 16), 0);
    EXPECT_EQ(Call(F_FileBinOpen, {Str("big.txt"), Real(0)}), -1);
    EXPECT_EQ(Call(F_FileBinOpen, {Str("big.txt"), Real(2)}), -1);
    EXPECT_EQ(Call(F_FileTextOpenRead, {Str("big.txt")}), -1);
    EXPECT_EQ(Call(F_FileTextOpenAppend, {Str("big.txt")}), -1);
    // The size is unchanged, so no refused open truncated or rewrote the file.
    EXPECT_EQ(std::filesystem::file_size(big), ((uint64_t)1 << 31) + 16);
    EXPECT_EQ(LoadSaveFOpen_Open(big.c_str(), "a"), nullptr);
    // A folder is no file either.
    std::filesystem::create_directories(roots.save + "folder.txt");
    EXPECT_EQ(Call(F_FileBinOpen, {Str("folder.txt"), Real(2)}), -1);
    EXPECT_EQ(Call(F_FileTextOpenRead, {Str("folder.txt")}), -1);
}

// A write-back that fails at close is said on the console, and the bundle
// is never written.
TEST_F(FileFunctionsTest, AFailedWriteBackIsReported)
{
    roots.Put("bundle/level.dat", "LVL");
    // The file exists only in the bundle, and mode 2 opens it there. The open and the write both
    // succeed, so close is the first moment a failure can show.
    double slot = Call(F_FileBinOpen, {Str("level.dat"), Real(2)});
    ASSERT_EQ(slot, 1);
    Call(F_FileBinWriteByte, {Real(slot), Real('X')});
    DebugConsoleCapture console;
    Call(F_FileBinClose, {Real(slot)});
    EXPECT_EQ(console.text, "Unable to write file " + roots.bundle + "level.dat\n");
    EXPECT_EQ(roots.Get("bundle/level.dat"), "LVL");
}

TEST_F(FileFunctionsTest, TheOlderFileBuiltinsReadAndWriteInTheSaveArea)
{
    // These built-ins take no slot number: they work on one current file, so each open here is
    // closed before the next.
    Call(F_FileOpenWrite, {Str("old.txt")});
    Call(F_FileWriteString, {Str("abc")});
    Call(F_FileWriteln, {});
    Call(F_FileWriteReal, {Real(1.5)});
    Call(F_FileWriteln, {});
    Call(F_FileWriteString, {Str("last line")});
    Call(F_FileClose, {});
    // Unlike the text slots, this family writes a bare "\n", and a real takes ten characters with
    // four decimals: 1.5 becomes four spaces and "1.5000".
    EXPECT_EQ(roots.Get("save/old.txt"), "abc\n    1.5000\nlast line");
    Call(F_FileOpenRead, {Str("old.txt")});
    EXPECT_EQ(Text(F_FileReadString, {}), "abc");
    // The string read stopped before the line end, so the real read has to skip that "\n" and the
    // padding spaces to reach 1.5. It stops at the next "\n", which readln then consumes.
    EXPECT_EQ(Call(F_FileReadReal, {}), 1.5);
    EXPECT_EQ(Text(F_FileReadln, {}), "\n");
    EXPECT_EQ(Text(F_FileReadString, {}), "last line");
    EXPECT_EQ(Call(F_FileEof, {}), 1);
    Call(F_FileClose, {});
    Call(F_FileOpenAppend, {Str("old.txt")});
    Call(F_FileWriteString, {Str("!")});
    Call(F_FileClose, {});
    EXPECT_EQ(roots.Get("save/old.txt"), "abc\n    1.5000\nlast line!");
    EXPECT_EQ(Last(), "(none)");
}

}  // namespace
