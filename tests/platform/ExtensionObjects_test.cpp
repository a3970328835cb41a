/*
 * Checks how class names in the settings become extension objects, and how calls and broadcasts
 * reach the methods of those objects with arguments and results converted. The probe classes are
 * registered for each test; their recording methods write what they received to Seen(), while the
 * bridge's own messages are read from Lines(). Making the objects already runs onLaunch and Init,
 * so most tests clear Seen() before the call they look at. Methods that return something read
 * g_answer and g_answerText as they run, so these must be set beforehand. The last two tests load
 * a built game whose own code makes the calls.
 */
#include "platform/ExtensionObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/Platform.h"
#include "core/ValueTestSupport.h"
#include "host/RunLoop.h"
#include "load/LoaderTestSupport.h"
#include "platform/ExtensionCallSupport.h"
#include "platform/Function_Platform.h"
#include "platform/InfoPlist.h"
#include "vm/Code_Variable.h"
#include "vm/VariableAccess.h"
#include "world/ExtensionTestSupport.h"

using namespace loadertest;

namespace {

// What the probe classes' methods saw: the selector, then per argument its
// encoding and value as text.
std::vector<std::string>& Seen()
{
    // Lives as long as the program, so entries of an earlier test stay until SetUp clears them.
    static std::vector<std::string> seen;
    return seen;
}

// The leading letter is the value's own encoding, so a number that arrives in the wrong member
// shows up even when its digits are right: an int gives "i-7", a double "d-7".
std::string Describe(const ExtensionValue& v)
{
    char text[128];
    switch (v.type) {
    // Seventeen significant digits tell any two doubles apart; nine do the same for the float
    // below, so 0.1 narrowed to float reads "f0.100000001".
    case 'd': snprintf(text, sizeof text, "d%.17g", v.d); break;
    case 'f': snprintf(text, sizeof text, "f%.9g", (double)v.f); break;
    case 'l': snprintf(text, sizeof text, "l%lld", (long long)v.l); break;
    case 'L': snprintf(text, sizeof text, "L%llu", (unsigned long long)v.L); break;
    case 'i': snprintf(text, sizeof text, "i%d", v.i); break;
    case 'I': snprintf(text, sizeof text, "I%u", v.I); break;
    case 's': snprintf(text, sizeof text, "s%d", v.s); break;
    case 'S': snprintf(text, sizeof text, "S%u", v.S); break;
    case 'c': snprintf(text, sizeof text, "c%d", v.c); break;
    case 'C': snprintf(text, sizeof text, "C%u", v.C); break;
    case '*': snprintf(text, sizeof text, "*%s", v.text ? v.text : "(null)"); break;
    // A missing object and an empty text stay distinct: "@(nil)" against "@". The same holds for
    // "*(null)" and "*" one line up.
    case '@': snprintf(text, sizeof text, "@%s", v.object ? v.object->text.c_str() : "(nil)"); break;
    // An argument the bridge left alone ends here, as would any encoding without a case above,
    // such as 'B'.
    default: snprintf(text, sizeof text, "unset"); break;
    }
    return text;
}

// The object behind every probe class. Its id is its number in order of creation and opens each
// line of Seen(), so "1:Init" is the second object made since SetUp.
struct Probe {
    int id;
    // Owns the characters a text result points to, so they outlive the method's return. They last
    // until the next Give call on this object or until it is destroyed; exttest::Call copies them
    // at once.
    std::string kept;  // the last text result
};

int& ProbesMade()
{
    static int made;
    return made;
}

// All the probe classes share this pair. The registry sees only void*, so DestroyProbe must cast
// back to the same type for the string in it to be freed.
void* CreateProbe() { return new Probe{ProbesMade()++, ""}; }
void DestroyProbe(void* self) { delete (Probe*)self; }

// The method now running. Each PROBE_METHOD wrapper sets it just before Record reads it, because a
// plain function pointer has no place for its own selector.
const ExtensionMethod* g_running;

// Every probe method records its call; the selector is found by the
// method's proc and the argument count.
template <int N>
void Record(void* self, const ExtensionValue* args, ExtensionValue* result)
{
    // A call with arguments reads like "0:mixed:with:and: d3 *a @b": object, selector, then one
    // description for each argument.
    std::string line = std::to_string(((Probe*)self)->id) + ":" + g_running->selector;
    for (int k = 0; k < N; k++) line += " " + Describe(args[k]);
    Seen().push_back(line);
}

// Results: the answer's number in the result's encoding, or its text.
double g_answer = 0;
// Must not be null, because Give assigns it to a std::string.
const char* g_answerText = "";

// The result's type has to be filled in before the call, since it decides which member is written.
// A 'v' or any other type not listed leaves the result untouched.
void Give(void* self, const ExtensionValue*, ExtensionValue* result)
{
    Probe* probe = (Probe*)self;
    probe->kept = g_answerText;
    switch (result->type) {
    case 'd': result->d = g_answer; break;
    case 'f': result->f = (float)g_answer; break;
    case 'l': result->l = (int64_t)g_answer; break;
    case 'L': result->L = (uint64_t)g_answer; break;
    case 'i': result->i = (int32_t)g_answer; break;
    case 'I': result->I = (uint32_t)g_answer; break;
    case 's': result->s = (int16_t)g_answer; break;
    case 'S': result->S = (uint16_t)g_answer; break;
    // The number goes through int first: a double such as 200 does not fit int8_t, and converting
    // it directly would be undefined, while 200 as an int becomes -56.
    case 'c': result->c = (int8_t)(int)g_answer; break;
    case 'C': result->C = (uint8_t)g_answer; break;
    // Stored like the others, yet the bridge has no conversion for 'B', so the caller gets nothing
    // and a line is logged.
    case 'B': result->B = g_answer != 0; break;
    case '*':
    case '@': result->text = probe->kept.c_str(); break;
    default: break;
    }
}

// Wraps each method so the recorder knows which selector ran.
#define PROBE_METHOD(selector, types, n) {selector, types, [](void* s, const ExtensionValue* a, ExtensionValue* r) { \
    static const ExtensionMethod self = {selector, types, nullptr};                                               \
    g_running = &self;                                                                                            \
    Record<n>(s, a, r);                                                                                           \
}}

