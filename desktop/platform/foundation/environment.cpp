/*
 * Builds lookup functions over the real environment or a given map.
 */
#include "platform/foundation/environment.hpp"

#include <cstdlib>
#include <memory>

namespace pb::foundation {

EnvLookup process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a string_view does not promise.
        const std::string key(name);
        if (const char* value = std::getenv(key.c_str())) return std::string(value);
        return std::nullopt;
    };
}

EnvLookup fixed_environment(std::map<std::string, std::string, std::less<>> vars) {
    // Copies of the returned function share this one constant map.
    auto shared = std::make_shared<const std::map<std::string, std::string, std::less<>>>(std::move(vars));
    return [shared](std::string_view name) -> std::optional<std::string> {
        auto it = shared->find(name);
        if (it == shared->end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace pb::foundation
