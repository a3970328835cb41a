// Push events and local notifications in a running game: the queue is
// dispatched newest first as the Push event with its map in async_load,
// local notifications fire once at their time on an injected clock, are
// listed and cancelled, and a handler that cancels or schedules while the
// events are walked. Registration for remote notifications fails here.
#include "platform/Push.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "draw/GameDrawTestSupport.h"
#include "platform/AppDelegate_Push.h"
#include "platform/Function_Push.h"
#include "platform/InfoPlist.h"
#include "platform/LocalNotifications.h"
#include "vm/Code_Function.h"
#include "world/Function_Date.h"
#include "world/Run_Globals.h"

namespace {

// Microseconds, as the injected clock counts them. Time stands still until a test moves it, so a
// notification can be tried one microsecond before it is due.
int64_t g_now = 0;
int64_t FakeClock() { return g_now; }

// An async_load map split by the type of its values, so that a status sent as text instead of a
// number would not compare equal. Both maps are compared whole, so an unexpected extra key fails
// too.
struct Event {
    std::map<std::string, std::string> texts;
    std::map<std::string, double> reals;
    bool operator==(const Event& other) const { return texts == other.texts && reals == other.reals; }
};

// Lets a failed comparison print the keys and values. Texts are quoted and numbers are not, which
// keeps "1" and 1 apart.
std::ostream& operator<<(std::ostream& out, const Event& event)
{
    for (const auto& [key, value] : event.texts) out << key << "=\"" << value << "\" ";
    for (const auto& [key, value] : event.reals) out << key << "=" << value << " ";
    return out;
}

class PushGameTest : public drawtest::GameDrawTest {
protected:
    void SetUp() override
    {
        GameDrawTest::SetUp();
        g_now = 1000000;
        LocalNotifications_SetClock(FakeClock);
        Push_SetEnabled(true);
    }

    // A game whose object prints every push event's map, then runs extra.
    void StartGame(const std::string& extra = "")
    {
        // The handler joins "push " and the JSON of the async_load map into one debug line, which
        // Events later reads back. The extra code runs after that line is printed, so it may
        // destroy the map without spoiling the record.
        gamebuild::GameFile file;
        int event = file.AddAsm("Object_obj_push_Other_71",
                                "push.s \"push \"\npushbltn.v $async_load\ncall.i json_encode, 1\nadd.v.s\n"
                                "call.i show_debug_message, 1\npopz.v\n" +
                                    extra + "exit.i\n");
        gamebuild::FileObject object;
        object.name = "obj_push";
        object.events = {{7, 71, event}};
        file.objects = {object};
        gamebuild::FileRoom room;
        room.name = "rm_push";
        // A single instance, so each event prints exactly one line.
        room.instances = {{0, 0, 0, 100001}};
        ASSERT_NO_FATAL_FAILURE(Start(file, room));
        // Set again although SetUp did so, so that both hold after Start, whatever it has changed.
        LocalNotifications_SetClock(FakeClock);
        Push_SetEnabled(true);
    }

    static RValue Str(const char* text)
    {
        RValue value = {};
        // The value starts out as undefined, so there is no earlier content when the string is
        // stored.
        value.kind = KIND_UNDEFINED;
        RValue_SetString(&value, text);
        return value;
    }
    static RValue Num(double real)
    {
        RValue value = {};
        value.kind = KIND_REAL;
        value.val = real;
        return value;
    }
    static double Call(const char* name, std::initializer_list<RValue> args)
    {
        BuiltinCall call(Builtin_Find(name), args);
        return call.Real();
    }
    // The date value seconds from now.
    static double In(double seconds)
    {
        // Date values count days, so seconds are divided by 86400: 10 seconds add about 0.000116.
        // The current date comes from the date function and not from g_now, so the tests look at
        // distances from g_now and never at absolute dates.
        RValue now = Num(0);
        F_DateCurrentDatetime(&now, nullptr, nullptr, 0, nullptr);
        return now.val + seconds / 86400.0;
    }
    static double Schedule(double seconds, const char* message, const char* data)
    {
        // The order is fire time, title, message, data. Of these the handler sees only the data,
        // while the message shows up in the log and in listings.
        return Call("push_local_notification", {Num(In(seconds)), Str("title"), Str(message), Str(data)});
    }

