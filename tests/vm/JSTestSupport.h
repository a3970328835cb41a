// Fixture of the script-object tests: the interpreter fixture in
// script-object mode with a small set of standard objects (Object, Function,
// wrapper and array prototypes as plain objects, the seven error types) and
// helpers that build objects, function objects and values. Every object made
// during a test is freed at its end, and the thrown value is dropped.
#pragma once

#include <string>

#include "VMTestSupport.h"
#include "vm/CVariableList.h"
#include "vm/JS_Conversion.h"
#include "vm/JS_Exception.h"
#include "vm/JS_Function.h"
#include "vm/JS_Property.h"
#include "vm/JS_StandardObjects.h"
#include "vm/TNObjectBase.h"

namespace jstest {

inline RValue ObjectValue(TNObjectBase* object) { return JS_ObjectValue(object); }

inline RValue RealValue(double real) { return JS_RealValue(real); }

inline RValue KindValue(uint32_t kind, int64_t payload = 0)
{
    RValue value = {};
    value.kind = kind;
    value.v64 = payload;
    return value;
}

inline RValue StringValue(const char* text)
{
    RValue value = KindValue(KIND_UNDEFINED);
    RValue_InitString(&value, text);
    return value;
}

inline RValue UnsetValue() { return KindValue(KIND_UNSET); }

inline std::string TextOf(const RValue& value)
{
    if (RValue_Kind(&value) != KIND_STRING) return "<kind " + std::to_string(RValue_Kind(&value)) + ">";
    return value.pRefString && value.pRefString->text ? value.pRefString->text : "";
}

// A new object with the plain-object setup.
inline TNObjectBase* NewObject()
{
    RValue holder = UnsetValue();
    return JS_NewPlainObject(&holder);
}

// A function object whose "[[Call_Cpp]]" holds the native.
inline TNObjectBase* NativeFunction(BuiltinFunctionProc native)
{
    TNObjectBase* function = JS_NewFlagFunctionObject(true, 0);
    TNObjectBase_AddPointer(function, "[[Call_Cpp]]", (void*)native, 0);
    return function;
}

// Script-object mode with the small set of standard objects; Stop frees
// every registered object and drops the thrown value. Fixtures built on other
// bases use it directly.
class ObjectModel {
public:
    void Start()
    {
        previousMode_ = ScriptObjectModeFlag;
        ScriptObjectModeFlag = true;
        previousTextProc_ = JS_InstallObjectText();
        RValue holder = UnsetValue();
        ObjectPrototype = JS_NewPlainObject(&holder);
        TNObjectBase_AddNull(ObjectPrototype, "[[Prototype]]", PROP_CONFIGURABLE | PROP_WRITABLE);
        FunctionPrototype = JS_NewPlainObject(&holder);
        // The built-in methods hold no routine, as the built-in set-up makes them.
        TNObjectBase* routineLess = JS_NewFlagFunctionObject(true, 0);
        TNObjectBase_AddObject(ObjectPrototype, "toString", routineLess, PROP_CONFIGURABLE | PROP_WRITABLE);
        TNObjectBase_AddObject(ObjectPrototype, "valueOf", routineLess, PROP_CONFIGURABLE | PROP_WRITABLE);
        ArrayPrototype = JS_NewPlainObject(&holder);
        StringPrototype = JS_NewPlainObject(&holder);
        BooleanPrototype = JS_NewPlainObject(&holder);
        NumberPrototype = JS_NewPlainObject(&holder);
        for (int type = 0; type < JS_ERROR_TYPE_COUNT; type++) {
            TNObjectBase* parent = type == JS_ERROR ? ObjectPrototype : ErrorPrototypes[JS_ERROR];
            JS_NewErrorType(ErrorTypeNames[type], nullptr, &ErrorPrototypes[type], parent);
        }
    }

    void Stop()
    {
        JS_ExceptionReset();
        for (int i = 0; i < ScriptObjectTable.capacity; i++) {
            if (ScriptObjectTable.entries[i]) TNObjectBase_Free(ScriptObjectTable.entries[i]);
        }
        JS_ResetStandardObjects();
        ScriptObjectModeFlag = previousMode_;
        RValue_SetObjectTextProc(previousTextProc_);
    }

private:
    bool previousMode_ = false;
    ObjectTextProc previousTextProc_ = nullptr;
};

// The message and the "name" of the pending thrown error object.
inline std::string ThrownMessage()
{
    const RValue& thrown = PendingException.value;
    if (RValue_Kind(&thrown) != KIND_OBJECT) return "<not an object>";
    RValue* message = TNObjectBase_FindOwnValue(thrown.pObj, "message");
    return message ? TextOf(*message) : "<no message>";
}

inline std::string ThrownName()
{
    const RValue& thrown = PendingException.value;
    if (RValue_Kind(&thrown) != KIND_OBJECT) return "<not an object>";
    RValue* name = TNObjectBase_FindOwnValue(thrown.pObj, "name");
    return name ? TextOf(*name) : "<no name>";
}

class JSTest : public vmtest::VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        model_.Start();
    }

    void TearDown() override
    {
        model_.Stop();
        VMTest::TearDown();
    }

    static TNObjectBase* NewObject() { return jstest::NewObject(); }
    static TNObjectBase* NativeFunction(BuiltinFunctionProc native) { return jstest::NativeFunction(native); }
    static std::string ThrownMessage() { return jstest::ThrownMessage(); }

private:
    ObjectModel model_;
};

}  // namespace jstest
