// Calls of extension-class methods as the game's extension functions make
// them, with the outputs the caller saw; objects made from settings text.
#pragma once

#include <string>
#include <vector>

#include "core/Platform.h"
#include "platform/ExtensionObjects.h"
#include "platform/InfoPlist.h"

namespace exttest {

// One argument: a text (kind 1) or a number.
struct Arg {
    Arg(double value) : real(value) {}
    Arg(int value) : real(value) {}
    Arg(const char* value) : text(true), string(value) {}
    bool text = false;
    double real = 0;
    const char* string = nullptr;
};

struct Outcome {
    bool real = false, text = false;
    double number = 0;
    std::string string;
};

inline Outcome Call(const char* cls, const char* prefix, const std::vector<Arg>& args)
{
    std::vector<const char*> texts;
    std::vector<double> reals;
    std::vector<int> kinds;
    for (const Arg& arg : args) {
        texts.push_back(arg.string);
        reals.push_back(arg.real);
        kinds.push_back(arg.text ? 1 : 2);
    }
    const double unset = -12345;
    double outReal = unset;
    const char* outText = nullptr;
    CallExtensionFunction(cls, prefix, 0, (int)args.size(), texts.data(), reals.data(), kinds.data(), &outReal,
                          &outText);
    Outcome outcome;
    outcome.real = outReal != unset;
    outcome.number = outReal;
    outcome.text = outText != nullptr;
    if (outText) outcome.string = outText;
    return outcome;
}

// The objects of the classes named, made through the app settings.
inline void SetupClasses(const std::vector<std::string>& classes)
{
    std::string text = "[Info]\nTNNumExtensionClasses=" + std::to_string(classes.size()) + "\n";
    for (size_t i = 0; i < classes.size(); i++) {
        text += "TNExtensionClass" + std::to_string(i) + "=" + classes[i] + "\n";
    }
    InfoPlist_LoadFromString(text.c_str());
    SetupExtensions();
}

}  // namespace exttest
