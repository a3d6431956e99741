#pragma once
// The extension's entry: runs the widget bundle in the widget host that the
// executable chose. Besides the host's commands it answers `snapshot [--now
// T]`: what snapshot loading finds, as one JSON object.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::macwidget {

// Runs one of the host's command lines for the bundle's configurations and
// returns the exit code.
using WidgetHostRun =
    std::function<int(std::vector<widgetkit::StaticConfiguration> configurations,
                      const std::vector<std::string>& args, std::ostream& out, std::ostream& err)>;

// `args` without the program name; the exit code is returned. Every command
// but `snapshot` goes to `host`.
int extensionMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const WidgetHostRun& host);

// The snapshot command's report at `now`: {"snapshot":null} when nothing
// loads, else {"snapshot":{"source","version","generatedAtMs","dayKey",
// "isStale","isForDay","stale"}}, where "stale" is what the widgets show
// (too old, or now outside the snapshot's day).
std::string snapshotReport(double now);

// Whether this user has anything for the widgets: a snapshot the desktop
// program stored (in any app-group container, however old, or one that
// loads from the defaults) or a widgets.json of their own.
bool userHasWidgetData();

}  // namespace pb::macwidget
