#pragma once
// The command-line widget host: runs a bundle's providers the way the
// system's host does and reports what they answer, and draws entries to PNG.
//
// Commands (each prints to `out`, diagnostics to `err`; the result is the
// exit code):
//   list                                  one JSON object per configuration
//                                         in bundle order: kind, name,
//                                         description, families
//   timeline --kind K [--family F] [--now T] [--locale ko|en]
//                                         the timeline as one JSON object
//   render --kind K --family F [--now T] [--scheme light|dark]
//          [--locale ko|en] --out FILE.png [--dump FILE.json]
//                                         the first timeline entry at 2x
// K is a configuration's kind or the part after its last "."; T is seconds
// since 1970 (the process clock is set to it); --locale sets the device's
// preferred language. The render command measures text with Pango.

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/widgetkit/widget_host.hpp"

namespace pb::widgetkit {

// Runs one command line (without the program name).
int run_command_line(const WidgetHost& host, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err);

}  // namespace pb::widgetkit