    std::vector<Event> Events()
    {
        std::vector<Event> events;
        // Reading starts at the mark left by the last call, so each event is returned once.
        for (size_t i = seen_; i < loadertest::Lines().size(); i++) {
            const std::string& line = loadertest::Lines()[i];
            // This tests whether the line starts with "push ". Those are 5 characters, so the JSON
            // begins at offset 5.
            if (line.rfind("push ", 0) != 0) continue;
            json_object* object = json_tokener_parse(line.c_str() + 5);
            EXPECT_NE(object, nullptr) << line;
            Event event;
            json_object_object_foreach(object, key, value)
            {
                if (json_object_is_type(value, json_type_string)) event.texts[key] = json_object_get_string(value);
                else event.reals[key] = json_object_get_double(value);
            }
            // The texts were copied into the event, so the parsed object can go.
            json_object_put(object);
            events.push_back(event);
        }
        seen_ = loadertest::Lines().size();
        return events;
    }

    // An event has exactly three keys: its type, its status and one text, which is "data",
    // "reg_id" or "error" depending on type and outcome.
    static Event Expect(const char* type, double status, const char* key, const char* text)
    {
        Event event;
        event.texts["type"] = type;
        event.reals["status"] = status;
        event.texts[key] = text;
        return event;
    }

    // Index of the first log line not yet looked at. It has to return to 0 when the log begins
    // anew.
    size_t seen_ = 0;
};

// Every kind of event with its map; two queued in one frame arrive newest first.
TEST_F(PushGameTest, EventsArriveNewestFirstWithTheirMaps)
{
    StartGame();
    // The list below is this order reversed. A failed register or remote event carries its text as
    // "error", a successful register as "reg_id" and the others as "data". The null text at the
    // end arrives as an empty string.
    Push_QueueEvent(1, PUSH_TYPE_REGISTER, "0a1b2c");
    Push_QueueEvent(0, PUSH_TYPE_REGISTER, "no service");
    Push_QueueEvent(1, PUSH_TYPE_REMOTE, "{\"aps\":1}");
    Push_QueueEvent(0, PUSH_TYPE_REMOTE, "JSON error");
    Push_QueueEvent(1, PUSH_TYPE_LOCAL, "payload");
    Push_QueueEvent(1, PUSH_TYPE_LOCAL, nullptr);
    TickRunner();
    const std::vector<Event> expected = {
        Expect("local", 1, "data", ""),
        Expect("local", 1, "data", "payload"),
        Expect("remote", 0, "error", "JSON error"),
        Expect("remote", 1, "data", "{\"aps\":1}"),
        Expect("register", 0, "error", "no service"),
        Expect("register", 1, "reg_id", "0a1b2c"),
    };
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(LinesWith("Queue PushEvent: type="), 6);
    EXPECT_EQ(LinesWith("dispatching push events..."), 1);
    // One step took all six events, so a second one finds nothing. After dispatch async_load no
    // longer names a map.
    TickRunner();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(AsyncLoad, -1);
}

TEST_F(PushGameTest, ALocalNotificationFiresOnceAtItsTime)
{
    StartGame();
    EXPECT_EQ(Schedule(10, "wake up", "alarm"), 1);
    EXPECT_TRUE(Logged("Scheduled local notification in 9 seconds") ||
                Logged("Scheduled local notification in 10 seconds"));
    // The badge goes up with the pending notification and is back at 0 once it has fired.
    EXPECT_EQ(LocalNotifications_BadgeNumber(), 1);
    const LocalNotification* scheduled = LocalNotifications_Get(0);
    ASSERT_NE(scheduled, nullptr);
    // The date value holds whole seconds: the fire time is 9 to 11 s away.
    EXPECT_GE(scheduled->fireTime - g_now, 9000000);
    EXPECT_LE(scheduled->fireTime - g_now, 11000000);
    // One microsecond early nothing may happen, and at exactly the fire time it must. The pointer
    // is read before the steps because firing removes the notification from the list.
    g_now = scheduled->fireTime - 1;
    TickRunner();
    EXPECT_TRUE(Events().empty());
    g_now += 1;
    TickRunner();
    EXPECT_EQ(Events(), std::vector<Event>{Expect("local", 1, "data", "alarm")});
    EXPECT_TRUE(Logged("---Received Local Notification: body=wake up"));
    EXPECT_EQ(LocalNotifications_BadgeNumber(), 0);
    EXPECT_EQ(LocalNotifications_Count(), 0);
    // 100 seconds later nothing comes again, as a notification fires once and is gone.
    g_now += 100000000;
    TickRunner();
    EXPECT_TRUE(Events().empty());
    // A time in the past fires at the next step.
    EXPECT_EQ(Schedule(-3600, "late", "past"), 1);
    // An hour in the past is reported as 0 seconds, not as a negative time, and the next step
    // delivers it without the clock moving.
    EXPECT_TRUE(Logged("Scheduled local notification in 0 seconds"));
    TickRunner();
    EXPECT_EQ(Events(), std::vector<Event>{Expect("local", 1, "data", "past")});
    // A date far beyond any clock waits for ever.
    EXPECT_EQ(Call("push_local_notification", {Num(1e300), Str("t"), Str("never"), Str("d")}), 1);
    // About eleven and a half days pass. The date of 1e300 days is far beyond what a 64-bit count
    // of microseconds can hold, yet it must neither wrap into the past and fire nor be dropped
    // from the list.
    g_now += 1000000000000;
    TickRunner();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(LocalNotifications_Count(), 1);
}

TEST_F(PushGameTest, NotificationsNeedPushEnabled)
{
    StartGame();
    // StartGame switches push on, so it has to be switched off after it. The call then answers 0
    // and stores nothing.
    Push_SetEnabled(false);
    EXPECT_EQ(Schedule(5, "m", "d"), 0);
    EXPECT_TRUE(Logged("Push notifications have not been enabled"));
    EXPECT_EQ(LocalNotifications_Count(), 0);
}

TEST_F(PushGameTest, ListingAndCancelling)
{
    StartGame();
    Schedule(100, "first", "1");
    Schedule(200, "second", "2");
    Schedule(300, "third", "3");
    int map = DS_CreateMap();
    // An entry from before the listing. The size of 2 below shows that the map is emptied before
    // "message" and "data" are written.
    DS_MapAddString(map, "stale", "x");
    // Works for string entries only, since it reads the value's string directly. The entry found
    // belongs to the map, while the key made for the search is released here.
    auto entry = [map](const char* key) {
        RValue name = Str(key);
        const MapEntry* found = DS_GetMap(map)->Find(&name);
        RValue_Release(&name);
        return found != nullptr ? std::string(found->value.pRefString->text) : "<none>";
    };
    EXPECT_EQ(Call("push_get_first_local_notification", {Num(map)}), 0);
    EXPECT_EQ(DS_GetMap(map)->Size(), 2);
    EXPECT_EQ(entry("message"), "first");
    EXPECT_EQ(entry("data"), "1");
    // Cancelling the one just listed: the next is the one that followed it.
    EXPECT_EQ(Call("push_cancel_local_notification", {Num(0)}), 1);
    // The cancel moved "second" from index 1 down to 0. The walk steps back with it and answers 0.
    // Had it gone on to index 1, "second" would have been skipped.
    EXPECT_EQ(Call("push_get_next_local_notification", {Num(map)}), 0);
    EXPECT_EQ(entry("message"), "second");
    EXPECT_EQ(Call("push_get_next_local_notification", {Num(map)}), 1);
    EXPECT_EQ(entry("message"), "third");
    // Past the last one the answer is -1, and the map is left empty rather than holding "third".
    EXPECT_EQ(Call("push_get_next_local_notification", {Num(map)}), -1);
    EXPECT_EQ(DS_GetMap(map)->Size(), 0);
    // An index beyond either end cancels nothing and answers 0, so two of the three remain.
    EXPECT_EQ(Call("push_cancel_local_notification", {Num(5)}), 0);
    EXPECT_EQ(Call("push_cancel_local_notification", {Num(-1)}), 0);
    // A map index below 0: the answer without a map.
    EXPECT_EQ(Call("push_get_first_local_notification", {Num(-1)}), 0);
    EXPECT_EQ(LocalNotifications_Count(), 2);
    DS_FreeMap(map);
}

// The handler cancels every scheduled notification and schedules a new one
// while two due notifications are being dispatched: each due one arrives
// once, the new one at its own time.
TEST_F(PushGameTest, AHandlerThatCancelsAndSchedulesWhileTheEventsAreWalked)
{
    // Arguments are pushed last first, so the call receives the date, "t", "m" and "again". The
    // handler also destroys the async_load map it was given, which the dispatch has to survive.
    std::string cancelAll =
        "push.d 0\nconv.d.v\ncall.i push_cancel_local_notification, 1\npopz.v\n"
        "push.d 0\nconv.d.v\ncall.i push_cancel_local_notification, 1\npopz.v\n"
        "push.s \"again\"\nconv.s.v\npush.s \"m\"\nconv.s.v\npush.s \"t\"\nconv.s.v\n"
        "call.i date_current_datetime, 0\ncall.i push_local_notification, 4\npopz.v\n"
        "pushbltn.v $async_load\ncall.i ds_map_destroy, 1\npopz.v\n";
    StartGame(cancelAll);
    Schedule(0, "a", "due1");
    Schedule(0, "b", "due2");
    Schedule(50, "c", "later");
    // The due ones leave the list before any handler runs, so index 0 is "later" in the first
    // handler. Its second cancel finds the list empty, and then it adds an "again". The second
    // handler removes that one and adds its own.
    TickRunner();
    std::vector<Event> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].texts["data"], "due2");  // newest first
    EXPECT_EQ(events[1].texts["data"], "due1");
    // Each handler scheduled one "again" for now; the first handler's
    // cancels took "later" and the second's took the first "again".
    EXPECT_EQ(LocalNotifications_Count(), 1);
    // The "again" that fires here schedules another in its handler, and that one must wait for a
    // later step, so only one event arrives.
    TickRunner();
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].texts["data"], "again");
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
}

