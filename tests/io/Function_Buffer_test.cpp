/*
 * Drives the buffer builtins the way a script does, through the registered function table, and
 * compares results, error messages, buffer bytes and files. The suite registers the family once
 * and looks functions up by name, while the whole runner is reset around each test so that buffer
 * handles start from 0 again. Asynchronous saves and loads only queue a request; nothing reaches a
 * file or target buffer until Drain polls the list. Tests therefore queue, change things in
 * between, drain, and then inspect the result maps.
 */
#include "io/Function_Buffer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/TempRoots.h"
#include "core/ValueTestSupport.h"
#include "host/Runner_Reset.h"
#include "io/AsyncSaveLoad.h"
#include "gfx/Function_Vertex.h"
#include "io/Buffer_Manager.h"
#include "io/LoadSaveFOpen.h"

namespace {

RValue Num(double value) { return Real(value); }
RValue Text(const char* text) { return Str(text); }

class BufferBuiltinsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The table may already hold other functions, so the count before registering marks where
        // this family begins. Lookups and the order test both start from there.
        first_ = g_BuiltinFunctionCount;
        InitBufferFunctions(Vertex_BufferCopies());
    }
    // Resetting before and after keeps buffers, open groups and queued requests from leaking
    // between tests. Several tests rely on it by expecting the first buffer to get handle 0.
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }

    // A linear search over the entries added since first_. An unknown name records a test failure
    // that shows the name and gives null.
    static BuiltinFunctionProc Fn(const char* name)
    {
        for (int i = first_; i < g_BuiltinFunctionCount; i++) {
            if (strcmp(g_BuiltinFunctions[i].name, name) == 0) return g_BuiltinFunctions[i].function;
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
    // Returns the result as a number, so it suits builtins whose answer is numeric; tests that
    // care about the kind or a text build a BuiltinCall themselves.
    static double Call(const char* name, std::initializer_list<RValue> args)
    {
        BuiltinCall call(Fn(name), args);
        return call.Real();
    }
    // The message of the runtime error a call reports ("" for none) and its result.
    static std::string ErrorOf(const char* name, std::vector<RValue> args, double* result = nullptr)
    {
        return BuiltinError(Fn(name), std::move(args), result);
    }
    // Runs the drain's part for every request on the list (poll, then the
    // result map of each complete one) and gives the maps, newest first.
    static std::vector<std::map<std::string, double>> Drain()
    {
        std::vector<std::map<std::string, double>> maps;
        for (HTTP_REQ_CONTEXT* request = AsyncRequestList; request != nullptr;) {
            // The successor is fetched first because the request may be deleted below.
            HTTP_REQ_CONTEXT* next = request->next;
            if (request->poll) request->poll(request);
            // A request that is still not complete after its poll stays on the list for a later
            // drain.
            if (request->status == ASYNC_STATUS_COMPLETE) {
                // It leaves the list before it is processed and deleted, so the list does not keep
                // a pointer to freed memory.
                AsyncRequest_Unlink(request);
                int32_t map = -1;
                EXPECT_EQ(request->process(request, request->userData, &map), 72);
                std::map<std::string, double> values;
                CDS_Map* record = DS_GetMap(map);
                // The values are copied out as numbers keyed by name, because the record itself is
                // destroyed right after.
                for (RValue* key = record->FindFirst(); key; key = record->FindNext(key))
                    values[key->pRefString->text] = record->Find(key)->value.val;
                maps.push_back(values);
                DS_MapDestroy(map);
                delete request;
            }
            request = next;
        }
        return maps;
    }

    static int first_;
    ErrorCapture quiet_;  // reports are read through Error_GetLastMessage
};
int BufferBuiltinsTest::first_;

TEST_F(BufferBuiltinsTest, RegistersTheFamilyInOrder)
{
    // Each row holds a name and its argument count. The comparison is by position from first_, so
    // a builtin inserted in the middle shifts the rows after it and needs its row at the same
    // place here.
    const RegisteredEntry expected[] = {
        {"buffer_create", 3, 0},
        {"buffer_delete", 1, 0},
        {"buffer_write", 3, 0},
        {"buffer_read", 2, 0},
        {"buffer_poke", 4, 0},
        {"buffer_peek", 3, 0},
        {"buffer_seek", 3, 0},
        {"buffer_save", 2, 0},
        {"buffer_save_ext", 4, 0},
        {"buffer_load", 1, 0},
        {"buffer_load_ext", 3, 0},
        {"buffer_load_partial", 5, 0},
        {"buffer_save_async", 4, 0},
        {"buffer_load_async", 4, 0},
        {"buffer_async_group_begin", 1, 0},
        {"buffer_async_group_end", 0, 0},
        {"buffer_async_group_option", 2, 0},
        {"buffer_copy", 5, 0},
        {"buffer_exists", 1, 0},
        {"buffer_fill", 5, 0},
        {"buffer_get_size", 1, 0},
        {"buffer_tell", 1, 0},
        {"buffer_resize", 2, 0},
        {"buffer_md5", 3, 0},
        {"buffer_sha1", 3, 0},
        {"buffer_base64_encode", 3, 0},
        {"buffer_base64_decode", 1, 0},
        {"buffer_base64_decode_ext", 3, 0},
        {"buffer_sizeof", 1, 0},
        {"buffer_get_address", 1, 0},
        {"buffer_get_surface", 5, 0},
        {"buffer_set_surface", 5, 0},
        {"buffer_create_from_vertex_buffer", 3, 0},
        {"buffer_create_from_vertex_buffer_ext", 5, 0},
        {"buffer_copy_from_vertex_buffer", 5, 0},
    };
    ExpectRegistered(first_, expected, (int)(sizeof expected / sizeof expected[0]));
}

TEST_F(BufferBuiltinsTest, TheTableReusesSlotsAndDoubles)
{
    std::vector<int> made;
    // Fills the table exactly: 32 live buffers take handles 0 to 31 and leave no free slot.
    for (int i = 0; i < 32; i++) made.push_back((int)Call("buffer_create", {Num(4), Num(0), Num(1)}));
    EXPECT_EQ(made.front(), 0);
    EXPECT_EQ(made.back(), 31);
    EXPECT_EQ(Buffer_TableCapacity(), 32);
    Call("buffer_delete", {Num(5)});
    // The freed slot 5 is taken again before the table grows. The next buffer finds all 32 slots
    // in use, so the capacity doubles to 64 and it gets handle 32.
    EXPECT_EQ(Call("buffer_create", {Num(4), Num(0), Num(1)}), 5);
    EXPECT_EQ(Call("buffer_create", {Num(4), Num(0), Num(1)}), 32);
    EXPECT_EQ(Buffer_TableCapacity(), 64);
}

TEST_F(BufferBuiltinsTest, ArgumentErrorsKeepThePresetResult)
{
    const struct {
        const char* name;
        std::vector<double> args;
        const char* message;
        double result;
    } cases[] = {
        {"buffer_create", {0, 0, 1}, "buffer_create: Illegal size", -1},
        {"buffer_create", {3e9, 0, 1}, "buffer_create: Illegal size", -1},
        {"buffer_create", {1e300, 1, 1}, "buffer_create: Illegal size", -1},
        {"buffer_create", {8, 0, 0}, "buffer_create: Illegal alignment size", -1},
        {"buffer_create", {8, 0, 1025}, "buffer_create: Illegal alignment size", -1},
        {"buffer_write", {7, 1, 1}, "Illegal Buffer Index", -1},
        {"buffer_read", {-1, 1}, "Illegal Buffer Index", 0},
        {"buffer_seek", {99, 0, 0}, "Illegal Buffer Index", -1},
        {"buffer_get_size", {99}, "Illegal Buffer Index", -1},
        {"buffer_tell", {99}, "Illegal Buffer Index", -1},
        {"buffer_copy", {0, 0, 1, 99, 0}, "Illegal Source Buffer Index", 0},
        {"buffer_copy", {0, 0, 1, 0, 0}, "Source and Destination buffers can't be the same", 0},
        {"buffer_get_address", {99}, "buffer_get_address: Illegal Buffer Index", 0},
        {"buffer_get_surface", {99, 0, 0, 0, 0}, "Error in buffer_get_surface(): Illegal Buffer Index", 0},
        {"buffer_set_surface", {0, 12345, 0, 0, 0}, "Error in buffer_set_surface(): surface does not exist", 0},
        {"buffer_delete", {99}, "", 0},
        {"buffer_resize", {0, 3e9}, "buffer_resize: Illegal size", 0},
    };
    // The cases use handle 0 as their valid buffer, so the test stops here if the first buffer
    // gets another one.
    ASSERT_EQ(Call("buffer_create", {Num(8), Num(0), Num(1)}), 0);
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double value : c.args) args.push_back(Num(value));
        double result = 0;
        EXPECT_EQ(ErrorOf(c.name, args, &result), c.message) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
    // The refused resize to 3e9 left the size as it was.
    EXPECT_EQ(Buffer_Get(0)->size, 8);
    // 1024 is the largest alignment accepted; 1025 is refused above.
    EXPECT_EQ(Call("buffer_create", {Num(8), Num(0), Num(1024)}), 1);
    EXPECT_EQ(Buffer_Get(1)->alignment, 1);
}