// In the types text the first letter is the result and the rest are the arguments: "vd*@" returns
// nothing and takes a double, a C string and an object. The count given to PROBE_METHOD must equal
// the number of argument letters, or Record would read past the arguments or miss some. The order
// matters for "pick", where the candidates are tried from the top.
const ExtensionMethod PROBE_METHODS[] = {
    PROBE_METHOD("take_d:", "vd", 1), PROBE_METHOD("take_f:", "vf", 1), PROBE_METHOD("take_l:", "vl", 1),
    PROBE_METHOD("take_L:", "vL", 1), PROBE_METHOD("take_i:", "vi", 1), PROBE_METHOD("take_I:", "vI", 1),
    PROBE_METHOD("take_s:", "vs", 1), PROBE_METHOD("take_S:", "vS", 1), PROBE_METHOD("take_c:", "vc", 1),
    PROBE_METHOD("take_C:", "vC", 1), PROBE_METHOD("take_*:", "v*", 1), PROBE_METHOD("take_@:", "v@", 1),
    PROBE_METHOD("take_B:", "vB", 1),
    // The first candidate of "pick" takes a number, the second a text.
    PROBE_METHOD("pickNumber:", "vd", 1), PROBE_METHOD("pickText:", "v*", 1),
    PROBE_METHOD("mixed:with:and:", "vd*@", 3), PROBE_METHOD("pair:and:", "vd*", 2), PROBE_METHOD("none", "v", 0),
    {"give_d", "d", Give}, {"give_f", "f", Give}, {"give_l", "l", Give}, {"give_L", "L", Give},
    {"give_i", "i", Give}, {"give_I", "I", Give}, {"give_s", "s", Give}, {"give_S", "S", Give},
    {"give_c", "c", Give}, {"give_C", "C", Give}, {"give_*", "*", Give}, {"give_@", "@", Give},
    {"give_v", "v", Give}, {"give_B", "B", Give},
    PROBE_METHOD("onLaunch:", "v@", 1), PROBE_METHOD("Init", "v", 0), PROBE_METHOD("onPause", "v", 0),
    PROBE_METHOD("event:", "v*", 1),
};
const ExtensionClass PROBE_CLASS = {"ProbeExt", nullptr, CreateProbe, DestroyProbe, PROBE_METHODS,
                                    (int)(sizeof PROBE_METHODS / sizeof PROBE_METHODS[0])};

