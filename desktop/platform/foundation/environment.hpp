#pragma once
// Environment variable lookup, injectable so that tests can describe a
// machine without touching the process environment.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pb::foundation {

// Gives a variable's value, or nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment (getenv at each call).
EnvLookup process_environment();

// A fixed set of variables; everything else is unset.
EnvLookup fixed_environment(std::map<std::string, std::string, std::less<>> vars);

}  // namespace pb::foundation
