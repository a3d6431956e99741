// The program's two settings files as found on disk: the zoom file and the
// desktop calendar's switch and position. Any bytes read to settings (the
// defaults when they do not parse), and what reads writes back to the same.

#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "src/lib/desktop_widget.hpp"
#include "src/lib/zoom.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const pb::ZoomSettings zoom = pb::parse_zoom_settings(text);
    if (pb::zoom_in_range(zoom.zoom)) {
        const pb::ZoomSettings again =
            pb::parse_zoom_settings(pb::zoom_settings_text(zoom.unified, zoom.zoom));
        PB_FUZZ_CHECK(again.zoom == zoom.zoom);
        PB_FUZZ_CHECK(again.unified == zoom.unified);
    }
    (void)pb::parse_widget_prefs(text);
    return 0;
}