// Events queued from another thread while the game steps all arrive.
TEST_F(PushGameTest, EventsQueuedFromAnotherThread)
{
    StartGame();
    // A constant known at compile time, which is why the lambda can use it without capturing it.
    const int count = 200;
    std::thread producer([] {
        for (int i = 0; i < count; i++) Push_QueueEvent(1, PUSH_TYPE_REMOTE, std::to_string(i).c_str());
    });
    int seen = 0;
    // The limit on frames makes a lost event end in a failed count instead of an endless loop.
    for (int frame = 0; frame < 1000 && seen < count; frame++) {
        TickRunner();
        seen += (int)Events().size();
    }
    producer.join();
    // The loop can reach its limit while the producer is still queuing, so one more step after the
    // join collects the rest. An event delivered twice would push the sum above 200.
    TickRunner();
    seen += (int)Events().size();
    EXPECT_EQ(seen, count);
}

TEST_F(PushGameTest, RemoteRegistrationFailsOnThisPlatform)
{
    const struct {
        const char* info;
        bool enabled;
    } cases[] = {{"[Info]\nEnablePushNotification = 1\n", true}, {"[Info]\nOther = 1\n", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        // Run by hand so that each case gets a fresh game. The pairs still match, because the
        // framework calls SetUp before the body and TearDown after it.
        TearDown();
        SetUp();
        StartGame();
        InfoPlist_LoadFromString(c.info);
        // The fixture object stays the same across the cases, so the mark must be put back by hand
        // to match the new game's log.
        seen_ = 0;
        // StartGame left push on. Switching it off makes the value checked below the work of
        // SetupPushNotifcations alone.
        Push_SetEnabled(false);
        SetupPushNotifcations();
        EXPECT_EQ(Push_IsEnabled(), c.enabled ? 1 : 0);
        TickRunner();
        std::vector<Event> expected;
        // Where push is enabled, registration fails at once and is reported as an event with
        // status 0. Push itself stays enabled. The other cases never try to register, so neither
        // the event nor the log line appears.
        if (c.enabled) expected.push_back(Expect("register", 0, "error", PUSH_REGISTRATION_UNSUPPORTED));
        EXPECT_EQ(Events(), expected);
        EXPECT_EQ(Logged(std::string("Error in push registration. Error: ") + PUSH_REGISTRATION_UNSUPPORTED), c.enabled);
        InfoPlist_LoadFromString(nullptr);
    }
}

TEST(PushRegistrationTest, TheFamilyRegistersInItsOrderWithFlagZero)
{
    // Registration appends to the table of functions, so the count taken beforehand is the index
    // of the family's first entry. Each expected entry gives a name, its number of arguments and
    // its flag.
    int first = g_BuiltinFunctionCount;
    InitPushFunctions();
    const RegisteredEntry expected[] = {
        {"push_local_notification", 4, 0},
        {"push_get_first_local_notification", 1, 0},
        {"push_get_next_local_notification", 1, 0},
        {"push_cancel_local_notification", 1, 0},
    };
    ExpectRegistered(first, expected, 4);
}

}  // namespace
