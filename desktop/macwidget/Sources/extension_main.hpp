#pragma once
// The extension's entry: runs the widget bundle in this platform's widget
// host. Besides the host's commands it answers `snapshot [--now T]`: what
// snapshot loading finds, as one JSON object.

#include <iosfwd>
#include <string>
#include <vector>

namespace pb::macwidget {

// `args` without the program name; the exit code is returned.
int extensionMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The snapshot command's report at `now`: {"snapshot":null} when nothing
// loads, else {"snapshot":{"source","version","generatedAtMs","dayKey",
// "isStale","isForDay","stale"}}, where "stale" is what the widgets show
// (too old, or now outside the snapshot's day).
std::string snapshotReport(double now);

}  // namespace pb::macwidget
