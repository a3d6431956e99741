/*
 * Lays a view out with a measurer made for this one call, paints the resulting draws at the
 * laid-out size and returns the layout.
 */
#include "platform/ui/render.hpp"

#include "platform/ui/pango_measurer.hpp"

namespace pb::ui {

Result<LayoutResult> render_to_png(const View& view, Size size, const Environment& environment,
                                   const std::string& path, const PaintOptions& options) {
    PangoMeasurer measurer;
    LayoutResult result = layout(view, size, environment, measurer);
    PB_TRY(paint_to_png(result.draws, result.size, path, options));
    return result;
}

}  // namespace pb::ui
