// Build tool: draws the product icon's artwork (SVG) at each size given.
//   pb_icon_sizes ARTWORK.svg OUT_DIR NAME SIZE...
//     writes OUT_DIR/<n>x<n>/apps/<name>.png (the hicolor layout);
//   pb_icon_sizes --source ARTWORK.svg OUT.cpp SIZE...
//     writes a C++ source holding the same pixels (RGBA rows, not
//     premultiplied, as the PNG files hold them) for pb::config's
//     product_icons().

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The artwork at `size` with an alpha channel, or null after a message.
GdkPixbuf* draw(const char* artwork, const char* size_text, int& size) {
    // Text that does not begin with a number reads as 0, so "abc" fails the range check just as 0
    // and 1025 do; 1 and 1024 pass. The caller gets the number back through `size` and uses it for
    // names and loop bounds.
    size = std::atoi(size_text);
    if (size <= 0 || size > 1024) {
        std::fprintf(stderr, "pb_icon_sizes: bad size %s\n", size_text);
        return nullptr;
    }
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(artwork, size, size, FALSE, &error);
    if (!pixbuf) {
        std::fprintf(stderr, "pb_icon_sizes: %s\n", error ? error->message : "cannot read the artwork");
        if (error) g_error_free(error);
        return nullptr;
    }
    // The result is a new pixbuf of four bytes a pixel even when the source already had alpha, so
    // the scaled one is released here and the caller owns only `rgba`. FALSE means that no colour
    // is turned transparent.
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    g_object_unref(pixbuf);
    if (gdk_pixbuf_get_width(rgba) != size || gdk_pixbuf_get_height(rgba) != size) {
        std::fprintf(stderr, "pb_icon_sizes: the artwork is not square\n");
        g_object_unref(rgba);
        return nullptr;
    }
    return rgba;
}

// Gathers the whole text in memory and opens a file only after every size has been drawn, so a bad
// size returns 1 and leaves OUT.cpp as it was.
int write_source(int argc, char** argv) {
    const std::string out = argv[3];
    std::string arrays, entries;
    for (int i = 4; i < argc; ++i) {
        int size = 0;
        GdkPixbuf* pixbuf = draw(argv[2], argv[i], size);
        if (!pixbuf) return 1;
        // Rows may be padded, so each row starts at y * stride, while only its first size * 4
        // bytes are pixels: 64 numbers a row at size 16.
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
        // The size names the array, so each size may be given only once: 16 yields `k16` and the
        // entry `{16, k16}`, and a second `k16` would not compile.
        const std::string name = "k" + std::to_string(size);
        arrays += "const unsigned char " + name + "[] = {";
        for (int y = 0; y < size; ++y) {
            arrays += "\n   ";
            const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < size * 4; ++x) arrays += " " + std::to_string(row[x]) + ",";
        }
        arrays += "\n};\n";
        entries += "    {" + std::to_string(size) + ", " + name + "},\n";
        g_object_unref(pixbuf);
    }
    std::ofstream file(out + ".tmp", std::ios::binary | std::ios::trunc);
    file << "// Generated at build time by pb_icon_sizes from the product's artwork; not committed.\n"
            "#include \"config/product_icon.hpp\"\n\n"
            "namespace pb::config {\nnamespace {\n\n"
         << arrays << "\nconst ProductIconSize kSizes[] = {\n"
         << entries
         << "};\n\n}  // namespace\n\n"
            "std::span<const ProductIconSize> product_icon_sizes() {\n    return kSizes;\n}\n\n"
            "}  // namespace pb::config\n";
    // Closing flushes the buffer, so the check that follows also sees a write that fails only at
    // the end.
    file.close();
    if (!file) {
        std::fprintf(stderr, "pb_icon_sizes: cannot write %s\n", out.c_str());
        return 1;
    }
    // The rename comes last so that a build never finds a half-written source under the final
    // name.
    std::filesystem::rename(out + ".tmp", out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Both forms need at least five arguments, counting the program name; `--source` with fewer
    // falls through to the usage text.
    if (argc >= 5 && std::string(argv[1]) == "--source") return write_source(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: pb_icon_sizes ARTWORK.svg OUT_DIR NAME SIZE...\n"
                     "       pb_icon_sizes --source ARTWORK.svg OUT.cpp SIZE...\n");
        return 2;
    }
    const std::filesystem::path out_dir = argv[2];
    const std::string name = argv[3];
    for (int i = 4; i < argc; ++i) {
        int size = 0;
        GdkPixbuf* pixbuf = draw(argv[1], argv[i], size);
        if (!pixbuf) return 1;
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path dir = out_dir / dim / "apps";
        // Directories that already exist are no error, so a repeated run writes over the same
        // tree.
        std::filesystem::create_directories(dir);
        const std::string file = (dir / (name + ".png")).string();
        GError* error = nullptr;
        if (!gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr)) {
            std::fprintf(stderr, "pb_icon_sizes: %s\n", error ? error->message : "cannot write");
            g_object_unref(pixbuf);
            return 1;
        }
        g_object_unref(pixbuf);
    }
    return 0;
}
