// Assembly text of built-in calls.
#include "gamebuild/CallCode.h"

namespace gamebuild {

// Turns a built-in call into assembly lines by putting the argument pushes in front of it.
// CallCode walks the arguments backwards, so the first one ends on top of the stack; PushArgument
// picks the push from the argument's own text and takes whatever matches no other form as a
// number.
std::string PushArgument(const std::string& argument)
{
    if (argument[0] == '\'') return "push.s \"" + argument.substr(1, argument.size() - 2) + "\"\nconv.s.v\n";
    if (argument[0] == '$') return "push.v self." + argument + "\n";
    if (argument == "async_load") return "pushbltn.v $async_load\n";
    return "push.d " + argument + "\nconv.d.v\n";
}

std::string CallCode(const std::string& name, const std::vector<std::string>& arguments, const std::string& into)
{
    std::string code;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) code += PushArgument(*it);
    code += "call.i " + name + ", " + std::to_string(arguments.size()) + "\n";
    return code + (into.empty() ? "popz.v\n" : "pop.v.v self." + into + "\n");
}

}  // namespace gamebuild
