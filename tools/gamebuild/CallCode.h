// Assembly text of built-in calls, for the code of fixture games: the
// arguments pushed last to first, the call, and its result kept or dropped.
#pragma once

#include <string>
#include <vector>

namespace gamebuild {

// Pushes one argument: a number ("1.5"), a text ("'a.ogg'"), an instance
// variable ("$s") or async_load.
std::string PushArgument(const std::string& argument);
// name(arguments), its result kept in the instance variable into ("$v") or
// dropped.
std::string CallCode(const std::string& name, const std::vector<std::string>& arguments, const std::string& into = "");

}  // namespace gamebuild
