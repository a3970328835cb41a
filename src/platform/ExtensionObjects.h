// The game's platform extension classes: a registry of native classes that
// the runner holds for the purpose (nothing wider is ever looked up), the
// objects made of the classes the app settings name ("TNNumExtensionClasses",
// "TNExtensionClass%d"), the life-cycle broadcasts to them and the calls of
// their methods by class name, selector prefix, arity and type encodings.
//
// A method is described by its selector ("Adverts_MoveBanner:Arg2:") and its
// type encodings: the result's letter, then one letter per argument ("vdd").
// Its arity counts the receiver and the selector, as the platform's does.
// Encodings: d double, * C string, @ object, I/i 32-bit, f float, l/L 64-bit,
// s/S 16-bit, c/C 8-bit, B bool, v no result. Objects are made for the call
// and die with it; a text result stays valid until the object's next call.
//
// Objects live from SetupExtensions until ExtensionObjects_Reset (never
// during a run). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A platform object passed as an "@" argument: a string, an array of
// strings or a dictionary of strings (keys unique, in the order set).
struct ExtObject {
    enum Kind { STRING, ARRAY, DICTIONARY };
    Kind kind = STRING;
    std::string text;
    std::vector<std::string> items;
    std::vector<std::pair<std::string, std::string>> entries;

    // The value of a key of a dictionary; null when absent.
    const std::string* Find(const char* key) const;
    void Set(const std::string& key, const std::string& value);
};

struct ExtensionValue {
    char type = 'v';
    union {
        double d;
        float f;
        int64_t l;
        uint64_t L;
        int32_t i;
        uint32_t I;
        int16_t s;
        uint16_t S;
        int8_t c;
        uint8_t C;
        bool B;
        const char* text;          // "*"
        const ExtObject* object;   // "@"; a result "@" is read as text
    };
    ExtensionValue() : l(0) {}
    static ExtensionValue Double(double value);
    static ExtensionValue Int(int32_t value);
    static ExtensionValue Text(const char* value);
    static ExtensionValue Object(const ExtObject* value);
};

// One method: args[0] is the first argument (position 2); result->type is
// preset to the result's encoding, the method fills its field. A text result
// ("*" or "@", in result->text) must stay valid until the object's next call.
typedef void (*ExtensionMethodProc)(void* self, const ExtensionValue* args, ExtensionValue* result);

struct ExtensionMethod {
    const char* selector;
    const char* types;  // result, then one per argument
    ExtensionMethodProc proc;
};

struct ExtensionClass {
    const char* name;
    const ExtensionClass* superclass;  // null for a root class
    void* (*create)();                 // a new initialised object
    void (*destroy)(void* self);
    const ExtensionMethod* methods;    // the class's own, in look-up order
    int methodCount;
};

// The classes that can be made. Registering a name again replaces the entry.
void ExtensionClass_Register(const ExtensionClass* cls);
void ExtensionClass_Unregister(const char* name);
const ExtensionClass* ExtensionClass_Find(const char* name);

// Made by SetupExtensions, in the order of the settings' keys.
struct ExtensionInstance {
    const ExtensionClass* cls;
    void* self;
};
// The objects; null when no class count was configured or the count was
// below 1.
const std::vector<ExtensionInstance>* ExtensionObjects_Get();

// Makes the objects of the classes the settings name, then sends onLaunch:
// (with the launch options, none on this platform) and Init to those that
// answer them.
void SetupExtensions();

// The extension-class caller (world/Extension.h's, installed at start-up):
// finds the method of className whose selector begins with prefix among the
// extension objects made at start-up, and calls it; nothing is set when none
// answers.
void CallExtensionFunction(const char* className, const char* prefix, int id, int argc, const char* const* texts,
                           const double* reals, const int* kinds, double* outReal, const char** outText);

const int EXTENSION_MAX_ARGUMENTS = 17;

// A call prepared for its caller: the arguments from position 2, then Invoke.
struct ExtensionInvocation {
    void* target = nullptr;
    const ExtensionMethod* method = nullptr;  // null: nothing found
    ExtensionValue args[EXTENSION_MAX_ARGUMENTS];
    ExtObject strings[EXTENSION_MAX_ARGUMENTS];  // "@" arguments made from texts
    ExtensionValue result;

    int ArgumentCount() const;
    // The method's encoding of argument k (0 is position 2); 0 outside.
    char ArgumentType(int k) const;
    // Sets argument k converted into the method's encoding: a number ("d" or
    // any integer kind) into any number kind (truncated), a text ("*") into
    // "*" (null as "") or a new string object "@", an object ("@") into "@".
    // False, the argument left unset, for other pairs and unknown encodings
    // (logged "Unknown argument type %s").
    bool SetArgument(int k, const ExtensionValue& value);
    // Runs the method; nothing without one.
    void Invoke();
};
// The first method of the first object of the class (or a subclass) whose
// selector begins with method and whose arity is n + 2; no type checks.
ExtensionInvocation FindExtensionInvocation(const char* className, const char* method, int n);

// Sends selector to every object that answers it (its class or a superclass
// has that selector), in array order, re-reading the array's size after each
// object: args are in the selector's encodings; an object whose method takes
// other encodings is passed over with a log line. The number of objects that
// answered.
int ExtensionObjects_Broadcast(const char* selector, const ExtensionValue* args, int argc);
// The life-cycle messages of the app.
void ExtensionObjects_OnPause();
void ExtensionObjects_OnResume();
void ExtensionObjects_OnStop();

// Destroys the objects (tests; a new run). The registered classes stay.
void ExtensionObjects_Reset();
