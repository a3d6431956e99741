#pragma once
// The headless desktop driver: JSON lines in (page calls, navigations, run
// events, menu, tray and dialog choices, native inputs, waits), JSON lines
// out (answers, events, scripts, window operations, dialogs, the exit code).
// The line formats are documented in docs/headless-driver.md.

#include <istream>
#include <ostream>

namespace pb::app {

// Runs the program on the headless backend until an exit is requested or the
// input ends; returns the exit code.
int run_headless_driver(std::istream& in, std::ostream& out);

}  // namespace pb::app