// A subclass that answers onResume itself and the rest through its base.
const ExtensionMethod SUB_METHODS[] = {PROBE_METHOD("onResume", "v", 0), PROBE_METHOD("event:", "vd", 1)};
// Its "event:" takes a double where the base class's takes a text, so a broadcast text does not
// fit this class. The 2 must match the length of SUB_METHODS.
const ExtensionClass SUB_CLASS = {"ProbeSub", &PROBE_CLASS, CreateProbe, DestroyProbe, SUB_METHODS, 2};

// A class whose Init and onPause change the array under the walk.
void DropAll(void*, const ExtensionValue*, ExtensionValue*)
{
    // Recorded before the reset, which destroys the very object this method runs on; nothing after
    // it may touch self.
    Seen().push_back("drop");
    ExtensionObjects_Reset();
}
// Has neither onLaunch nor Init, so making a DropExt leaves no line in Seen().
const ExtensionMethod DROP_METHODS[] = {{"onPause", "v", DropAll}};
const ExtensionClass DROP_CLASS = {"DropExt", nullptr, CreateProbe, DestroyProbe, DROP_METHODS, 1};

// Registers the probe classes before each test and takes them out after it. Registering creates no
// object; that happens when a test runs SetupExtensions.
class ExtensionObjectsTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        ExtensionClass_Register(&PROBE_CLASS);
        ExtensionClass_Register(&SUB_CLASS);
        ExtensionClass_Register(&DROP_CLASS);
        Seen().clear();
        // Numbers the probes from 0 again, which the "0:" and "1:" in the expected lines rely on.
        ProbesMade() = 0;
        g_answer = 0;
        g_answerText = "";
    }
    void TearDown() override
    {
        ExtensionClass_Unregister("ProbeExt");
        ExtensionClass_Unregister("ProbeSub");
        ExtensionClass_Unregister("DropExt");
        LoaderTest::TearDown();
    }

    static void Setup(const std::vector<std::string>& classes) { exttest::SetupClasses(classes); }

    // Kind 1 takes the text at its position, any other kind the number; exttest::Call then passes
    // 1 for a text and 2 for a number.
    static exttest::Outcome Call(const char* cls, const char* prefix, std::vector<int> kinds,
                                 std::vector<const char*> texts = {}, std::vector<double> reals = {})
    {
        // Fills short lists with null and 0 and cuts long ones, so a test may leave them out or
        // pass more than it needs.
        texts.resize(kinds.size());
        reals.resize(kinds.size());
        std::vector<exttest::Arg> args;
        for (size_t k = 0; k < kinds.size(); k++) {
            args.push_back(kinds[k] == 1 ? exttest::Arg(texts[k]) : exttest::Arg(reals[k]));
        }
        return exttest::Call(cls, prefix, args);
    }
};

// The settings name a class the registry does not hold, then one it does:
// the first is skipped with its line, the second made and started.
TEST_F(ExtensionObjectsTest, SettingsMakeTheRegisteredClassesOnly)
{
    Setup({"NSFileManager", "ProbeExt"});
    ASSERT_NE(ExtensionObjects_Get(), nullptr);
    ASSERT_EQ(ExtensionObjects_Get()->size(), 1u);
    EXPECT_EQ((*ExtensionObjects_Get())[0].cls, &PROBE_CLASS);
    // All objects are made before the first one is started. The extension number counts the
    // objects made and not the settings keys: ProbeExt is key 1 but extension 0. The spaces at the
    // ends of some lines belong to the text compared.
    std::vector<std::string> expected = {"Expecting 2 extensions",
                                         "Unable to create extension class NSFileManager",
                                         "Attempting to create extension class ProbeExt",
                                         "Created 1 classes ",
                                         "Calling onLaunch for extension 0",
                                         "Calling Init for extension 0 ",
                                         "End SetupExtensions "};
    EXPECT_EQ(Lines(), expected);
    // onLaunch is called with no object, hence "(nil)".
    EXPECT_EQ(Seen(), (std::vector<std::string>{"0:onLaunch: @(nil)", "0:Init"}));
}

