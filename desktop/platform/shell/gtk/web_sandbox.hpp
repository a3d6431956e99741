#pragma once
// WebKit's web-process sandbox runs each web process under bubblewrap in
// namespaces of its own, with the D-Bus it may reach behind xdg-dbus-proxy.
// Where bubblewrap cannot make those namespaces (a kernel or container
// without user namespaces, for a user other than root), WebKit would only
// fail to start the page's process; this finds that out first.

#include <optional>
#include <string>

namespace pb::shell::gtk {

// Why the sandbox cannot start here, or nothing when it can: bubblewrap is
// run once, making the namespaces WebKit's web process gets.
std::optional<std::string> web_sandbox_unavailable();

}  // namespace pb::shell::gtk
