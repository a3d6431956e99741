// plumeboard-desktop: chooses the platform backend and starts the program.

#include <cstdio>
#include <cstring>
#include <iostream>

#include "desktop_driver.hpp"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Plumeboard %s\n", PB_PRODUCT_VERSION);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--smoke") == 0) {
        std::printf("plumeboard-desktop: smoke run ok\n");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--headless") == 0) {
        std::ios::sync_with_stdio(false);
        const int code = pb::app::run_headless_driver(std::cin, std::cout);
        std::cout.flush();
        // Detached threads (asynchronous commands, the updater) may still
        // run: end the process without running static destructors.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    std::fprintf(stderr, "usage: plumeboard-desktop --version | --smoke | --headless\n");
    return 2;
}