TEST_F(ExtensionObjectsTest, CountsBelowOneOrNotNumbersMakeNoArray)
{
    // A missing count and one that is not a number both read as 0, while -3 is logged as it
    // stands. The cases with TNExtensionClass0 show that a class key alone makes no object.
    struct Case {
        const char* settings;
        const char* line;
    } cases[] = {
        {"", "Expecting 0 extensions"},
        {"[Info]\nTNNumExtensionClasses=0\nTNExtensionClass0=ProbeExt\n", "Expecting 0 extensions"},
        {"[Info]\nTNNumExtensionClasses=-3\n", "Expecting -3 extensions"},
        {"[Info]\nTNNumExtensionClasses=many\nTNExtensionClass0=ProbeExt\n", "Expecting 0 extensions"},
    };
    for (const Case& c : cases) {
        Lines().clear();
        InfoPlist_LoadFromString(c.settings);
        SetupExtensions();
        // No array at all, rather than an empty one.
        EXPECT_EQ(ExtensionObjects_Get(), nullptr) << c.settings;
        EXPECT_EQ(Lines(), (std::vector<std::string>{c.line, "End SetupExtensions "})) << c.settings;
    }
    // A missing or empty class key is skipped without a line.
    Lines().clear();
    // Key 0 is missing and key 1 is empty, so of the three only key 2 makes an object.
    InfoPlist_LoadFromString("[Info]\nTNNumExtensionClasses=3\nTNExtensionClass1=\nTNExtensionClass2=ProbeExt\n");
    SetupExtensions();
    ASSERT_NE(ExtensionObjects_Get(), nullptr);
    EXPECT_EQ(ExtensionObjects_Get()->size(), 1u);
    EXPECT_EQ(LinesWith("Unable to create"), 0);
}

// A count far beyond the class keys there are visits only those keys, in
// their number order, whether they are in the settings or in the options
// file; a key whose number is written otherwise than "%d" is none of them.
TEST_F(ExtensionObjectsTest, AHugeCountVisitsOnlyTheClassKeysThereAre)
{
    // Key 1999999999 lies below the first count but beyond the second, so ProbeSub is made only in
    // the first round; key 5 is within both.
    for (const char* count : {"2000000000", "100000000"}) {
        Lines().clear();
        // The keys are written out of order on purpose: ProbeExt at 5 must still come before
        // ProbeSub. "07" and "+8" are not how "%d" writes 7 and 8, so no DropExt is made.
        InfoPlist_LoadFromString((std::string("[Info]\nTNNumExtensionClasses=") + count +
                                  "\nTNExtensionClass1999999999=ProbeSub\nTNExtensionClass07=DropExt\n"
                                  "TNExtensionClass+8=DropExt\nTNExtensionClass5=ProbeExt\n")
                                     .c_str());
        SetupExtensions();
        ASSERT_NE(ExtensionObjects_Get(), nullptr);
        // The comparison adds 1 for the count that begins with 2: two objects there, one for the
        // other.
        ASSERT_EQ(ExtensionObjects_Get()->size(), 1u + (count[0] == '2'));
        EXPECT_EQ((*ExtensionObjects_Get())[0].cls, &PROBE_CLASS);
        if (count[0] == '2') EXPECT_EQ((*ExtensionObjects_Get())[1].cls, &SUB_CLASS);
        EXPECT_EQ(Lines()[0], std::string("Expecting ") + count + " extensions");
    }
}

