/*
 * Checks the byte records the debugger gets when it asks about game state: values, containers,
 * buffers, arrays, objects, instances and code. A test builds the state with the runner's own
 * calls, lets one Debug_Write function append its record to the fixture's buffer, then takes a
 * copy through Written() and reads it back field by field in the order it was written. Tests that
 * write several records call Reset() between them, so that a record starts at byte 0. The closing
 * AtEnd() checks matter as much as the values, since a surplus field would shift whatever the
 * debugger reads next. The container and array fixtures add the global tables, room and instance
 * that the lookups search.
 */
#include "vm/Debug_GameData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/CDS_Grid.h"
#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/CDS_Priority.h"
#include "core/CDS_Queue.h"
#include "core/CDS_Stack.h"
#include "core/DS_Core.h"
#include "core/ValueTestSupport.h"
#include "data/GameImage.h"
#include "host/Runner_Reset.h"
#include "io/Buffer_Manager.h"
#include "room/Room.h"
#include "vm/CCode.h"
#include "vm/Code_Function.h"
#include "vm/DebugClient.h"
#include "vm/TNObjectBase.h"
#include "world/CInstance.h"

namespace {

struct RecordTest : ::testing::Test {
    Buffer_Standard buffer{16, eBuffer_Grow, 1};
    // The reader gets its own copy, cut at the write position, so it stays valid after Reset() and
    // never sees bytes left over from a longer record before it.
    AnswerReader Written()
    {
        AnswerReader in;
        in.bytes.assign(buffer.data, buffer.data + buffer.position);
        return in;
    }
    // Moves the write position back to 0; Written() goes by that position, so the next record
    // stands alone.
    void Reset() { buffer.Seek(0, 0); }
};

// Keeps the low eight bits of each int, so the tables below can mix character literals and values
// such as 0xF8.
std::vector<uint8_t> Bytes(std::initializer_list<int> bytes)
{
    std::vector<uint8_t> out;
    for (int b : bytes) out.push_back((uint8_t)b);
    return out;
}

// A value is a little-endian kind word followed by data whose size depends on the kind. The real
// 1.5 is the double 0x3FF8000000000000, so its last two bytes are F8 3F. A string sends its length
// with the terminator counted, 3 for "ab", and a null text is sent as "<null>" with length 7.
// Undefined, null and unset send the kind word alone, so a reader must not expect data after them.
TEST_F(RecordTest, DebugValuesCarryTheWholeKindWordAndTheirData)
{
    RValue marked = Real(2.0);
    // The mark is a flag on top of the kind. It has to appear in the word that is sent, here as
    // 0x40 in the top byte, while the data is still chosen as for a plain real: 2.0 follows as
    // eight bytes.
    marked.kind |= KIND_MARK_LIST;
    RValue nullString = OfKind(KIND_STRING, 0);
    struct Case {
        const char* what;
        RValue value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"real", Real(1.5), Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
        {"string", Str("ab"), Bytes({1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0})},
        {"null text", nullString, Bytes({1, 0, 0, 0, 7, 0, 0, 0, '<', 'n', 'u', 'l', 'l', '>', 0})},
        {"marked list", marked, Bytes({0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x40})},
        {"int32", OfKind(KIND_INT32, -2), Bytes({7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF})},
        {"int64", OfKind(KIND_INT64, 0x0102030405060708), Bytes({10, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1})},
        {"bool", OfKind(KIND_BOOL, 0), Bytes({13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"undefined", Undefined(), Bytes({5, 0, 0, 0})},
        {"null", OfKind(KIND_NULL, 0), Bytes({12, 0, 0, 0})},
        {"unset", OfKind(KIND_UNSET, 0), Bytes({0xFF, 0xFF, 0xFF, 0})},
    };
    for (Case& c : cases) {
        Reset();
        Debug_WriteValue(&buffer, &c.value);
        EXPECT_EQ(Written().bytes, c.bytes) << c.what;
        RValue_Release(&c.value);
    }

    // An array is sent as its address, not its contents, and the debugger asks for the rows
    // separately with that reference. The address differs from run to run, so this case can't sit
    // in the table of fixed bytes.
    RValue array = ArrayOf({{1}});
    Reset();
    Debug_WriteValue(&buffer, &array);
    AnswerReader in = Written();
    EXPECT_EQ(in.U32(), (uint32_t)KIND_ARRAY);
    EXPECT_EQ(in.U64(), (uint64_t)(uintptr_t)array.pRefArray);
    RValue_Release(&array);
}

TEST_F(RecordTest, ContainerCountsFollowTheRequestedStart)
{
    // A start of -1 asks for the whole container and gives its size up to 50, but 0 above that, so
    // 60 elements give nothing. Any other start gives what is left after it, at most 50: 60 - 55 =
    // 5, and 60 - 10 = 50. A start past the end isn't raised to 0, so 60 - 70 gives -10.
    struct Case {
        int size, start, count;
    } cases[] = {
        {60, -1, 0}, {50, -1, 50}, {3, -1, 3}, {60, 55, 5}, {60, 0, 50}, {60, 10, 50}, {60, 60, 0}, {60, 70, -10},
    };
    for (const Case& c : cases) EXPECT_EQ(Debug_ContainerCount(c.size, c.start), c.count) << c.size << " " << c.start;
}

// Containers are registered in global tables, so the runner is reset on both sides of a test;
// otherwise handles from one test would still resolve in the next.
struct ContainerTest : RecordTest {
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }
    // Reads count elements that must be reals, twelve bytes apiece: a kind word of 0 and then the
    // double. The reader is passed by pointer so that the caller goes on where the elements end.
    static std::vector<double> Reals(AnswerReader* in, int count)
    {
        std::vector<double> values;
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(in->U32(), 0u);
            values.push_back(in->F64());
        }
        return values;
    }
};

// The record is the size, the count being sent, then that many values. The size is sent even when
// the count is 0, which lets the debugger see that 60 elements exist and ask again with a start.
TEST_F(ContainerTest, ListsSendUpToFiftyElementsFromTheStart)
{
    int handle = DS_CreateList();
    CDS_List* list = g_DSListTable.Get(handle);
    for (int i = 0; i < 60; i++) {
        RValue v = Real(i);
        list->Add(&v);
    }
    Debug_WriteContainer(&buffer, DEBUG_DS_LIST, handle, -1);
    AnswerReader all = Written();
    EXPECT_EQ(all.U32(), 60u);
    EXPECT_EQ(all.U32(), 0u);
    EXPECT_TRUE(all.AtEnd());

    Reset();
    Debug_WriteContainer(&buffer, DEBUG_DS_LIST, handle, 55);
    AnswerReader tail = Written();
    EXPECT_EQ(tail.U32(), 60u);
    EXPECT_EQ(tail.U32(), 5u);
    EXPECT_EQ(Reals(&tail, 5), (std::vector<double>{55, 56, 57, 58, 59}));
    EXPECT_TRUE(tail.AtEnd());

    Reset();
    Debug_WriteContainer(&buffer, DEBUG_DS_LIST, handle, 70);
    AnswerReader beyond = Written();
    EXPECT_EQ(beyond.U32(), 60u);
    // The count is read as signed here: a start of 70 in 60 elements sends -10 as it is and no
    // elements after it.
    EXPECT_EQ(beyond.S32(), -10);
    EXPECT_TRUE(beyond.AtEnd());
}

// A failed lookup answers one word of all ones where the size would be, and nothing more. The
// cases cover a handle that was freed, handles never given out, a negative one, and kinds outside
// the known set.
TEST_F(ContainerTest, MissingHandlesAndUnknownKindsAnswerAllOnes)
{
    // Making and freeing a list gives a handle that was valid once, which tests the freed slot and
    // not just an index beyond the table.
    int list = DS_CreateList();
    DS_FreeList(list);
    struct Case {
        int kind, handle;
    } cases[] = {{DEBUG_DS_LIST, list}, {DEBUG_DS_LIST, -1},   {DEBUG_DS_MAP, 99},  {DEBUG_DS_STACK, 0},
                 {DEBUG_DS_QUEUE, 5},   {DEBUG_DS_PRIORITY, 0}, {DEBUG_DS_GRID, 0}, {6, 0}, {-3, 0}};
    for (const Case& c : cases) {
        Reset();
        Debug_WriteContainer(&buffer, c.kind, c.handle, 0);
        AnswerReader in = Written();
        EXPECT_EQ(in.U32(), 0xFFFFFFFFu) << c.kind << " " << c.handle;
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST_F(ContainerTest, StacksQueuesPrioritiesAndMapsInTheirOrders)
{
    CDS_Stack* stack = new CDS_Stack();
    CDS_Queue* queue = new CDS_Queue();
    CDS_Priority* priority = new CDS_Priority();
    // The priorities fall as the values rise, 9 for value 1 down to 6 for value 4, so a pair can
    // be checked later by its sum of 10 without knowing the order.
    for (int i = 1; i <= 4; i++) {
        RValue v = Real(i);
        RValue p = Real(10 - i);
        stack->Push(&v);
        queue->Enqueue(&v);
        priority->Add(&v, &p);
    }
    RValue dropped = Undefined();
    // Four values went in and one is gone, so the record must say 3 and begin at the head;
    // counting from the first slot used would show the 1 again.
    queue->Dequeue();  // the head is now 2
    int stackHandle = g_DSStackTable.Add(stack);
    int queueHandle = g_DSQueueTable.Add(queue);
    int priorityHandle = g_DSPriorityTable.Add(priority);

    // Positions in a stack count from the top, so start 1 skips the 4 and leaves three values,
    // going down.
    Debug_WriteContainer(&buffer, DEBUG_DS_STACK, stackHandle, 1);
    AnswerReader s = Written();
    EXPECT_EQ(s.U32(), 4u);
    EXPECT_EQ(s.U32(), 3u);
    EXPECT_EQ(Reals(&s, 3), (std::vector<double>{3, 2, 1}));  // one below the top first

    Reset();
    Debug_WriteContainer(&buffer, DEBUG_DS_QUEUE, queueHandle, -1);
    AnswerReader q = Written();
    EXPECT_EQ(q.U32(), 3u);
    EXPECT_EQ(q.U32(), 3u);
    EXPECT_EQ(Reals(&q, 3), (std::vector<double>{2, 3, 4}));

    Reset();
    Debug_WriteContainer(&buffer, DEBUG_DS_PRIORITY, priorityHandle, 2);
    AnswerReader p = Written();
    EXPECT_EQ(p.U32(), 4u);
    EXPECT_EQ(p.U32(), 2u);
    // A priority queue sends the value and then its priority, the latter as a bare double without
    // a kind word. Which two entries come is left open; the test asks only that a priority belongs
    // to its value, such as 7 with 3.
    for (int i = 2; i < 4; i++) {
        EXPECT_EQ(p.U32(), 0u);
        double value = p.F64();
        double prio = p.F64();
        EXPECT_EQ(prio, 10 - value);
    }
    EXPECT_TRUE(p.AtEnd());

    int mapHandle = DS_CreateMap(1);  // one bucket: iteration is insertion order
    CDS_Map* map = g_DSMapTable.Get(mapHandle);
    for (const char* key : {"a", "b", "c"}) {
        RValue k = Str(key);
        // The value is the character code of the key, 97 for "a", so the reader can check that a
        // value arrived next to its own key.
        RValue v = Real(key[0]);
        map->Add(&k, &v);
        // The map keeps its own hold on the key, so the local one can be released before the
        // record is written.
        RValue_Release(&k);
    }
    Reset();
    Debug_WriteContainer(&buffer, DEBUG_DS_MAP, mapHandle, 1);
    AnswerReader m = Written();
    EXPECT_EQ(m.U32(), 3u);
    EXPECT_EQ(m.U32(), 2u);
    // Map entries are two full values, key then value, and a start of 1 skips the entry for "a".
    for (const char* key : {"b", "c"}) {
        EXPECT_EQ(m.U32(), 1u);
        EXPECT_EQ(m.Str(), key);
        EXPECT_EQ(m.U32(), 0u);
        EXPECT_EQ(m.F64(), (double)key[0]);
    }
    EXPECT_TRUE(m.AtEnd());
    RValue_Release(&dropped);
}

TEST_F(ContainerTest, GridsSendWholeColumnsWhenSmallEnough)
{
    // A grid is cut only between columns, never inside one. With start -1 a grid of 20 x 20 is
    // sent whole while 30 x 20 sends no column. With start 3 the 30 x 20 grid sends one column of
    // 20, and a start equal to the width sends none. A grid without rows still reports its 5
    // columns, though no cell follows.
    struct Case {
        int width, height, start;
        uint32_t columns;
    } cases[] = {{30, 20, -1, 0}, {20, 20, -1, 20}, {30, 20, 3, 1}, {30, 20, 30, 0}, {5, 0, -1, 5}};
    for (const Case& c : cases) {
        CDS_Grid* grid = new CDS_Grid(c.width, c.height);
        for (int x = 0; x < c.width; x++)
            for (int y = 0; y < c.height; y++) {
                // Column and row can both be read from the value, so 304 is column 3, row 4, and
                // swapped axes would show up.
                RValue v = Real(x * 100 + y);
                DS_Grid_SetValue(grid, x, y, &v);
            }
        int handle = g_DSGridTable.Add(grid);
        Reset();
        Debug_WriteContainer(&buffer, DEBUG_DS_GRID, handle, c.start);
        AnswerReader in = Written();
        EXPECT_EQ(in.U32(), (uint32_t)c.width);
        EXPECT_EQ(in.U32(), (uint32_t)c.height);
        EXPECT_EQ(in.U32(), c.columns) << c.width << "x" << c.height << " from " << c.start;
        // Start -1 means the whole grid, so its first column is 0.
        int first = c.start > 0 ? c.start : 0;
        for (uint32_t column = 0; column < c.columns; column++)
            for (int y = 0; y < c.height; y++) {
                EXPECT_EQ(in.U32(), 0u);
                EXPECT_EQ(in.F64(), (first + (int)column) * 100 + y);
            }
        EXPECT_TRUE(in.AtEnd());
        // Remove takes the grid out of the table and hands it back, which leaves the deleting to
        // the test.
        delete g_DSGridTable.Remove(handle);
    }
}

// Debug_SetContainerElement reports whether it stored the value. The position has to lie inside
// the container, and for a grid it is the column while the second number is the row. In a grid of
// 2 x 3, column 2 and row 3 are each one too far; in the containers of three, position 3 is.
TEST_F(ContainerTest, SettingAnElementNeedsAPositionInsideTheContainer)
{
    int listHandle = DS_CreateList();
    CDS_Queue* queue = new CDS_Queue();
    CDS_Stack* stack = new CDS_Stack();
    for (int i = 0; i < 3; i++) {
        RValue v = Real(i);
        g_DSListTable.Get(listHandle)->Add(&v);
        queue->Enqueue(&v);
        stack->Push(&v);
    }
    int queueHandle = g_DSQueueTable.Add(queue);
    int stackHandle = g_DSStackTable.Add(stack);
    int gridHandle = g_DSGridTable.Add(new CDS_Grid(2, 3));
    int mapHandle = DS_CreateMap(1);
    RValue k = Str("key");
    RValue zero = Real(0);
    g_DSMapTable.Get(mapHandle)->Add(&k, &zero);
    RValue_Release(&k);

    RValue text = Str("set");
    struct Case {
        int kind, handle, position, second;
        bool set;
    } cases[] = {
        {DEBUG_DS_LIST, listHandle, 3, 0, false},   {DEBUG_DS_LIST, listHandle, -1, 0, false},
        {DEBUG_DS_QUEUE, queueHandle, 3, 0, false}, {DEBUG_DS_STACK, stackHandle, 3, 0, false},
        {DEBUG_DS_GRID, gridHandle, 2, 0, false},   {DEBUG_DS_GRID, gridHandle, 0, 3, false},
        {DEBUG_DS_MAP, mapHandle, 1, 0, false},     {DEBUG_DS_LIST, listHandle + 7, 0, 0, false},
        {9, 0, 0, 0, false},
        {DEBUG_DS_LIST, listHandle, 2, 0, true},    {DEBUG_DS_QUEUE, queueHandle, 0, 0, true},
        {DEBUG_DS_STACK, stackHandle, 0, 0, true},  {DEBUG_DS_GRID, gridHandle, 1, 2, true},
        {DEBUG_DS_MAP, mapHandle, 0, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Debug_SetContainerElement(c.kind, c.handle, c.position, c.second, &text), c.set)
            << c.kind << " " << c.position;

    // The kind is tested first, because pRefString means something only while the value holds a
    // string.
    auto isText = [](const RValue* v) {
        return RValue_Kind(v) == KIND_STRING && strcmp(v->pRefString->text, "set") == 0;
    };
    EXPECT_TRUE(isText(&g_DSListTable.Get(listHandle)->items[2]));
    // Position 0 of a queue is the element at its head, and position 0 of a stack is its top.
    EXPECT_TRUE(isText(&queue->items[queue->head]));
    EXPECT_TRUE(isText(stack->Top()));
    EXPECT_TRUE(isText(g_DSGridTable.Get(gridHandle)->Cell(1, 2)));
    RValue key = Str("key");
    EXPECT_TRUE(isText(&g_DSMapTable.Get(mapHandle)->Find(&key)->value));
    RValue_Release(&key);
    // This also shows that the nine refused calls took no reference to the string.
    EXPECT_EQ(text.pRefString->refCount, 6);  // five copies held, one here
    RValue_Release(&text);
}

// The record repeats the buffer's own header, then gives the offset and length of the window and
// its bytes. 2500 bytes make two windows of 1024 and a last one of 452 at offset 2048. A page past
// the end, such as 7, answers with that last window, and an empty buffer answers offset 0 and
// length 0.
TEST_F(RecordTest, BufferPagesAreKilobyteWindows)
{
    int handle = Buffer_Create(2500, eBuffer_Fixed, 4);
    IBuffer* source = Buffer_Get(handle);
    for (int i = 0; i < 2500; i++) source->data[i] = (uint8_t)(i * 7);
    // A position other than 0 shows that the header reports the buffer's position and that the
    // window doesn't depend on it.
    source->position = 12;
    int empty = Buffer_Create(0, eBuffer_Grow, 1);
    struct Case {
        int index;
        uint32_t page;
        uint32_t offset, length;
    } cases[] = {{handle, 0, 0, 1024}, {handle, 1, 1024, 1024}, {handle, 2, 2048, 452}, {handle, 7, 2048, 452},
                 {empty, 3, 0, 0}};
    for (const Case& c : cases) {
        Reset();
        Debug_WriteBufferPage(&buffer, c.index, c.page);
        AnswerReader in = Written();
        EXPECT_EQ(in.U32(), (uint32_t)c.index);
        IBuffer* b = Buffer_Get(c.index);
        EXPECT_EQ(in.U32(), (uint32_t)b->size);
        EXPECT_EQ(in.U32(), (uint32_t)b->type);
        EXPECT_EQ(in.U32(), (uint32_t)b->alignment);
        EXPECT_EQ(in.U32(), (uint32_t)b->position);
        EXPECT_EQ(in.U32(), c.offset) << c.page;
        EXPECT_EQ(in.U32(), c.length) << c.page;
        // Stops the test before memcmp could read past the end of a record that came out short.
        ASSERT_TRUE(in.Has(c.length));
        if (c.length > 0) {
            EXPECT_EQ(0, memcmp(in.bytes.data() + in.at, b->data + c.offset, c.length));
        }
        in.at += c.length;
        EXPECT_TRUE(in.AtEnd());
    }
    Buffer_Delete(empty);
    Buffer_Delete(handle);
    // A deleted buffer still gets its index echoed, followed by all ones in place of the size.
    Reset();
    Debug_WriteBufferPage(&buffer, handle, 0);
    AnswerReader gone = Written();
    EXPECT_EQ(gone.U32(), (uint32_t)handle);
    EXPECT_EQ(gone.U32(), 0xFFFFFFFFu);
    EXPECT_TRUE(gone.AtEnd());
}

// Array lookups start from live values, so the fixture provides one place they can be held: an
// instance linked into the current room. TearDown unlinks the room and the instance before
// deleting it, so no global or room pointer is left aimed at freed memory.
struct ArrayTest : RecordTest {
    CRoom room;
    CInstance* holder = nullptr;
    void SetUp() override
    {
        holder = new CInstance(0, 0, 100001, 0, false);
        room.activeHead = holder;
        Current_Room = &room;
    }
    void TearDown() override
    {
        Current_Room = nullptr;
        room.activeHead = nullptr;
        delete holder;
    }
};

TEST_F(ArrayTest, OnlyArraysHeldByLiveValuesAreSent)
{
    // Row r has r elements of value r, so row 0 is empty and a row's length tells which row it is.
    std::vector<std::vector<double>> rows(12);
    for (int r = 0; r < 12; r++) rows[r] = std::vector<double>((size_t)r, r);
    RValue array = ArrayOf(rows);
    RValue inner = ArrayOf({{7, 8}});
    // The one element of row 1 becomes an array, which makes the record carry an address among the
    // doubles and gives Debug_FindArray something to find below the top level.
    RValue_Copy(&array.pRefArray->rows[1].elements[0], &inner);  // nested one level down
    // Storing the array in a variable of the instance is what makes it reachable; the local value
    // alone would not, as the stray array further down shows.
    RValue_Copy(holder->GetVarRef(CODE_ID_SCRIPT_BASE + 3), &array);
    uint64_t reference = (uint64_t)(uintptr_t)array.pRefArray;

    // At most ten of the 12 rows go out at once, so start 0 sends 10 and start 5 sends the
    // remaining 7. Start -1 sends the header alone, with start 0 in it. A start at or past the end
    // is echoed and sends no rows.
    struct Case {
        int first;
        uint32_t start, sent;
    } cases[] = {{-1, 0, 0}, {0, 0, 10}, {5, 5, 7}, {12, 12, 0}, {20, 20, 0}};
    for (const Case& c : cases) {
        Reset();
        Debug_WriteArrayRows(&buffer, reference, c.first);
        AnswerReader in = Written();
        EXPECT_EQ(in.U64(), reference);
        EXPECT_EQ(in.U32(), 12u);
        EXPECT_EQ(in.U32(), c.start);
        EXPECT_EQ(in.U32(), c.sent) << c.first;
        for (uint32_t r = 0; r < c.sent; r++) {
            uint32_t row = c.start + r;
            ASSERT_EQ(in.U32(), row);  // row r holds r elements
            for (uint32_t i = 0; i < row; i++) {
                uint32_t kind = in.U32();
                // Both kinds carry eight bytes, but the nested array's are an address and not a
                // double.
                if (kind == KIND_ARRAY) in.U64();
                else in.F64();
            }
        }
        EXPECT_TRUE(in.AtEnd());
    }

    EXPECT_NE(Debug_FindArray((uint64_t)(uintptr_t)inner.pRefArray), nullptr);
    // The stray array is perfectly valid memory, yet its answer has zero rows, because a reference
    // counts only if it is found among live values. The address comes from the debugger and may be
    // stale, so it must not be followed before it is found.
    RValue stray = ArrayOf({{1}});
    Reset();
    Debug_WriteArrayRows(&buffer, (uint64_t)(uintptr_t)stray.pRefArray, 0);
    AnswerReader none = Written();
    none.U64();
    EXPECT_EQ(none.U32(), 0u);  // held by nothing the runner can reach
    EXPECT_EQ(none.U32(), 0u);
    EXPECT_EQ(none.U32(), 0u);
    EXPECT_EQ(Debug_FindArray(0x1000), nullptr);
    RValue_Release(&stray);
    RValue_Release(&inner);
    RValue_Release(&array);
}

// A reference resolves to an instance in the room or to a registered script object. Zero and an
// address that belongs to neither give null, so callers must check the result.
TEST_F(ArrayTest, ObjectReferencesMustNameALiveObject)
{
    EXPECT_EQ(Debug_FindObject((uint64_t)(uintptr_t)holder), holder);
    EXPECT_EQ(Debug_FindObject(0), nullptr);
    EXPECT_EQ(Debug_FindObject(0x1234), nullptr);
    TNObjectBase* plain = TNObjectBase_Alloc(2, (int32_t)KIND_UNSET, true);
    EXPECT_EQ(Debug_FindObject((uint64_t)(uintptr_t)plain), plain);
    TNObjectBase_Free(plain);
}

// The table keeps free entries among its objects: an object registered
// past the table's count is found, and so is an array only it holds.
TEST_F(ArrayTest, ObjectsAndTheirArraysAreFoundAnywhereInTheTable)
{
    // Freeing the first 199 objects lowers the table's count but leaves the last one at its high
    // index. A search that stopped at the count would miss it, and the assertion on tableIndex
    // makes sure the test really sets up that gap.
    std::vector<TNObjectBase*> made;
    for (int i = 0; i < 200; i++) made.push_back(TNObjectBase_Alloc(1, (int32_t)KIND_UNSET, true));
    TNObjectBase* last = made.back();
    made.pop_back();
    for (TNObjectBase* object : made) TNObjectBase_Free(object);
    ASSERT_GE(last->tableIndex, ScriptObjectTable.count);
    EXPECT_EQ(Debug_FindObject((uint64_t)(uintptr_t)last), last);
    RValue array = ArrayOf({{1, 2}});
    // The slot of this object is the one place a search can reach the array from, so finding it
    // proves that the array search covers the whole table too.
    RValue_Copy(&last->slots[0], &array);
    EXPECT_EQ(Debug_FindArray((uint64_t)(uintptr_t)array.pRefArray), array.pRefArray);
    RValue_Release(&array);
    TNObjectBase_Free(last);
}

// The record is a count, then a name and a value per property. The internal name is stored without
// the enumerable flag and must be listed all the same. The names are sorted before comparing,
// since their order is not promised.
TEST_F(RecordTest, ObjectPropertiesListOwnNamesWithInternalOnes)
{
    TNObjectBase* object = TNObjectBase_Alloc(0, (int32_t)KIND_UNSET, false);
    RValue one = Real(1);
    TNObjectBase_AddValue(object, "alpha", &one, PROP_ENUMERABLE);
    TNObjectBase_AddValue(object, "[[Class]]", &one, PROP_CONFIGURABLE);
    Debug_WriteObjectProperties(&buffer, object);
    AnswerReader in = Written();
    ASSERT_EQ(in.U32(), 2u);
    std::vector<std::string> names;
    for (int i = 0; i < 2; i++) {
        names.push_back(in.Str());
        uint32_t kind = in.U32();
        // These kinds are followed by eight bytes; leaving them unread would make the next name
        // start in the middle of a value.
        if (kind == KIND_REAL || kind == KIND_BOOL) {
            in.F64();
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"[[Class]]", "alpha"}));
    EXPECT_TRUE(in.AtEnd());
    TNObjectBase_Free(object);
}

// The record is 79 four-byte fields, then the number of set variables as the eightieth, then an id
// and a value per variable. The index into fields is one less than the field number, so physics
// fields 57 to 74 sit at 56 to 73.
TEST_F(RecordTest, InstanceRecordHoldsEightyFieldsAndTheSetVariables)
{
    CInstance instance(12.5f, -3.0f, 100007, 0, false);
    instance.hspeed = 2.0f;
    instance.alarm[11] = 9;
    instance.maskIndex = -1;
    instance.timelineLoop = 1;
    RValue value = Str("v");
    RValue_Copy(instance.GetVarRef(CODE_ID_SCRIPT_BASE + 4), &value);
    // The instance holds its own reference to the string, so the record can still read it after
    // this release.
    RValue_Release(&value);

    Debug_WriteInstance(&buffer, &instance);
    AnswerReader in = Written();
    std::vector<uint32_t> fields;
    for (int i = 0; i < 79; i++) fields.push_back(in.U32());
    EXPECT_EQ(fields[0], 100007u);
    // Floats travel as their raw bits, so they are copied back into a float and not converted from
    // the integer.
    float x, y, h;
    memcpy(&x, &fields[2], 4);
    memcpy(&y, &fields[3], 4);
    memcpy(&h, &fields[8], 4);
    EXPECT_EQ(x, 12.5f);
    EXPECT_EQ(y, -3.0f);
    EXPECT_EQ(h, 2.0f);
    EXPECT_EQ(fields[33], 9u);            // alarm 11
    EXPECT_EQ(fields[46], 0xFFFFFFFFu);   // mask_index -1
    for (int f = 56; f <= 73; f++) EXPECT_EQ(fields[f], 0u) << "physics field " << f + 1;
    EXPECT_EQ(fields[78], 1u);            // timeline_loop
    EXPECT_EQ(in.U32(), 1u);              // one set variable
    EXPECT_EQ(in.S32(), CODE_ID_SCRIPT_BASE + 4);
    EXPECT_EQ(in.U32(), (uint32_t)KIND_STRING);
    EXPECT_EQ(in.Str(), "v");
    EXPECT_TRUE(in.AtEnd());
}

TEST_F(RecordTest, PhysicsFieldsComeFromTheBody)
{
    CInstance instance(0, 0, 1, 0, false);
    // Stands in for the physics lookup: instance 1 has a body, and the others report none by
    // returning false. The remaining members keep the zeros set first, so fixed rotation and
    // kinematic must read 0.
    auto read = [](const CInstance* which, DebugPhysicsBody* out) {
        if (which->id != 1) return false;
        *out = DebugPhysicsBody{};
        out->active = out->bullet = out->dynamic = out->sleeping = true;
        out->angularVelocity = 180;
        out->angle = 90;
        out->inertia = 51;
        out->mass = 2;
        return true;
    };
    auto installed = Debug_ReadPhysicsBody;
    Debug_ReadPhysicsBody = read;
    Debug_WriteInstance(&buffer, &instance);
    AnswerReader in = Written();
    // Skips the 56 fields before the physics ones, 224 bytes in.
    in.at = 56 * 4;
    EXPECT_EQ(in.U32(), 1u);  // active
    EXPECT_EQ(in.U32(), 0u);  // fixed rotation
    EXPECT_FLOAT_EQ(in.F32(), 180.0f);
    for (int i = 0; i < 6; i++) in.F32();
    EXPECT_FLOAT_EQ(in.F32(), 90.0f);  // rotation in degrees
    EXPECT_EQ(in.U32(), 1u);           // bullet
    in.F32();
    in.F32();
    EXPECT_EQ(in.U32(), 1u);  // dynamic
    EXPECT_EQ(in.U32(), 0u);  // kinematic
    EXPECT_FLOAT_EQ(in.F32(), 51.0f);
    EXPECT_FLOAT_EQ(in.F32(), 2.0f);
    EXPECT_EQ(in.U32(), 1u);  // sleeping

    // Without a body every physics field is 0.
    CInstance plain(0, 0, 2, 0, false);
    buffer.Seek(0, 0);
    Debug_WriteInstance(&buffer, &plain);
    in = Written();
    in.at = 56 * 4;
    for (int field = 57; field <= 74; field++) EXPECT_EQ(in.U32(), 0u) << field;
    Debug_ReadPhysicsBody = installed;
}

TEST_F(RecordTest, CodeIsSentWithItsBytesPaddedToWholeWords)
{
    int index = GameData_CodeCount + 5;  // outside the game data: no byte code of its own
    CCode* code = CCode::Construct(index, 0);
    code->name = "ten";
    // The last word has FF in the two bytes past the length of 10. They must arrive as zeros,
    // which shows that the padding is written and not copied from the code.
    uint32_t words[3] = {0x04030201, 0x08070605, 0xFFFF0A09};
    VMBuffer byteCode;
    byteCode.code = words;
    byteCode.length = 10;
    code->byteCode = &byteCode;

    Debug_WriteCode(&buffer);
    AnswerReader in = Written();
    EXPECT_EQ(in.U32(), (uint32_t)Code_LiveCount);
    bool found = false;
    // Other code may be live as well, so the test walks the records until its own index turns up.
    while (in.Has(4) && !found) {
        uint32_t codeIndex = in.U32();
        std::string name = in.Str();
        uint32_t length = in.U32();
        if (codeIndex == (uint32_t)index) {
            found = true;
            EXPECT_EQ(name, "ten");
            EXPECT_EQ(length, 10u);
            EXPECT_EQ(std::vector<uint8_t>(in.bytes.begin() + (long)in.at, in.bytes.begin() + (long)in.at + 12),
                      Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}));
        }
        // Moves to the next record by rounding the length up to whole words: (10 + 3) / 4 * 4 =
        // 12.
        in.at += (length + 3) / 4 * 4;
    }
    EXPECT_TRUE(found);
    // The byte code and its words are locals of this test, so they are detached before the code
    // object is deleted.
    code->byteCode = nullptr;
    delete code;
}

}  // namespace
