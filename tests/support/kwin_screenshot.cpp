// pb-kwin-screenshot OUT.png: the whole workspace as KWin on Wayland shows
// it, through its ScreenShot2 interface (an X client's root window shows
// nothing under a rootless Xwayland). KWin writes the raw image into a pipe
// it is handed and describes it in its reply.

#include <cairo.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pb-kwin-screenshot OUT.png\n");
        return 2;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return 1;
    std::vector<unsigned char> data;
    std::thread reader([&] {
        unsigned char buffer[65536];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            data.insert(data.end(), buffer, buffer + n);
    });
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    GVariant* reply = nullptr;
    if (bus) {
        GUnixFDList* list = g_unix_fd_list_new_from_array(&fds[1], 1);  // takes the write end
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
        reply = g_dbus_connection_call_with_unix_fd_list_sync(
            bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
            g_variant_new("(a{sv}h)", &options, 0), G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 30000,
            list, nullptr, nullptr, &error);
        g_object_unref(list);
    } else {
        close(fds[1]);
    }
    reader.join();
    close(fds[0]);
    if (!reply) {
        std::fprintf(stderr, "pb-kwin-screenshot: %s\n", error ? error->message : "no answer");
        return 1;
    }
    GVariant* results = g_variant_get_child_value(reply, 0);
    guint32 width = 0, height = 0, stride = 0, format = 0;
    g_variant_lookup(results, "width", "u", &width);
    g_variant_lookup(results, "height", "u", &height);
    g_variant_lookup(results, "stride", "u", &stride);
    g_variant_lookup(results, "format", "u", &format);
    // QImage's 32-bit formats (RGB32 4, ARGB32 5, premultiplied 6) are
    // cairo's ARGB32 in memory.
    if (width == 0 || data.size() < std::size_t(stride) * height || (format < 4 || format > 6)) {
        std::fprintf(stderr, "pb-kwin-screenshot: an image of %ux%u, format %u, %zu bytes\n", width, height,
                     format, data.size());
        return 1;
    }
    cairo_surface_t* image = cairo_image_surface_create_for_data(data.data(), CAIRO_FORMAT_ARGB32, int(width),
                                                                 int(height), int(stride));
    const bool ok = cairo_surface_write_to_png(image, argv[1]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
    g_variant_unref(results);
    g_variant_unref(reply);
    return ok ? 0 : 1;
}