TEST_F(BufferBuiltinsTest, WriteReadAndTheOutsideMessage)
{
    int buffer = (int)Call("buffer_create", {Num(4), Num(eBuffer_Fixed), Num(1)});
    EXPECT_EQ(Call("buffer_write", {Num(buffer), Num(eBuffer_U16), Num(513)}), 0);
    // Two of the four bytes are taken, so a 4-byte value does not fit. The write answers -2 and,
    // as the next line shows, leaves the position at 2.
    EXPECT_EQ(Call("buffer_write", {Num(buffer), Num(eBuffer_U32), Num(1)}), -2);
    EXPECT_EQ(Call("buffer_tell", {Num(buffer)}), 2);
    EXPECT_EQ(Call("buffer_seek", {Num(buffer), Num(eBuffer_SeekStart), Num(0)}), 0);
    EXPECT_EQ(Call("buffer_read", {Num(buffer), Num(eBuffer_U16)}), 513);
    // 513 is 0x0201 and is stored low byte first, so the bytes are 1 and 2 and the one at offset 1
    // reads as 2.
    EXPECT_EQ(Call("buffer_peek", {Num(buffer), Num(1), Num(eBuffer_U8)}), 2);
    Call("buffer_poke", {Num(buffer), Num(3), Num(eBuffer_U8), Num(9)});
    EXPECT_EQ(Call("buffer_peek", {Num(buffer), Num(3), Num(eBuffer_U8)}), 9);
    Call("buffer_seek", {Num(buffer), Num(eBuffer_SeekEnd), Num(0)});
    // Starting from 1 shows that the 0 comes from the call and is not a leftover.
    double result = 1;
    EXPECT_EQ(ErrorOf("buffer_read", {Num(buffer), Num(eBuffer_U8)}, &result),
              "Attempting to read from outside the buffer, returning 0");
    EXPECT_EQ(result, 0);
    int fast = (int)Call("buffer_create", {Num(2), Num(eBuffer_Fast), Num(1)});
    // The two bytes would fit into this buffer, so -4 is about the type: a fast buffer refuses the
    // 16-bit write.
    EXPECT_EQ(Call("buffer_write", {Num(fast), Num(eBuffer_S16), Num(1)}), -4);
    EXPECT_EQ(Call("buffer_sizeof", {Num(eBuffer_F64)}), 8);
    EXPECT_EQ(Call("buffer_get_size", {Num(fast)}), 2);
}