// Each argument encoding receives the number or text converted as the
// method declares it.
TEST_F(ExtensionObjectsTest, ArgumentsAreConvertedByTheMethodsEncoding)
{
    Setup({"ProbeExt"});
    // Fractions are cut toward zero: -7.9 gives -7 and 65535.5 gives 65535. The small types wrap:
    // 40000 - 65536 = -25536, 200 - 256 = -56, and -1 becomes 255. A null text arrives as an empty
    // one, for '*' and '@' alike.
    struct Case {
        const char* prefix;
        int kind;
        double real;
        const char* text;
        const char* seen;
    } cases[] = {
        {"take_d", 0, 2.75, nullptr, "0:take_d: d2.75"},
        {"take_f", 0, 0.1, nullptr, "0:take_f: f0.100000001"},
        {"take_l", 0, -5e12 - 0.9, nullptr, "0:take_l: l-5000000000000"},
        {"take_L", 0, 1e19, nullptr, "0:take_L: L10000000000000000000"},
        {"take_i", 0, -7.9, nullptr, "0:take_i: i-7"},
        {"take_I", 0, 4294967295.0, nullptr, "0:take_I: I4294967295"},
        {"take_s", 0, 40000, nullptr, "0:take_s: s-25536"},
        {"take_S", 0, 65535.5, nullptr, "0:take_S: S65535"},
        {"take_c", 0, 200, nullptr, "0:take_c: c-56"},
        {"take_C", 0, -1, nullptr, "0:take_C: C255"},
        {"take_*", 1, 0, "text", "0:take_*: *text"},
        {"take_*", 1, 0, nullptr, "0:take_*: *"},
        {"take_@", 1, 0, "h\xC3\xA9", "0:take_@: @h\xC3\xA9"},
        {"take_@", 1, 0, nullptr, "0:take_@: @"},
        // An encoding the bridge does not convert is logged and left unset.
        {"take_B", 0, 1, nullptr, "0:take_B: unset"},
    };
    for (const Case& c : cases) {
        // Removes the onLaunch and Init lines of Setup as well as the case before.
        Seen().clear();
        exttest::Outcome outcome = Call("ProbeExt", c.prefix, {c.kind}, {c.text}, {c.real});
        EXPECT_EQ(Seen(), (std::vector<std::string>{c.seen})) << c.prefix;
        // A method that returns nothing must leave both of the caller's outputs as they were.
        EXPECT_FALSE(outcome.real || outcome.text) << c.prefix;
    }
    // The take_B case logged this, and its method was still run with the argument unset.
    EXPECT_TRUE(Logged("Unknown argument type B"));
    // Several arguments by position; the other array's entry is ignored.
    Seen().clear();
    // The selector takes d, * and @ in that order, so position 0 is read from the numbers and
    // positions 1 and 2 from the texts.
    Call("ProbeExt", "mixed", {0, 1, 1}, {"ignored", "a", "b"}, {3, 99, 99});
    EXPECT_EQ(Seen(), (std::vector<std::string>{"0:mixed:with:and: d3 *a @b"}));
}

