#pragma once
// plumeboard-desktop on the GTK backend: the main window on the web origin
// (or the embedded demo page), notifications over D-Bus, GeoClue location,
// the desktop's URL handler; the overlay keeps its headless stand-ins on
// this backend.

#include <functional>
#include <string>
#include <vector>

#include "platform/appkit/gtk/gtk_windows.hpp"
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
    // Called once the demo page reports that every call answered, with the
    // errors the page met until then (uncaught exceptions, scripts that did
    // not load, unhandled rejections).
    std::function<void(std::vector<std::string> errors)> on_demo_ready;
    std::function<void(shell::gtk::GtkApp&)> on_started;
    // Sees every run event after the program's handler (tests).
    std::function<void(const shell::RunEvent&)> observe_run_event;
    // GeoClue is asked on the session bus instead of the system bus (the
    // tests' fake service lives on their private session bus).
    bool location_on_session_bus = false;
    // How the overlay's windows watch the pointer (tests: the edge strips on
    // any X server, no raw events).
    appkit::gtk::GtkWindowsOptions overlay_windows;
    // Once the demo page is ready, after `on_demo_ready`: this many page
    // calls one after another (the benchmark's), then `on_page_calls` with
    // the page's own measure of them in milliseconds.
    long page_calls = 0;
    std::function<void(long calls, Result<double> ms)> on_page_calls;
    // Once the demo page is ready: the body of an async function run in the
    // page (the soak's), then `on_page_script` with what it returned.
    std::string page_script;
    std::function<void(Result<std::string> answer)> on_page_script;
};

// Reads the errors the demo page has collected so far; `done` runs on the
// GTK thread (an error when the page cannot be asked).
void read_demo_page_errors(shell::gtk::GtkApp& app,
                           std::function<void(Result<std::vector<std::string>>)> done);

// Runs the program until it exits; returns the exit code. Call once, on the
// main thread.
int run_gtk_desktop(GtkDesktopOptions options);

}  // namespace pb::app
