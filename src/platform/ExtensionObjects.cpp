// The extension classes' registry and objects: see the header.
#include "platform/ExtensionObjects.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "core/Platform.h"
#include "platform/InfoPlist.h"

// The registry's state: the classes stay for the process, the objects for
// a run.
struct ExtensionRegistry {
    // Pointers to the callers' records, not copies: a record must stay alive while it is
    // registered and while objects made from it exist.
    std::vector<const ExtensionClass*> classes;
    std::vector<ExtensionInstance>* objects = nullptr;  // null when none were configured
    const ExtObject* launchOptions = nullptr;  // none on this platform
};

// Built on first use, so a class registered from another file's static initialiser finds the
// registry ready whatever the order of initialisation.
static ExtensionRegistry& Registry()
{
    static ExtensionRegistry registry;
    return registry;
}

static std::vector<const ExtensionClass*>& Classes() { return Registry().classes; }

// ---- Values ----

const std::string* ExtObject::Find(const char* key) const
{
    for (const auto& entry : entries) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

// A known key has its value replaced where it stands, so keys set this way stay unique and in the
// order of their first setting.
void ExtObject::Set(const std::string& key, const std::string& value)
{
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    entries.emplace_back(key, value);
}

ExtensionValue ExtensionValue::Double(double value)
{
    ExtensionValue v;
    v.type = 'd';
    v.d = value;
    return v;
}

ExtensionValue ExtensionValue::Int(int32_t value)
{
    ExtensionValue v;
    v.type = 'i';
    v.i = value;
    return v;
}

// Keeps the pointer, not a copy: the characters must live until the value has been used.
ExtensionValue ExtensionValue::Text(const char* value)
{
    ExtensionValue v;
    v.type = '*';
    v.text = value;
    return v;
}

ExtensionValue ExtensionValue::Object(const ExtObject* value)
{
    ExtensionValue v;
    v.type = '@';
    v.object = value;
    return v;
}

// The test for 0 is needed because strchr also finds the string's terminator, which would make an
// unset type count as a number.
static bool IsNumberType(char type) { return type != 0 && strchr("dIifLlSsCcB", type) != nullptr; }
// The encodings an argument can be converted into (a bool only comes back).
static bool IsArgumentType(char type) { return type != 0 && strchr("dIifLlSsCc*@", type) != nullptr; }

// The type tag says which member to read. 64-bit integers beyond 2^53 are rounded to a nearby
// double; a type that is no number gives 0.
static double NumberOf(const ExtensionValue& v)
{
    switch (v.type) {
    case 'd': return v.d;
    case 'f': return v.f;
    case 'l': return (double)v.l;
    case 'L': return (double)v.L;
    case 'i': return v.i;
    case 'I': return v.I;
    case 's': return v.s;
    case 'S': return v.S;
    case 'c': return v.c;
    case 'C': return v.C;
    case 'B': return v.B ? 1 : 0;
    default: return 0;
    }
}

// Truncation toward zero that stays defined for every double: NaN gives 0,
// values past the range its end.
static int64_t TruncateSigned(double value)
{
    if (std::isnan(value)) return 0;
    // As a double this literal is 2^63, the first value the cast could not hold, so the comparison
    // catches exactly the values that are too large.
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return (int64_t)value;
}

static uint64_t TruncateUnsigned(double value)
{
    if (value >= 18446744073709551615.0) return UINT64_MAX;
    // From 2^63 up to 2^64 the value fits only the unsigned type. Smaller ones go through the
    // signed cast below, so negatives wrap in a defined way: -1 becomes UINT64_MAX.
    if (value >= 9223372036854775808.0) return (uint64_t)value;
    return (uint64_t)TruncateSigned(value);
}

// Integers narrower than 64 bits keep the low bits of the truncated number and are not clamped:
// 300 as 'c' becomes 44, -1 as 'C' becomes 255 and 3000000000 as 'i' becomes -1294967296. 'l' and
// 'L' stop at the end of their range.
static void SetNumber(char type, double number, ExtensionValue* out)
{
    out->type = type;
    out->l = 0;
    switch (type) {
    case 'd': out->d = number; break;
    case 'f': out->f = (float)number; break;
    case 'l': out->l = TruncateSigned(number); break;
    case 'L': out->L = TruncateUnsigned(number); break;
    case 'i': out->i = (int32_t)TruncateUnsigned(number); break;
    case 'I': out->I = (uint32_t)TruncateUnsigned(number); break;
    case 's': out->s = (int16_t)TruncateUnsigned(number); break;
    case 'S': out->S = (uint16_t)TruncateUnsigned(number); break;
    case 'c': out->c = (int8_t)TruncateUnsigned(number); break;
    case 'C': out->C = (uint8_t)TruncateUnsigned(number); break;
    case 'B': out->B = number != 0; break;
    default: break;
    }
}

// ---- Classes ----

void ExtensionClass_Register(const ExtensionClass* cls)
{
    // A second registration under the same name takes over the first one's place, so a name stands
    // in the list at most once.
    for (const ExtensionClass*& held : Classes()) {
        if (strcmp(held->name, cls->name) == 0) {
            held = cls;
            return;
        }
    }
    Classes().push_back(cls);
}

// Takes the class out of later look-ups only. Objects already made keep their pointer to the
// record and are still destroyed through it. An unknown name changes nothing.
void ExtensionClass_Unregister(const char* name)
{
    auto& classes = Classes();
    for (size_t i = 0; i < classes.size(); i++) {
        if (strcmp(classes[i]->name, name) == 0) {
            classes.erase(classes.begin() + (long)i);
            return;
        }
    }
}

const ExtensionClass* ExtensionClass_Find(const char* name)
{
    if (name == nullptr) return nullptr;
    for (const ExtensionClass* cls : Classes()) {
        if (strcmp(cls->name, name) == 0) return cls;
    }
    return nullptr;
}

// Compares the records' addresses, not their names, while walking up the superclasses; a class
// counts as a kind of itself.
static bool IsKindOf(const ExtensionClass* cls, const ExtensionClass* of)
{
    for (; cls != nullptr; cls = cls->superclass) {
        if (cls == of) return true;
    }
    return false;
}

// types holds the result's type and then one character for each argument. "vd*" has two arguments
// and gives 3 - 1 + 2 = 4; callers add the same 2 to their own count or take it off again.
static int ArityOf(const ExtensionMethod* method) { return (int)strlen(method->types) - 1 + 2; }

// The method of that exact selector in the class or its superclasses.
static const ExtensionMethod* RespondsTo(const ExtensionClass* cls, const char* selector)
{
    // The class itself comes before its superclasses, so a method it redefines is the one found.
    for (; cls != nullptr; cls = cls->superclass) {
        for (int m = 0; m < cls->methodCount; m++) {
            if (strcmp(cls->methods[m].selector, selector) == 0) return &cls->methods[m];
        }
    }
    return nullptr;
}

// ---- Invocations ----

int ExtensionInvocation::ArgumentCount() const { return method ? ArityOf(method) - 2 : 0; }

// Argument k stands at k + 1, after the result's type. An index out of range gives 0, which
// SetArgument refuses.
char ExtensionInvocation::ArgumentType(int k) const
{
    return k >= 0 && k < ArgumentCount() ? method->types[k + 1] : 0;
}

// Converts the value to the type the method declares: numbers to any number type, text to '*' or
// '@', an object to '@' alone. A pair that does not fit returns false and leaves the argument as
// it was.
bool ExtensionInvocation::SetArgument(int k, const ExtensionValue& value)
{
    char type = ArgumentType(k);
    // A method may declare more arguments than args has room for, so the index is held against
    // both limits.
    if (type == 0 || k >= EXTENSION_MAX_ARGUMENTS) return false;
    ExtensionValue& out = args[k];
    if (!IsArgumentType(type)) {
        char text[2] = {type, 0};
        dbg_csol->Output("Unknown argument type %s\n", text);
        return false;
    }
    if (IsNumberType(type)) {
        if (!IsNumberType(value.type)) return false;
        SetNumber(type, NumberOf(value), &out);
        return true;
    }
    if (value.type == '@') {
        if (type != '@') return false;
        out = value;
        return true;
    }
    if (value.type != '*') return false;
    // A null text is passed on as an empty one, so the method gets a valid string.
    const char* text = value.text != nullptr ? value.text : "";
    if (type == '*') {
        out = ExtensionValue::Text(text);
    } else {
        // The text is wrapped in an object kept in this invocation, and the argument points to it.
        // Invoke must therefore run on this same invocation while it lives; a copy's argument
        // would still point into the first.
        strings[k] = ExtObject();
        strings[k].text = text;
        out = ExtensionValue::Object(&strings[k]);
    }
    return true;
}

// The result is cleared and tagged with the declared type before the call, so nothing remains of
// an earlier one. Without a method nothing happens and the result stays as it was.
void ExtensionInvocation::Invoke()
{
    if (method == nullptr) return;
    result = ExtensionValue();
    result.type = method->types[0];
    method->proc(target, args, &result);
}

// The first object of the class or a subclass of it; logs when none.
static const ExtensionInstance* FindTarget(const char* className, const ExtensionClass** cls)
{
    if (Registry().objects == nullptr) {
        dbg_csol->Output("Attempting to call extension function without any extensions\n");
        return nullptr;
    }
    *cls = ExtensionClass_Find(className);
    if (*cls != nullptr) {
        // Objects are tried in the order they were created, and the first that fits gets the call,
        // however many there are of the class.
        for (const ExtensionInstance& object : *Registry().objects) {
            if (IsKindOf(object.cls, *cls)) return &object;
        }
    }
    dbg_csol->Output("Unable to find extension class for %s\n", className ? className : "(null)");
    return nullptr;
}

// The name need only be the start of the selector: "show" with n = 1 matches "showText:" if that
// takes one argument. An empty name matches any selector with the right number of arguments.
static bool IsCandidate(const ExtensionMethod* method, const char* name, int n)
{
    return ArityOf(method) == n + 2 && strncmp(method->selector, name, strlen(name)) == 0;
}

// Returns an invocation with target and method set and the arguments still to be filled in. When
// no object or method is found both stay at their defaults, and Invoke then does nothing. The
// first match in the table wins, whatever its argument types.
ExtensionInvocation FindExtensionInvocation(const char* className, const char* method, int n)
{
    ExtensionInvocation invocation;
    const ExtensionClass* cls = nullptr;
    const ExtensionInstance* target = FindTarget(className, &cls);
    if (target == nullptr || method == nullptr) return invocation;
    for (int m = 0; m < cls->methodCount; m++) {
        if (IsCandidate(&cls->methods[m], method, n)) {
            invocation.target = target->self;
            invocation.method = &cls->methods[m];
            break;
        }
    }
    return invocation;
}

// Kind 1 is text and any other kind a number; '*' and '@' take text. It reads n types after the
// result's, so the argument count has to be checked first, as IsCandidate does in the call below.
static bool TypesFit(const ExtensionMethod* method, int n, const int* kinds)
{
    for (int k = 0; k < n; k++) {
        char type = method->types[k + 1];
        bool text = type == '*' || type == '@';
        if (text != (kinds[k] == 1)) return false;
    }
    return true;
}

// Unlike FindExtensionInvocation this also matches the argument types, so methods that share a
// prefix and a count can be told apart. outReal and outText are not written on failure or for a
// 'v' result, so the caller sets their defaults beforehand.
void CallExtensionFunction(const char* className, const char* prefix, int id, int argc, const char* const* texts,
                           const double* reals, const int* kinds, double* outReal, const char** outText)
{
    const ExtensionClass* cls = nullptr;
    const ExtensionInstance* target = FindTarget(className, &cls);
    if (target == nullptr) return;
    const char* name = prefix != nullptr ? prefix : "";
    const ExtensionMethod* found = nullptr;
    // A count outside the range skips the search and ends in the same message as a method that is
    // not found.
    if (argc >= 0 && argc <= EXTENSION_MAX_ARGUMENTS) {
        for (int m = 0; m < cls->methodCount && found == nullptr; m++) {
            const ExtensionMethod* method = &cls->methods[m];
            if (IsCandidate(method, name, argc) && TypesFit(method, argc, kinds)) found = method;
        }
    }
    if (found == nullptr) {
        dbg_csol->Output("Unable to find extension method %s on class %s\n", name, className);
        return;
    }
    ExtensionInvocation invocation;
    invocation.target = target->self;
    invocation.method = found;
    for (int k = 0; k < argc; k++) {
        ExtensionValue value = kinds[k] == 1 ? ExtensionValue::Text(texts[k]) : ExtensionValue::Double(reals[k]);
        invocation.SetArgument(k, value);
    }
    invocation.Invoke();
    const ExtensionValue& result = invocation.result;
    switch (result.type) {
    case 'v': break;
    case '*':
    // The pointer alone is handed out, and the invocation ends with this function, so the text has
    // to live somewhere that outlasts it.
    case '@': *outText = result.text; break;
    case 'd':
    case 'I':
    case 'i':
    case 'f':
    case 'l':
    case 'L':
    case 's':
    case 'S':
    case 'c':
    case 'C': *outReal = NumberOf(result); break;
    default: {
        char text[2] = {result.type, 0};
        dbg_csol->Output("Extension function returning unknown type %s\n", text);
        break;
    }
    }
}

// ---- Objects ----

void SetupExtensions()
{
    std::string value;
    int count = 0;
    if (InfoPlist_GetValue("TNNumExtensionClasses", &value)) {
        // atoi gives 0 for a text that is no number, which then counts as no extensions
        // configured.
        count = atoi(value.c_str());
        if (count >= 1) {
            // Objects of an earlier setup are destroyed before the new list replaces them.
            ExtensionObjects_Reset();
            Registry().objects = new std::vector<ExtensionInstance>();
        }
    }
    dbg_csol->Output("Expecting %d extensions\n", count);
    // Only the class keys that are there are visited, so a huge count
    // costs nothing.
    std::vector<int> numbers = InfoPlist_NumberedKeys("TNExtensionClass", count);
    if (Registry().objects != nullptr) Registry().objects->reserve(numbers.size());
    for (int i : numbers) {
        char key[512];
        snprintf(key, sizeof key, "TNExtensionClass%d", i);
        if (!InfoPlist_GetValue(key, &value) || value.empty()) continue;
        // Only the runner's own classes can be made: a name is never looked
        // up wider than the registry.
        const ExtensionClass* cls = ExtensionClass_Find(value.c_str());
        if (cls == nullptr) {
            dbg_csol->Output("Unable to create extension class %s\n", value.c_str());
            continue;
        }
        dbg_csol->Output("Attempting to create extension class %s\n", value.c_str());
        Registry().objects->push_back(ExtensionInstance{cls, cls->create()});
    }
    if (Registry().objects != nullptr) {
        dbg_csol->Output("Created %d classes \n", (int)Registry().objects->size());
        for (size_t i = 0; Registry().objects != nullptr && i < Registry().objects->size(); i++) {
            // A copy, because a method that adds objects can make the vector move its elements and
            // leave a reference dangling.
            ExtensionInstance object = (*Registry().objects)[i];
            // Each object gets onLaunch: and then Init before the next object's turn; a class may
            // lack either one.
            const ExtensionMethod* launch = RespondsTo(object.cls, "onLaunch:");
            if (launch != nullptr) {
                dbg_csol->Output("Calling onLaunch for extension %d\n", (int)i);
                ExtensionInvocation invocation;
                invocation.target = object.self;
                invocation.method = launch;
                invocation.SetArgument(0, ExtensionValue::Object(Registry().launchOptions));
                invocation.Invoke();
            }
            // onLaunch: may have changed the array.
            if (Registry().objects == nullptr || i >= Registry().objects->size()) break;
            object = (*Registry().objects)[i];
            const ExtensionMethod* init = RespondsTo(object.cls, "Init");
            if (init != nullptr) {
                dbg_csol->Output("Calling Init for extension %d \n", (int)i);
                ExtensionInvocation invocation;
                invocation.target = object.self;
                invocation.method = init;
                invocation.Invoke();
            }
        }
    }
    dbg_csol->Output("End SetupExtensions \n");
}

// Calls the method with exactly that selector on each object whose class or superclass has it, and
// returns how many were called. Objects without it are passed over silently.
int ExtensionObjects_Broadcast(const char* selector, const ExtensionValue* args, int argc)
{
    int answered = 0;
    // A method may add to the array; index and size are read afresh.
    for (size_t i = 0; Registry().objects != nullptr && i < Registry().objects->size(); i++) {
        ExtensionInstance object = (*Registry().objects)[i];
        const ExtensionMethod* method = RespondsTo(object.cls, selector);
        if (method == nullptr) continue;
        // A fresh invocation for each object: classes may declare different types for the same
        // selector, so the arguments are converted anew.
        ExtensionInvocation invocation;
        invocation.target = object.self;
        invocation.method = method;
        bool fits = invocation.ArgumentCount() == argc;
        // Stops at the first argument that does not fit. That object is then left out with a
        // message, and the rest still get the call.
        for (int k = 0; fits && k < argc; k++) fits = invocation.SetArgument(k, args[k]);
        if (!fits) {
            dbg_csol->Output("Extension %d takes other arguments for %s\n", (int)i, selector);
            continue;
        }
        invocation.Invoke();
        answered++;
    }
    return answered;
}

void ExtensionObjects_OnPause() { ExtensionObjects_Broadcast("onPause", nullptr, 0); }
void ExtensionObjects_OnResume() { ExtensionObjects_Broadcast("onResume", nullptr, 0); }
void ExtensionObjects_OnStop() { ExtensionObjects_Broadcast("onStop", nullptr, 0); }

void ExtensionObjects_Reset()
{
    std::vector<ExtensionInstance>* objects = Registry().objects;
    // The list is detached before the objects are destroyed, so a destroy function that comes back
    // to the registry finds no objects and cannot reach one already gone.
    Registry().objects = nullptr;
    if (objects != nullptr) {
        for (const ExtensionInstance& object : *objects) object.cls->destroy(object.self);
    }
    delete objects;
}

// Null when no extensions are configured. The pointer is good only until the next
// ExtensionObjects_Reset, which deletes the list.
const std::vector<ExtensionInstance>* ExtensionObjects_Get() { return Registry().objects; }