TEST_F(ExtensionObjectsTest, ResultsComeBackAsANumberOrAText)
{
    Setup({"ProbeExt"});
    // Several answers fit only the right type: 1.8e19 is above the largest signed 64-bit number
    // and 4000000000 above the largest signed 32-bit one. A 'v' method sets nothing, even with an
    // answer of 7 waiting.
    struct Case {
        const char* prefix;
        double answer;
        const char* text;
        bool real;
        double number;
        const char* string;
    } cases[] = {
        {"give_d", -2.5, nullptr, true, -2.5, nullptr},
        {"give_f", 0.5, nullptr, true, 0.5, nullptr},
        {"give_l", -9e15, nullptr, true, -9e15, nullptr},
        {"give_L", 1.8e19, nullptr, true, 1.8e19, nullptr},
        {"give_i", -3, nullptr, true, -3, nullptr},
        {"give_I", 4000000000.0, nullptr, true, 4000000000.0, nullptr},
        {"give_s", -300, nullptr, true, -300, nullptr},
        {"give_S", 60000, nullptr, true, 60000, nullptr},
        {"give_c", -56, nullptr, true, -56, nullptr},
        {"give_C", 200, nullptr, true, 200, nullptr},
        {"give_*", 0, "plain", false, 0, "plain"},
        {"give_@", 0, "object", false, 0, "object"},
        {"give_v", 7, nullptr, false, 0, nullptr},
        {"give_B", 1, nullptr, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        g_answer = c.answer;
        // Null in the table means that no text is expected; Give still needs a valid string.
        g_answerText = c.text ? c.text : "";
        exttest::Outcome outcome = Call("ProbeExt", c.prefix, {});
        EXPECT_EQ(outcome.real, c.real) << c.prefix;
        // Checked only when a number came back, since otherwise this field holds the marker -12345
        // that exttest::Call starts with.
        if (c.real) EXPECT_EQ(outcome.number, c.number) << c.prefix;
        EXPECT_EQ(outcome.text, c.string != nullptr) << c.prefix;
        if (c.string) EXPECT_EQ(outcome.string, c.string) << c.prefix;
    }
    EXPECT_TRUE(Logged("Extension function returning unknown type B"));
}

// The same bits read signed and unsigned.
TEST_F(ExtensionObjectsTest, EightBitResultsKeepTheirSign)
{
    Setup({"ProbeExt"});
    // 200 is the bit pattern 0xC8; read as a signed byte it is 200 - 256 = -56, the value the
    // second half expects.
    g_answer = 200;
    EXPECT_EQ(Call("ProbeExt", "give_C", {}).number, 200);
    g_answer = (double)(int8_t)(uint8_t)200;
    EXPECT_EQ(Call("ProbeExt", "give_c", {}).number, -56);
}

TEST_F(ExtensionObjectsTest, LookUpFailuresAreLoggedAndSetNothing)
{
    // The kinds decide as much as the name: 1 is a text, 0 is passed on as a number. DropExt is
    // registered, but Setup makes no object of it, so it fails with the same line as an unknown
    // class.
    struct Case {
        const char* cls;
        const char* prefix;
        std::vector<int> kinds;
        const char* line;
    } cases[] = {
        {"NoSuchExt", "take_d", {0}, "Unable to find extension class for NoSuchExt"},
        // A registered class with no object.
        {"DropExt", "onPause", {}, "Unable to find extension class for DropExt"},
        // The only prefix match takes a double: a string does not fit.
        {"ProbeExt", "take_d", {1}, "Unable to find extension method take_d on class ProbeExt"},
        {"ProbeExt", "take_*", {0}, "Unable to find extension method take_* on class ProbeExt"},
        // Arity: one method named so, with one argument.
        {"ProbeExt", "take_d", {0, 0}, "Unable to find extension method take_d on class ProbeExt"},
        {"ProbeExt", "take_d", {}, "Unable to find extension method take_d on class ProbeExt"},
        // A prefix that is longer than the selector.
        {"ProbeExt", "take_d:x", {0}, "Unable to find extension method take_d:x on class ProbeExt"},
    };
    Setup({"ProbeExt"});
    for (const Case& c : cases) {
        Lines().clear();
        Seen().clear();
        // Two spare texts and numbers are passed each time; Call cuts them to the number of kinds
        // in the case.
        exttest::Outcome outcome = Call(c.cls, c.prefix, c.kinds, {"t", "t"}, {1, 1});
        EXPECT_FALSE(outcome.real || outcome.text) << c.line;
        EXPECT_TRUE(Seen().empty()) << c.line;
        // Exactly one line for each failure; a class that is not found is not followed by a second
        // line about the method.
        EXPECT_EQ(Lines(), (std::vector<std::string>{c.line}));
    }
}

TEST_F(ExtensionObjectsTest, WithoutObjectsEveryCallSaysSo)
{
    // Without settings there is no count, so SetupExtensions leaves no objects behind.
    InfoPlist_LoadFromString(nullptr);
    SetupExtensions();
    Lines().clear();
    EXPECT_FALSE(Call("ProbeExt", "give_d", {}).real);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Attempting to call extension function without any extensions"}));
    // The finder reports failure by an invocation whose method is null, so callers must test that
    // before using it.
    EXPECT_EQ(FindExtensionInvocation("ProbeExt", "give_d", 0).method, nullptr);
}

// A prefix chooses among candidates by the kinds of the arguments; the
// invocation finder takes the first of the arity without looking at types.
TEST_F(ExtensionObjectsTest, CandidatesAreCheckedInOrderByTheirTypes)
{
    Setup({"ProbeExt"});
    Seen().clear();
    // pickNumber: stands first and takes the number. The text in the next call does not fit it, so
    // the search goes on to pickText:.
    Call("ProbeExt", "pick", {0}, {nullptr}, {4});
    Call("ProbeExt", "pick", {1}, {"x"}, {0});
    EXPECT_EQ(Seen(), (std::vector<std::string>{"0:pickNumber: d4", "0:pickText: *x"}));
    // Both candidates take one argument, and without a look at types the first one wins.
    ExtensionInvocation invocation = FindExtensionInvocation("ProbeExt", "pick", 1);
    ASSERT_NE(invocation.method, nullptr);
    EXPECT_STREQ(invocation.method->selector, "pickNumber:");
    EXPECT_EQ(invocation.ArgumentType(0), 'd');
    // An index past the last argument gives 0 instead of a letter.
    EXPECT_EQ(invocation.ArgumentType(1), 0);
    // The type check comes here instead: a text is refused for 'd', while an int is accepted and
    // converted, so the method sees "d9".
    EXPECT_FALSE(invocation.SetArgument(0, ExtensionValue::Text("x")));
    EXPECT_TRUE(invocation.SetArgument(0, ExtensionValue::Int(9)));
    Seen().clear();
    invocation.Invoke();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"0:pickNumber: d9"}));
    // Neither candidate takes two arguments.
    EXPECT_EQ(FindExtensionInvocation("ProbeExt", "pick", 2).method, nullptr);
}

