#pragma once
// plumeboard-desktop on the GTK backend: the main window on the web origin
// (or the embedded demo page), libnotify notifications, the desktop's URL
// handler; the overlay and the location services keep their headless
// stand-ins on this backend.

#include <functional>
#include <string>
#include <vector>

#include "platform/shell/gtk/gtk_backend.hpp"

namespace pb::app {

struct GtkDesktopOptions {
    // The program's name, then URLs to open (handed to the running instance
    // when there is one).
    std::vector<std::string> args;
    // Opens the embedded demo page instead of the web origin; the launch's
    // update pass then stays local too (the "no update" stand-in).
    bool demo_page = false;
    bool web_sandbox = true;
    // Replaces the desktop's URL handler (tests).
    shell::gtk::UriLauncher launcher;
    // Called once the demo page reports that every call answered.
    std::function<void()> on_demo_ready;
    std::function<void(shell::gtk::GtkApp&)> on_started;
};

// Runs the program until it exits; returns the exit code. Call once, on the
// main thread.
int run_gtk_desktop(GtkDesktopOptions options);

}  // namespace pb::app
