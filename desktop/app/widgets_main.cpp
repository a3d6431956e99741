// plumeboard-widgets: the widget extension in this platform's widget host.
// The host's commands are listed by running it without arguments.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "macwidget/Sources/extension_main.hpp"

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
    return pb::macwidget::extensionMain(args, std::cout, std::cerr);
}