TEST_F(BufferBuiltinsTest, ExistsIsABoolAndDeleteRefusesABufferInUse)
{
    int buffer = (int)Call("buffer_create", {Num(4), Num(0), Num(1)});
    {
        BuiltinCall exists(Fn("buffer_exists"), {Num(buffer)});
        // The kind is checked besides the value because a real 1 would compare equal to a true.
        EXPECT_EQ(RValue_Kind(&exists.result), (uint32_t)KIND_BOOL);
        EXPECT_EQ(exists.Real(), 1);
        BuiltinCall missing(Fn("buffer_exists"), {Num(buffer + 1)});
        EXPECT_EQ(RValue_Kind(&missing.result), (uint32_t)KIND_BOOL);
        EXPECT_EQ(missing.Real(), 0);
    }
    // Stands in for a user of the buffer. While the count is not zero, deleting reports an error
    // and the buffer stays; once it is zero again the same call frees the slot.
    Buffer_Get(buffer)->useCount = 1;
    EXPECT_EQ(ErrorOf("buffer_delete", {Num(buffer)}), "Cannot delete buffer, it's in use");
    EXPECT_NE(Buffer_Get(buffer), nullptr);
    Buffer_Get(buffer)->useCount = 0;
    Call("buffer_delete", {Num(buffer)});
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

TEST_F(BufferBuiltinsTest, TextsDigestsAndCopies)
{
    int buffer = (int)Call("buffer_create", {Num(1), Num(eBuffer_Grow), Num(1)});
    Call("buffer_write", {Num(buffer), Num(eBuffer_Text), Text("hello")});
    {
        BuiltinCall encoded(Fn("buffer_base64_encode"), {Num(buffer), Num(0), Num(5)});
        EXPECT_EQ(encoded.Text(), "aGVsbG8=");
        BuiltinCall md5(Fn("buffer_md5"), {Num(buffer), Num(0), Num(5)});
        EXPECT_EQ(md5.Text(), "5d41402abc4b2a76b9719d911017c592");
        BuiltinCall sha1(Fn("buffer_sha1"), {Num(buffer), Num(0), Num(5)});
        EXPECT_EQ(sha1.Text(), "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d");
    }
    int decoded = (int)Call("buffer_base64_decode", {Text("aGVsbG8=")});
    EXPECT_GE(decoded, 0);
    EXPECT_EQ(std::string((char*)Buffer_Get(decoded)->data, 5), "hello");
    int target = (int)Call("buffer_create", {Num(3), Num(eBuffer_Fixed), Num(1)});
    // Ten bytes are asked for from offset 1, but the target is fixed at three, so the copy is cut
    // to "ell".
    Call("buffer_copy", {Num(buffer), Num(1), Num(10), Num(target), Num(0)});
    EXPECT_EQ(std::string((char*)Buffer_Get(target)->data, 3), "ell");
    // A size of -1 means up to the end: from offset 1 the last two bytes become 65, the letter A,
    // and the first one stays.
    Call("buffer_fill", {Num(target), Num(1), Num(eBuffer_U8), Num(65), Num(-1)});
    EXPECT_EQ(std::string((char*)Buffer_Get(target)->data, 3), "eAA");
    Call("buffer_resize", {Num(target), Num(5)});
    EXPECT_EQ(Call("buffer_get_size", {Num(target)}), 5);
    // Asked for after the resize and compared with the current data pointer, since resizing may
    // move the bytes.
    BuiltinCall address(Fn("buffer_get_address"), {Num(target)});
    EXPECT_EQ(RValue_Kind(&address.result), (uint32_t)KIND_PTR);
    EXPECT_EQ(address.result.ptr, Buffer_Get(target)->data);
}

TEST_F(BufferBuiltinsTest, SaveAndLoadFilesInTheSaveArea)
{
    TempRoots roots;
    int buffer = (int)Call("buffer_create", {Num(4), Num(eBuffer_Fixed), Num(1)});
    memcpy(Buffer_Get(buffer)->data, "wxyz", 4);
    EXPECT_EQ(Call("buffer_save", {Num(buffer), Text("a.bin")}), 1);
    // Offset 1 and size 2 of "wxyz" give "xy".
    EXPECT_EQ(Call("buffer_save_ext", {Num(buffer), Text("b.bin"), Num(1), Num(2)}), 1);
    EXPECT_EQ(roots.Get("save/b.bin"), "xy");
    // The name climbs out of the save area, so the save is refused with 0.
    EXPECT_EQ(Call("buffer_save", {Num(buffer), Text("../../x.bin")}), 0);
    int loaded = (int)Call("buffer_load", {Text("a.bin")});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Buffer_Get(loaded)->size, 4);
    double result = 0;
    EXPECT_EQ(ErrorOf("buffer_load", {Text("missing.bin")}, &result), "Cannot load buffer file");
    EXPECT_EQ(result, -1);
    // The file holds "xy", but from offset 3 only one byte of the fixed buffer is left, so just
    // the "x" lands there.
    EXPECT_EQ(Call("buffer_load_ext", {Num(loaded), Text("b.bin"), Num(3)}), 1);
    EXPECT_EQ(std::string((char*)Buffer_Get(loaded)->data, 4), "wxyx");
    // Takes one byte from file offset 2 of "wxyz", the "y", and puts it at offset 0 of the buffer.
    EXPECT_EQ(Call("buffer_load_partial", {Num(loaded), Text("a.bin"), Num(2), Num(1), Num(0)}), 1);
    EXPECT_EQ(std::string((char*)Buffer_Get(loaded)->data, 4), "yxyx");
}

