// plumeboard-widgets: chooses the widget host and runs the widget extension
// in it. The host's commands are listed by running it without arguments.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "config/build_settings.hpp"
#include "macwidget/Sources/extension_main.hpp"
#include "platform/widgetkit/gtk/gtk_widget_host.hpp"
#include "platform/widgetkit/headless/command_line_host.hpp"

namespace {

constexpr const char* kHelp =
    "usage: plumeboard-widgets host [--session] [--now T | --clock-file PATH] [--zone-link PATH]\n"
    "       plumeboard-widgets list\n"
    "       plumeboard-widgets snapshot [--now T]\n"
    "       plumeboard-widgets timeline --kind K [--family F] [--now T] [--locale ko|en]\n"
    "       plumeboard-widgets render --kind K --family F [--now T] [--scheme light|dark] [--locale ko|en]\n"
    "                                 --out FILE.png [--dump FILE.json]\n"
    "       plumeboard-widgets --version | --help\n"
    "\n"
    "The Plumeboard widgets: `host` shows them on the desktop, the other commands answer as JSON.\n"
    "\n"
    "  --session          (host) started by the desktop session: nothing is shown to a user for\n"
    "                     whom Plumeboard stored no snapshot and who wrote no widgets.json\n"
    "  --now T            the clock starts at T, in seconds since 1970\n"
    "  --clock-file PATH  (host) the clock is read from PATH instead of the system's\n"
    "  --zone-link PATH   (host) the time zone is read from the link PATH instead of /etc/localtime\n"
    "  --kind K           a widget kind (as `list` names them, or its last part)\n"
    "  --family F         small, medium or large (or systemSmall, ...)\n"
    "  --locale ko|en     the language of the texts\n"
    "  --scheme light|dark  the colours a render is drawn in\n"
    "  --out FILE.png     where a render goes; --dump FILE.json its drawn elements\n"
    "  --version          print the version and end\n"
    "  --help             print this text and end\n"
    "\n"
    "Environment: PB_HOME (keep every file under this folder), XDG_DATA_HOME, HOME, TZ.\n"
    "See plumeboard-widgets(1).\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Plumeboard %s\n", PB_PRODUCT_VERSION);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    // `host` shows the widgets on the GTK desktop; every other command runs
    // in the headless host.
    auto host = [](std::vector<pb::widgetkit::StaticConfiguration> configurations,
                   const std::vector<std::string>& host_args, std::ostream& out, std::ostream& err) {
        if (!host_args.empty() && host_args[0] == "host") {
            std::vector<std::string> rest(host_args.begin() + 1, host_args.end());
            // The autostart entries pass --session: a desktop marks nothing
            // on a program it starts at login in a way every desktop shares,
            // so the entry says it. A user who never used the program then
            // gets no cards asking them to open it.
            if (!rest.empty() && rest[0] == "--session") {
                rest.erase(rest.begin());
                if (!pb::macwidget::userHasWidgetData()) {
                    err << "plumeboard-widgets host: nothing to show: Plumeboard has stored no snapshot for "
                           "this user and there is no widgets.json\n";
                    return 0;
                }
            }
            return pb::widgetkit::gtk::run_desktop_host(
                configurations, rest, std::string(pb::config::build::kBundleIdentifier) + ".WidgetHost", out,
                err);
        }
        return pb::widgetkit::run_command_line(pb::widgetkit::WidgetHost(std::move(configurations)),
                                               host_args, out, err);
    };
    return pb::macwidget::extensionMain(args, std::cout, std::cerr, host);
}
