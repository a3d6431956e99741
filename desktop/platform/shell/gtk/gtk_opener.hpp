#pragma once
// Opens URLs with the desktop's default handler. The launcher is replaceable
// so that tests (and the demo session) see what would be opened.

#include <functional>
#include <string>

#include "platform/shell/app.hpp"

namespace pb::shell::gtk {

// Hands a parsed, serialised URL to the desktop; the error is the launcher's.
using UriLauncher = std::function<Status(const std::string& uri)>;

// g_app_info_launch_default_for_uri.
UriLauncher default_uri_launcher();

class GtkOpener final : public Opener {
public:
    explicit GtkOpener(UriLauncher launcher = default_uri_launcher());
    // Refuses text that is not an absolute URL; the launcher gets the
    // URL's serialised form, never a command line.
    Status open_url(const std::string& url) override;

private:
    UriLauncher m_launcher;
};

}  // namespace pb::shell::gtk
