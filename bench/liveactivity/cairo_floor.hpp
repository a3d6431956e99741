#pragma once
// The floor under a widget render: a cairo image surface of the widget's
// pixel size filled with one colour and encoded to a PNG file, with no layout
// and no text.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace pb::bench {

inline void plain_cairo_fill_and_png(benchmark::State& state, int width, int height) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("pb-cairo-floor-" + std::to_string(::getpid()) + ".png"))
            .string();
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.925, 0.925, 0.925);
        cairo_paint(cr);
        cairo_destroy(cr);
        const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS) {
            state.SkipWithError("encode failed");
            break;
        }
    }
    std::filesystem::remove(path);
}

}  // namespace pb::bench
