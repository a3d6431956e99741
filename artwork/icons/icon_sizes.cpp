// Build tool: draws the product icon's artwork (SVG) at each hicolor size
// and writes OUT_DIR/<n>x<n>/apps/<name>.png.
//   pb_icon_sizes ARTWORK.svg OUT_DIR NAME SIZE...

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: pb_icon_sizes ARTWORK.svg OUT_DIR NAME SIZE...\n");
        return 2;
    }
    const std::filesystem::path out_dir = argv[2];
    const std::string name = argv[3];
    for (int i = 4; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "pb_icon_sizes: bad size %s\n", argv[i]);
            return 2;
        }
        GError* error = nullptr;
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(argv[1], size, size, FALSE, &error);
        if (!pixbuf) {
            std::fprintf(stderr, "pb_icon_sizes: %s\n", error ? error->message : "cannot read the artwork");
            return 1;
        }
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path dir = out_dir / dim / "apps";
        std::filesystem::create_directories(dir);
        const std::string file = (dir / (name + ".png")).string();
        if (!gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr)) {
            std::fprintf(stderr, "pb_icon_sizes: %s\n", error ? error->message : "cannot write");
            g_object_unref(pixbuf);
            return 1;
        }
        g_object_unref(pixbuf);
    }
    return 0;
}