TEST_F(BufferBuiltinsTest, AnAsyncSaveOutsideAGroupWritesToDefault)
{
    TempRoots roots;
    int buffer = (int)Call("buffer_create", {Num(3), Num(eBuffer_Fixed), Num(1)});
    memcpy(Buffer_Get(buffer)->data, "abc", 3);
    double id = Call("buffer_save_async", {Num(buffer), Text("one.bin"), Num(0), Num(-1)});
    EXPECT_GE(id, 0);
    memcpy(Buffer_Get(buffer)->data, "XXX", 3);  // the save keeps the bytes of the call
    // The call has only queued the save; the file appears once the request is polled.
    EXPECT_FALSE(roots.Has("save/default/one.bin"));
    auto maps = Drain();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0], (std::map<std::string, double>{{"id", id}, {"status", 1}, {"error", 0}}));
    EXPECT_EQ(roots.Get("save/default/one.bin"), "abc");
    // And loads back from there, or from the bare name.
    roots.Put("save/bare.bin", "BARE");
    // The target starts with one byte. "BA" goes to offset 0 and "abc" to offset 2, so the buffer
    // has to grow to five bytes although it is fixed. The two ranges do not overlap, which makes
    // the content independent of which load runs first.
    int target = (int)Call("buffer_create", {Num(1), Num(eBuffer_Fixed), Num(1)});
    double loadId = Call("buffer_load_async", {Num(target), Text("one.bin"), Num(2), Num(-1)});
    double bareId = Call("buffer_load_async", {Num(target), Text("bare.bin"), Num(0), Num(2)});
    maps = Drain();
    ASSERT_EQ(maps.size(), 2u);
    // The drain goes from the newest request to the oldest, so the load queued last comes first.
    EXPECT_EQ(maps[0]["id"], bareId);
    EXPECT_EQ(maps[1]["id"], loadId);
    EXPECT_EQ(maps[1]["status"], 1);
    EXPECT_EQ(std::string((char*)Buffer_Get(target)->data, 5), "BAabc");
}

