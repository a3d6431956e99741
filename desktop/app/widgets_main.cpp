// plumeboard-widgets: the widget host of this platform.

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Plumeboard %s\n", PB_PRODUCT_VERSION);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--smoke") == 0) {
        std::printf("plumeboard-widgets: smoke run ok\n");
        return 0;
    }
    std::fprintf(stderr, "usage: plumeboard-widgets --version | --smoke\n");
    return 2;
}
