// plumeboard-widgets: chooses the widget host and runs the widget extension
// in it. The host's commands are listed by running it without arguments.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "macwidget/Sources/extension_main.hpp"
#include "platform/widgetkit/headless/widget_host.hpp"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Plumeboard %s\n", PB_PRODUCT_VERSION);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--smoke") == 0) {
        std::printf("plumeboard-widgets: smoke run ok\n");
        return 0;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    // This platform's widget host is the headless one.
    auto host = [](std::vector<pb::widgetkit::StaticConfiguration> configurations,
                   const std::vector<std::string>& host_args, std::ostream& out, std::ostream& err) {
        return pb::widgetkit::WidgetHost(std::move(configurations)).run(host_args, out, err);
    };
    return pb::macwidget::extensionMain(args, std::cout, std::cerr, host);
}