TEST_F(BufferBuiltinsTest, AGroupCollectsItsFilesIntoOneRequest)
{
    TempRoots roots;
    ErrorCapture errors;
    int buffer = (int)Call("buffer_create", {Num(2), Num(eBuffer_Fixed), Num(1)});
    memcpy(Buffer_Get(buffer)->data, "hi", 2);
    Call("buffer_async_group_begin", {Text("slot1")});
    EXPECT_EQ(Call("buffer_async_group_option", {Text("showdialog"), Num(0)}), 1);
    EXPECT_EQ(Call("buffer_async_group_option", {Text("saveslotsize"), Num(3)}), 0);
    // Inside a group the single calls answer -1, as the one id for the whole request comes from
    // the group's end.
    EXPECT_EQ(Call("buffer_save_async", {Num(buffer), Text("a.bin"), Num(0), Num(-1)}), -1);
    EXPECT_EQ(Call("buffer_save_async", {Num(buffer), Text("b.bin"), Num(1), Num(1)}), -1);
    // The load is refused with an error, but the group stays open and keeps the two saves already
    // collected.
    EXPECT_EQ(Call("buffer_load_async", {Num(buffer), Text("a.bin"), Num(0), Num(-1)}), -1);
    EXPECT_EQ(errors.errors(), (std::vector<std::string>{"mixing async save and loads in the same group"}));
    double id = Call("buffer_async_group_end", {});
    EXPECT_GE(id, 0);
    auto maps = Drain();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0]["id"], id);
    EXPECT_EQ(maps[0]["status"], 1);
    EXPECT_EQ(roots.Get("save/slot1/a.bin"), "hi");
    // Offset 1 and size 1 of "hi" leave only the "i".
    EXPECT_EQ(roots.Get("save/slot1/b.bin"), "i");
}