// The class named or a subclass of it serves, the first in array order;
// the methods looked up are the named class's own.
TEST_F(ExtensionObjectsTest, ASubclassObjectServesItsBaseClassName)
{
    // ProbeSub is object 0 and ProbeExt object 1. Both can serve the name ProbeExt, and the
    // earlier one gets the call.
    Setup({"ProbeSub", "ProbeExt"});
    Call("ProbeExt", "take_i", {0}, {nullptr}, {3});
    // Each object receives onLaunch and Init before the next one starts. ProbeSub defines neither,
    // so it runs the ones of its base.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"0:onLaunch: @(nil)", "0:Init", "1:onLaunch: @(nil)", "1:Init",
                                                "0:take_i: i3"}));
    Lines().clear();
    // take_i belongs to the base class only. A call by the name ProbeSub does not look there,
    // unlike the launch calls above.
    Call("ProbeSub", "take_i", {0}, {nullptr}, {3});
    EXPECT_TRUE(Logged("Unable to find extension method take_i on class ProbeSub"));
}

// Broadcasts reach every object that answers, base-class methods included,
// in array order; an object whose method takes other encodings is passed
// over.
TEST_F(ExtensionObjectsTest, BroadcastsGoToEveryObjectThatAnswers)
{
    Setup({"ProbeExt", "ProbeSub", "ProbeExt"});
    Seen().clear();
    // Resigning sends onPause, which all three answer, ProbeSub through its base. Becoming active
    // sends onResume, which only ProbeSub has.
    RunLoop_ResignActive();
    RunLoop_BecomeActive();
    ExtensionValue text = ExtensionValue::Text("hello");
    // The return value counts the methods that ran. Object 1 has its own "event:" for a double,
    // and that hides the base's text version, so it is passed over and logged.
    EXPECT_EQ(ExtensionObjects_Broadcast("event:", &text, 1), 2);
    // The argument count must fit as well: "event:" takes one, so with none nobody is called.
    EXPECT_EQ(ExtensionObjects_Broadcast("event:", nullptr, 0), 0);
    EXPECT_EQ(ExtensionObjects_Broadcast("nothing", nullptr, 0), 0);
    std::vector<std::string> expected = {"0:onPause", "1:onPause", "2:onPause", "1:onResume", "0:event: *hello",
                                         "2:event: *hello"};
    EXPECT_EQ(Seen(), expected);
    EXPECT_TRUE(Logged("Extension 1 takes other arguments for event:"));
    // ads_event's text goes out the same way.
    Seen().clear();
    BuiltinReal(F_AdsEvent, {Str("from the game")});
    EXPECT_EQ(Seen(), (std::vector<std::string>{"0:event: *from the game", "2:event: *from the game"}));
}

// A handler that destroys every object during the walk ends the walk.
TEST_F(ExtensionObjectsTest, AHandlerThatDropsTheObjectsEndsTheBroadcast)
{
    Setup({"ProbeExt", "DropExt", "ProbeExt"});
    Seen().clear();
    // The count is 2 because the dropping handler itself ran. The third object was destroyed along
    // with the array, and the walk must not touch it again.
    EXPECT_EQ(ExtensionObjects_Broadcast("onPause", nullptr, 0), 2);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"0:onPause", "drop"}));
    EXPECT_EQ(ExtensionObjects_Get(), nullptr);
}

