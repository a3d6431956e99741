#pragma once
// The program's command permissions: four permissions over its own 25
// commands, the framework operations that pages may use, three grants
// (main-local, main-remote, widget-remote) and the URL scope of opening a
// URL, built into the shell's access table.
//
// Framework operations are keyed "<module>.<operation>" (for example
// "event.listen", "window.inner_size", "opener.open_url").

#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/shell/access.hpp"

namespace pb::config {

struct Permission {
    std::string identifier;
    std::vector<std::string> commands;
};

// The program's own permissions, in their order.
const std::vector<Permission>& permissions();

// The dispatcher's 25 command names, in the order of the permissions.
std::vector<std::string> own_commands();

struct Grant {
    std::string name;
    std::string window;
    bool local = false;
    std::vector<std::string> url_patterns;
    std::vector<std::string> own_permissions;
    std::vector<std::string> framework_operations;
    // Framework operations entered with the grant's URL scope.
    std::vector<std::string> scoped_operations;
    shell::UrlScope scope;
};

// The three grants, for the given web origin ("https://host").
std::vector<Grant> grants(std::string_view web_origin);

// Builds the access table from the grants (fails only on a built-in pattern
// that does not parse).
Result<shell::AccessTable> build_access_table(std::string_view web_origin, std::string_view asset_scheme);

}  // namespace pb::config
