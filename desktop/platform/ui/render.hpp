#pragma once
// One call from a view to a PNG: lays the view out with Pango's measurer in
// `size` points and paints it at the options' scale. For tools and tests.

#include <string>

#include "core/result.hpp"
#include "platform/ui/environment.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/painter.hpp"
#include "platform/ui/view.hpp"

namespace pb::ui {

// The laid-out tree, after writing the PNG to `path`.
Result<LayoutResult> render_to_png(const View& view, Size size, const Environment& environment,
                                   const std::string& path, const PaintOptions& options = {});

}  // namespace pb::ui