TEST_F(BufferBuiltinsTest, GroupMisuseIsReported)
{
    TempRoots roots;
    ErrorCapture errors;
    const struct {
        std::vector<const char*> names;  // one group begin each
        const char* message;
    } names[] = {
        {{"a/b"}, "Group name should not contain whitespace or slash characters."},
        {{"a b"}, "Group name should not contain whitespace or slash characters."},
        {{"a\\b"}, "Group name should not contain whitespace or slash characters."},
        {{"one", "two"}, "only one buffer group at a time"},
    };
    for (const auto& c : names) {
        // Captured errors pile up, so they are cleared to compare each case on its own.
        errors.Errors().clear();
        for (const char* name : c.names) Call("buffer_async_group_begin", {Text(name)});
        EXPECT_EQ(errors.errors(), (std::vector<std::string>{c.message})) << c.names[0];
        // Closes the group a case may have left open; otherwise the next begin could report a
        // second group in place of its own error.
        AsyncSaveLoad_Reset();
    }
    errors.Errors().clear();
    EXPECT_EQ(Call("buffer_async_group_end", {}), -1);
    Call("buffer_async_group_begin", {Text("empty")});
    EXPECT_EQ(Call("buffer_async_group_end", {}), -1);
    EXPECT_EQ(Call("buffer_async_group_end", {}), -1);  // the empty group was closed
    EXPECT_EQ(errors.errors(), (std::vector<std::string>{"no matching buffer_group_begin", "no content in group to save",
                                                         "no matching buffer_group_begin"}));
    // None of the failed ends queued a request.
    EXPECT_EQ(AsyncRequestList, nullptr);
}

TEST_F(BufferBuiltinsTest, ALoadGroupMayNotMixBundleAndSaveFiles)
{
    TempRoots roots;
    ErrorCapture errors;
    roots.Put("bundle/packed.bin", "P");
    roots.Put("save/saved.bin", "S");
    int buffer = (int)Call("buffer_create", {Num(1), Num(eBuffer_Grow), Num(1)});
    Call("buffer_async_group_begin", {Text("g")});
    Call("buffer_load_async", {Num(buffer), Text("packed.bin"), Num(0), Num(-1)});
    Call("buffer_load_async", {Num(buffer), Text("saved.bin"), Num(0), Num(-1)});
    // Neither load complains when it is made; the mix is reported when the group ends, and then
    // the whole group is dropped and not queued.
    EXPECT_EQ(Call("buffer_async_group_end", {}), -1);
    EXPECT_EQ(errors.errors(), (std::vector<std::string>{"Do not mix buffer loads from bundle and savedata in one group."}));
    EXPECT_EQ(AsyncRequestList, nullptr);
}

// A file that cannot be written, and a load whose target buffer was deleted
// (and its slot reused) before the poll, make "status" 0; the rest is done.
TEST_F(BufferBuiltinsTest, FailedFilesAndDeletedTargetsReportStatusZero)
{
    TempRoots roots;
    roots.Put("save/default/data.bin", "0123456789");
    int doomed = (int)Call("buffer_create", {Num(4), Num(eBuffer_Fixed), Num(1)});
    int kept = (int)Call("buffer_create", {Num(4), Num(eBuffer_Fixed), Num(1)});
    Call("buffer_async_group_begin", {Text("default")});
    Call("buffer_load_async", {Num(doomed), Text("data.bin"), Num(0), Num(-1)});
    Call("buffer_load_async", {Num(kept), Text("data.bin"), Num(0), Num(-1)});
    Call("buffer_async_group_end", {});
    // The request is already queued but not yet polled, which is the gap in which a script may
    // delete the target.
    Call("buffer_delete", {Num(doomed)});
    int reused = (int)Call("buffer_create", {Num(2), Num(eBuffer_Fixed), Num(1)});
    // The test depends on the new buffer getting the same handle: a load that trusted the handle
    // alone would write into the wrong buffer.
    EXPECT_EQ(reused, doomed);
    auto maps = Drain();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0]["status"], 0);
    // Size 2 and a zero first byte show that the new owner of the slot received none of the file.
    EXPECT_EQ(Buffer_Get(reused)->size, 2);
    EXPECT_EQ(Buffer_Get(reused)->data[0], 0);
    EXPECT_EQ(std::string((char*)Buffer_Get(kept)->data, 10), "0123456789");  // grown to take the file

    // From save/default two levels up is the folder that holds both roots, where outside.bin would
    // appear. The call itself still queues a request, so the refusal shows up only as status 0.
    Call("buffer_save_async", {Num(kept), Text("../../outside.bin"), Num(0), Num(-1)});
    maps = Drain();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0]["status"], 0);
    EXPECT_FALSE(roots.Has("outside.bin"));
}

}  // namespace
