#pragma once
// The widget host on the GTK desktop: `plumeboard-widgets host` shows the
// widgets the host settings list (host_settings.hpp), each in a desktop-level
// window at its family's size, and keeps them current as the platform's host
// does:
// - each provider's timeline is asked for at start; its entries are shown at
//   their dates (a one-shot timer to the next date) and a new timeline is
//   asked for when its reload policy says;
// - the desktop program's reload-all request (the reload marker under the
//   widget kit folder) asks every widget for a new timeline; requests close
//   together are handled once;
// - the colour scheme follows the desktop's (the appearance portal, else
//   GTK's prefer-dark setting) and repaints at once;
// - a click opens the link under the pointer, else the widget's URL, when
//   it is of the program's scheme, with the desktop's handler for that
//   scheme; any other link is named on `err` and not opened.
// It reports on `out`, one JSON object a line: which surfaces the widgets
// are (layer_shell_placement.hpp), each window shown, each entry
// it moves to, each entry painted, each reload-all, each URL opened, and its
// end. It runs until
// SIGTERM or SIGINT. `--now T` sets the clock to T (seconds since 1970) when
// the first timeline is asked for, running on from there, for tests and
// demonstrations.
//
// What each widget shows and when is the host core's (hosted_widget.hpp);
// here are the desktop around it: the windows (gtk_hosted_window.hpp), their
// window-manager policy (desktop_level_policy.hpp), the reload marker's
// watch (reload_marker_watch.hpp), the scheme and time watches.

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::widgetkit::gtk {

// `args` are the words after "host". `session_name` is the name on the
// session bus that keeps the host one per session (single_instance.hpp): a
// second host says so on `err` and ends with 0. The exit code is returned.
int run_desktop_host(const std::vector<StaticConfiguration>& configurations,
                     const std::vector<std::string>& args, const std::string& session_name, std::ostream& out,
                     std::ostream& err);

}  // namespace pb::widgetkit::gtk