// Gives -1 when the global does not exist, cannot be read or holds no real number, so a test must
// not expect -1 as a proper value.
double GlobalReal(const char* name)
{
    int slot = Code_Variable_FindGlobalSlot(name);
    RValue stored = {};
    // The variable id is the slot plus 100000.
    if (slot < 0 || !GlobalObject_GetVariableById(slot + 100000, ARRAY_NO_INDEX, &stored)) return -1;
    return stored.kind == KIND_REAL ? stored.val : -1;
}

// The settings come from the options file beside the game; the game's code
// calls the class's methods by its extension functions.
TEST_F(ExtensionObjectsTest, AGameCallsItsClassThroughTheOptionsFile)
{
    std::string options = "[iOS]\nTNNumExtensionClasses=1\nTNExtensionClass0=\"ProbeExt\"\n";
    // Must be in place before Load, which makes the extension objects.
    Put("options.ini", std::vector<uint8_t>(options.begin(), options.end()));
    // Set before Load too, since the game's global code calls probe_give while it is being loaded.
    g_answer = 6;
    gamebuild::GameFile file;
    // Arguments are pushed last first: "word" goes on the stack before 1.5, so the call is
    // probe_take(1.5, "word") and the method sees "d1.5 *word". The result of probe_give is kept
    // in a global that the test can read afterwards.
    int main = file.AddAsm("main",
                           "push.s \"word\"\nconv.s.v\npush.d 1.5\nconv.d.v\ncall.i probe_take, 2\npopz.v\n"
                           "call.i probe_give, 0\npop.v.v global.$given\nexit.i");
    file.globalInit.push_back(main);
    // The game calls probe_take and probe_give, while externalName holds the prefix the method is
    // found by: "pair" leads to "pair:and:". The argument types 2 and 1 are a number and then a
    // text.
    gamebuild::FileExtension package = extensiontest::ClassPackage("ProbeExt", {{"probe_take", 1}, {"probe_give", 2}});
    package.files[0].functions[0].externalName = "pair";
    package.files[0].functions[0].argumentTypes = {2, 1};
    package.files[0].functions[1].externalName = "give_d";
    file.extensions = {package};
    ASSERT_EQ(Load(file), 0);
    ASSERT_NE(ExtensionObjects_Get(), nullptr);
    EXPECT_TRUE(Logged("Created 1 classes "));
    EXPECT_EQ(GlobalReal("given"), 6);
    // Searched for rather than compared as a whole, because Seen() also holds the onLaunch and
    // Init lines.
    EXPECT_NE(std::find(Seen().begin(), Seen().end(), "0:pair:and: d1.5 *word"), Seen().end());
}

// Without an options file the settings beside the game name the classes.
TEST_F(ExtensionObjectsTest, AGameCallsItsClassThroughInfoIniAlone)
{
    std::string settings = "[Info]\nTNNumExtensionClasses=1\nTNExtensionClass0=ProbeExt\n";
    Put("Info.ini", std::vector<uint8_t>(settings.begin(), settings.end()));
    // Takes the path of the game; the settings are then found in the Info.ini beside it. This
    // comes before Load, which needs them to make the objects.
    InfoPlist_Load(PathOf("game.ios").c_str());
    g_answer = 4;
    gamebuild::GameFile file;
    int main = file.AddAsm("main", "call.i probe_give, 0\npop.v.v global.$given\nexit.i");
    file.globalInit.push_back(main);
    gamebuild::FileExtension package = extensiontest::ClassPackage("ProbeExt", {{"probe_give", 2}});
    package.files[0].functions[0].externalName = "give_d";
    file.extensions = {package};
    ASSERT_EQ(Load(file), 0);
    // Shows that no options file was loaded, so the class name can only have come from Info.ini.
    EXPECT_EQ(RunnerIni.ini, nullptr);
    ASSERT_NE(ExtensionObjects_Get(), nullptr);
    EXPECT_TRUE(Logged("Created 1 classes "));
    EXPECT_EQ(GlobalReal("given"), 4);
}

}  // namespace
