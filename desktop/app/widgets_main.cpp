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
#include "platform/widgetkit/headless/widget_host.hpp"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Plumeboard %s\n", PB_PRODUCT_VERSION);
        return 0;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    // `host` shows the widgets on the GTK desktop; every other command runs
    // in the headless host.
    auto host = [](std::vector<pb::widgetkit::StaticConfiguration> configurations,
                   const std::vector<std::string>& host_args, std::ostream& out, std::ostream& err) {
        if (!host_args.empty() && host_args[0] == "host") {
            return pb::widgetkit::gtk::run_desktop_host(
                configurations, std::vector<std::string>(host_args.begin() + 1, host_args.end()),
                std::string(pb::config::build::kBundleIdentifier) + ".WidgetHost", out, err);
        }
        return pb::widgetkit::WidgetHost(std::move(configurations)).run(host_args, out, err);
    };
    return pb::macwidget::extensionMain(args, std::cout, std::cerr, host);
}
